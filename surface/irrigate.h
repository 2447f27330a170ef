#pragma once
// Irrigation on the soil model's subbasins: adds to the precipitation of
// every cell whose irrigation type asks for it the amount of a date
// schedule or of a soil-moisture rule, taken from groundwater (up to what
// the cell may pump) or from surface water (up to what the routing's
// reservoirs and rivers give per subbasin). The surface-water withdrawal
// per subbasin goes to the routing as the withdrawal table.
//
// Water pumped from groundwater is limited by "Max_Pumping" but is not
// taken out of the soil column or the aquifer here: it enters the basin as
// an inflow, booked in the groundwater irrigation statistics.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/cell_zone.h"
#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"
#include "framework/riverflow_table.h"
#include "framework/row_blocks.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_block_sums.h"
#include "surface/irrigation_supply.h"

class irrigation_type_class;

// One of the two statistics over the subbasins, on a zone array of its own.
struct irrigation_series {
    std::string file;
    int code = 0;
    std::unique_ptr<zonalstatistic> series;
    std::vector<zone_record> zones;
};

struct irrigation_grids {
    float** precipitation = nullptr;
    float** codes = nullptr;
    float** max_pumping = nullptr;
    float** amounts = nullptr;  // also the state of the soil-moisture rule
    float** sb_1 = nullptr;     // relative saturation of the root zone
    float** sb_low = nullptr;   // water contents of the rule's thresholds
    float** sb_high = nullptr;
    float** root_depth1 = nullptr;
};

// needs (fq::labels): kPrecipitation, kIrrigationCodes, kMaxPumping,
//   kIrrigationAmounts, kSb1, kSbLow, kSbHigh, kRootDepth1, kSoilTypes (for
//   the soil-moisture rule); per tracer the input flux and the soil model's
//   storage.
// provides: no grid of its own; the soil model's runoff (Qg) and the
//   withdrawals of the routing are handed over by the driver.
// writes (docs/grid-contracts.md): kPrecipitation (adds the irrigated
//   water), the soil model's kIrrigationAmounts.
class irrigationclass : public teilmodellklasse {
public:
    // ctx carries the soil model's subbasin data in its zone fields. Status
    // 0, or 11 the control file not closed, 17 a line not readable, 33 a
    // grid missing, 1 memory, the statistics' codes; 103 for anything else.
    irrigationclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                    const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    void Release() override;
    // Per tracer the concentration arriving with the precipitation
    // ("concflux_tracer_<j>_input"): 33 without it.
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    // Rows in parallel; the statistics' and the withdrawal table's sums in
    // fixed blocks of rows, so that they do not depend on the threads.
    void Step(long hour, long day, long month, long year) override;
    virtual void SetQg(runoff_array qg);
    // The water taken from surface water per subbasin; none while the module is off.
    virtual irrigation_withdrawal_table GetSurfaceWaterDemand();
    virtual void SetRiverflowTable(riverflow_record* table);
    // While the module is on, irrigation needs the routing's arrays: an
    // absent one is error 60.
    virtual void SetMaxirrig(irrigation_supply_array maxirrig, irrigation_supply_array from_reservoirs);
    virtual void SetRoutingTarget(routing_target* target);
    virtual void SetAbfrel(abfrel* area);
    // Per tracer the soil storage whose concentration groundwater
    // irrigation carries ("concstor_tracer_<j>_unsatzon_model"): 33 without it.
    virtual void LinkTracerStorage();
    void FlushStatistics() override;

    irrigation_type_class* irrigation_table = nullptr;
    int types = 0;  // entries 1..types
    irrigation_grids grids;
    irrigation_series groundwater, surface;
    // Records 0..N, accumulated every step whatever the statistics' codes.
    std::vector<zone_record> withdrawal;
    runoff_array Qg = nullptr;
    riverflow_record* riverflow = nullptr;
    irrigation_supply_array maxirrig = nullptr;
    irrigation_supply_array maxirrig_from_reservoirs = nullptr;
    routing_target* target = nullptr;
    abfrel* area = nullptr;
    std::vector<float**> soil_storage;  // per tracer 1..count
    fq::surface_supply_result supply;   // of the latest step

private:
    void ReadSection();
    void LookUpGrids();
    void MapCells();
    void CreateSeries(irrigation_series& s, const char* title);
    void DemandPass(long month, long day);
    void DemandCell(int b, int r, int c, long month, long day);
    void SupplyPass();
    void DeliveryPass();
    void DeliveryCell(int b, int r, int c, bool limited);
    void TracerCell(int b, int r, int c, int z, double a, double P, int origin);
    // The withdrawal table's sums per block of rows (see row_blocks),
    // added in block order: the surface-water amounts, and with_cells the
    // cells' counts and weights too.
    struct withdrawal_sums {
        double n = 0.0, sx = 0.0, RelCellSum = 0.0;
    };
    fq::row_blocks StartWithdrawalBlocks();
    void AddWithdrawalBlocks(bool with_cells);
    double Weight(int r, int c) const;
    // Reference area of a TG's reservoirs over the subbasin's own area.
    double ReservoirAreaRatio(int z) const;
    std::size_t At(int r, int c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols + 1) + static_cast<std::size_t>(c);
    }

    // Per cell, checked at set-up: subbasin index (0: none) and irrigation
    // type (0: none), and for the soil-moisture rule the saturated water
    // content of the layer whose retention curve gives the thresholds.
    std::vector<int> subbasin_of_;
    std::vector<int> type_of_;
    std::vector<float> theta_sat_;
    fq::zone_block_sums<withdrawal_sums> withdrawal_blocks_;
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
