#pragma once
// Multi-layer groundwater flow on the soil model's subbasins: heads of
// stacked aquifer layers solved per step by Gauss-Seidel sweeps with fixed
// or adaptive over-relaxation, Darcy flows between the cells, leakage
// between the layers and the baseflow that the soil model takes back.
// Layer 1 follows the soil model's groundwater level at every step start.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/control_point_ring.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_record.h"
#include "lateral/gw_column_exchange.h"
#include "lateral/gw_flows.h"
#include "lateral/gw_grids.h"
#include "lateral/gw_sweep.h"
#include "lateral/gw_transport.h"

class irrigation_type_class;

// A tracer in one aquifer layer: its concentration grid and zone series.
struct gw_tracer_layer {
    std::vector<zone_record> zones;  // 0..number of subbasins
    std::unique_ptr<zonalstatistic> statistics;
    std::string statistics_file, grid_file;
    int grid_index = 0;
    float** conc = nullptr;
};

// A tracer of the groundwater: layers 1..L, the scratch grid of the new
// concentrations and the start concentrations of the layer transported last.
struct gw_tracer {
    std::vector<gw_tracer_layer> layers;
    int scratch_index = 0;
    float** scratch = nullptr;
    float** previous = nullptr;
};

// The lines of the [groundwater_flow] section after the time step.
struct gw_section {
    int method_line = 0;  // read and not used
    int maxiter = 0;
    double maxerror_allowed = 0.0;  // [m]
    double alpha = 1.0;             // time weight of the new heads
    double sor = 1.0;               // <= 0: adaptive over-relaxation
    int layers = 0;
    int control_row = 0;  // 0: no control point
    int control_col = 0;
    std::string control_file;
    int pond_flag = 0;  // Use-Pond-Flag
};

// What a layer's lines name: the files and write codes of its heads and
// its two flow grids.
struct gw_layer_output {
    std::string head_file, x_file, y_file;
    int head_code = 0, x_code = 0, y_code = 0;
};

// The gridinfo entries of one layer's registered grids.
struct gw_layer_entries {
    int head = 0, old = 0, old_old = 0, prev = 0, tx = 0, ty = 0, flow_x = 0, flow_y = 0, leakage = 0, upper = 0;
};

// The grids of other components the model reads or writes.
struct gw_shared_grids {
    float** elevation = nullptr;
    float** recharge = nullptr;
    float** distance = nullptr;  // the soil model's groundwater level below the surface (<= 0) [m]
    float** soil_types = nullptr;
    float** baseflow = nullptr;  // overwritten each step [m/s]
    float** ponding = nullptr;   // [mm], or null
};

// The sweeps of the current layer, for its progress line.
struct gw_iteration {
    long long oscillations = 0;
    double amplitude_sum = 0.0;
    double amplitude_max = 0.0;
    double max_change = 0.0;
    double factor_sum = 0.0;
    double factor_count = 0.0;
    int sweeps = 0;
};

// needs: fq::labels::kElevationModel, kGroundwaterRecharge, kGroundwaterDistance,
//        kSoilTypes, kBaseflow; kCellSizeX, kCellSizeY with cell weights; per
//        layer l kAquiferThicknessPrefix, kGwKxPrefix, kGwKyPrefix,
//        kGwStorageCoeffPrefix, kGwBoundaryFixHPrefix, kGwBoundaryFixQPrefix
//        and (above the last) kGwKolmationPrefix + l; when present kTheta,
//        kGroundwaterLevel (the soil columns), kPondingStorage, kLakeCodes.
// provides: per layer kGwHeadPrefix, kGwFlowXPrefix, kGwFlowYPrefix + l and
//        the solver's own kGwHeadOldPrefix, kGwHeadOldOldPrefix,
//        kGwHeadPrevPrefix, kGwTransmissivityXPrefix, kGwTransmissivityYPrefix,
//        kGwLeakagePrefix, kAquiferUpperLimitPrefix + l; per tracer its layer
//        concentrations (kTracerStoragePrefix) and TracerFluxLabel(t, object name).
// writes (docs/grid-contracts.md): kBaseflow (the rate it asks of the soil
//        model for the next step).
class gwflowclass : public teilmodellklasse {
public:
    // The word that opens the optional statistic line after the layers:
    //   boundary_outflow_statistic gwboundary.stat 4024
    static constexpr const char* kBoundaryStatisticKeyword = "boundary_outflow_statistic";
    static constexpr int kMaxLayers = 100;
    // ctx carries the soil model's subbasin data in its zone fields.
    gwflowclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    void Release() override;
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    // Runs in a parallel section beside real evapotranspiration.
    void Step(long hour, long day, long month, long year) override;
    // A restart's first soil step takes as its baseflow what the last step
    // of the earlier run left in the soil's grid: the rates of the held-back
    // file, not the soil's own output read at its set-up. Called once the
    // set-up of every submodel is done.
    void RestoreBaseflow();
    virtual void InitLakeModel(const std::string& section_name);
    virtual void CalcTransmissivities();
    // Appends the buffered control point records to their file.
    virtual void WriteControlPointFile();
    virtual void CalcFlows();
    // One sweep over layer l; the largest head change.
    virtual double RelaxLayer(int l);
    // Cells of layer l whose head turned back; their amplitudes are kept.
    virtual double CountOscillations(int l);
    virtual void SetQg(runoff_array qg);
    virtual void SetRiverflowTable(riverflow_record* table);
    void FlushStatistics() override;

    // Sweeps of a layer run in the serial order or in a pipelined order
    // over the rows that gives the same heads on several threads. Which is
    // faster depends on the threads the machine has free at the time, so
    // by default the step times both now and then and keeps the faster.
    enum class sweep_order { serial, pipelined, fastest };
    sweep_order sweeps = sweep_order::fastest;

    gw_section section;
    gw_shared_grids shared;
    fq::gw_geometry geometry;
    std::vector<fq::gw_layer> layers;           // 1..L
    std::vector<gw_layer_output> layer_output;  // 1..L
    std::vector<gw_layer_entries> entries;      // 1..L
    gw_iteration iteration;
    int lake_method = 0;
    int lake_initialization = 0;
    int ponds_in_use = 0;
    std::unique_ptr<control_point_ring> control_points;
    // Layer 1's exchange with the soil columns above it.
    fq::gw_soil_columns soil_columns;
    fq::gw_column_exchange column_exchange;

    irrigation_type_class* irrigation_table = nullptr;
    // The heads of layer l read for a restart: finite in every domain cell
    // (error 22 naming the file and the cell).
    void CheckStoredHeads(const std::string& file_name, float** head, int l);

    runoff_array Qg = nullptr;
    riverflow_record* riverflow = nullptr;
    // What left the aquifer through its fixed heads in a step [mm per
    // zone]: the statistic of the optional line after the layers' lines.
    std::string boundary_file;
    int boundary_code = 0;
    std::vector<zone_record> boundary_zones;  // 0..number of subbasins
    std::unique_ptr<zonalstatistic> boundary_statistic;

private:
    void ReadSection();
    void ReadPondFlag();
    void CreateBoundaryStatistic();
    void CollectBoundaryOutflow();
    void CheckControlCell();
    void LookUpGrids();
    // What the flow equations need of the aquifer grids in every domain cell.
    void CheckAquiferGrids();
    void RegisterGrids();
    void StartHeads();
    // The rates asked of the soil columns in the last step, beside the
    // heads of layer 1: "<head file's stem>.held".
    std::string HeldBackFileName() const;
    void ReadHeldBack();
    void WriteHeldBack();
    void CreateControlPointFile();
    void PrepareStep();
    void SolveLayer(int l);
    void WriteBaseflow();
    void RecordControlPoint();
    void WriteOutput();
    // Substances: set-up of one tracer, the decay (which opens their
    // statistics step), the transport of every layer and the end of their
    // statistics step (gwflow_tracers.cpp).
    void SetupTracer(int t);
    void DecayTracers();
    void TransportTracers();
    void TransportTracerLayer(int t, int l);
    void AddTransportToBlock(zonalstatistic& stats, int b, int r, int c, const fq::gw_cell_transport& x) const;
    void EndTracerStep();
    std::vector<gw_tracer> tracers_;  // 1..tracer count
    double StepSeconds() const { return static_cast<double>(time_step) * 60.0; }
    fq::gw_sweep_input SweepInput(int l) const;
    bool ProgressDue() const;

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
    fq::owned_grids owned_;
    fq::owned_grids tracer_owned_;  // the tracers' layer and scratch grids
    fq::gw_sweep_rows sweep_rows_;
    // The layer whose sweeps sweep_rows_ holds the plan of; 0 at a step start.
    int planned_layer_ = 0;
    void PlanLayer(int l);
    // Seconds per sweep of each order (smoothed; 0 until timed) and the
    // sweeps since the slower one was last tried.
    struct order_timing {
        double serial = 0.0;
        double pipelined = 0.0;
        long since_trial = 0;
    } timing_;
    bool PipelinedNext();
    // Seconds of count sweeps in the given order, for the choice.
    void TimeSweeps(bool pipelined, double seconds, int count);
    void KeepSweepSums(const fq::gw_sweep_result& s);
    std::vector<fq::gw_oscillations> oscillation_rows_;
};
