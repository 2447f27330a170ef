#pragma once
// One routing element: the run-time form of one routing description, the
// routed subbasin (TG) with the channels that feed it. Channel 0 is the TG
// itself; channels 1..n_ol are the OL entries, then the SUMTRIB entries,
// then the ZL entries, each kind in text order.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/modelobject.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/tracer_info.h"
#include "routing/abstraction.h"
#include "routing/channel_routing.h"
#include "routing/extern_inflow.h"
#include "routing/observed_discharge.h"
#include "routing/reservoir.h"
#include "routing/routing_description.h"
#include "routing/class_range_tally.h"
#include "routing/wq_table.h"

// Water and concentrations of every subbasin and inflow per sub-interval of
// the step: [row 0..T][sub-interval 1..nsub][index 0..N + inflows].
struct subinterval_array {
    float* values = nullptr;
    int nsub = 0;
    int n = 0;  // indices per sub-interval
    float& at(int row, int s, int j) const {
        return values[(static_cast<std::size_t>(row) * static_cast<std::size_t>(nsub + 1) +
                       static_cast<std::size_t>(s)) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
    }
};

// The model's arrays an element routes on.
struct routing_flow_arrays {
    float** work = nullptr;  // [row][index]
    subinterval_array sub;
    const fq::observed_discharges* observed = nullptr;  // null: none
    const std::vector<int>* observed_column = nullptr;  // per subbasin
};

// What the routing model hands to each element it builds.
struct routing_element_setup {
    int n_subbasins = 0;
    float dt = 0.0f;  // [min]
    float tg_area = 0.0f;
    float rel_area_factor = 0.0f;
    fq::keyword_counts counts;  // of the description
    int tg_code = 0;
    abfrel* area = nullptr;
    const int* zone_code_index = nullptr;  // codes 0..largest_code
    int largest_code = 0;
    int tracer_count = 0;
    tracer_info* tracers = nullptr;
    int lake_flag = fq::kLakeCellsAreLand;
    int lake_readgrids = 0;
    // The model's grid table and geometry, for the lakes.
    gridinfo_entry* gridinfo = nullptr;
    fq::grid_geometry geometry;
    row_extent* row_extents = nullptr;
};

struct routing_channel {
    int source = 0;            // subbasin code (SUMTRIB: first member; ZL: inflow number)
    std::vector<int> members;  // SUMTRIB: the further members
    fq::channel_geometry geometry;
    float am = 0.0f;  // storage factors of main channel and flood plains
    float af = 0.0f;
    fq::wq_table table;
    fq::class_range_tally class_range;  // the run's flows against the table
    bool built = false;
    // One per source index (SUMTRIB: the further members, then the own
    // source); the routing uses the own source's.
    std::vector<int> source_indices;
    std::vector<fq::delay_buffer> buffers;
};

class routingclass : public modelobject {
public:
    // Status 0, or the error code (1 memory); 103 for any other failure.
    routingclass(int& status, std::ostream& os, const std::string& control_file_path,
                 const routing_element_setup& setup);

    // The table of channel k (1..nch); returns its storage elements.
    virtual int BuildWQTable(int k, int code, const std::vector<int>& members, int nsub, int observed_inflow_mode,
                             const fq::channel_values& values, const fq::discharge_classes& classes);
    // Inflow number n for entry number entry (counted over all channels):
    // constant (value in m3/s), intern, or extern from a series whose row of
    // the start date is searched from the start row on (37, 38).
    virtual void SetInflowMode(int entry, int n, int mode, const std::string& file, long start_row, float value,
                               int column, long year, long month, long day, long hour);
    // The step's row of every extern inflow into work at N + n: the end of a
    // series is error 35, a row of another date 36.
    virtual void ReadExternalInflows(float** work, long year, long month, long day, long hour);
    // SP entry number entry (counted over all entries; SP entries come
    // last), text the entry after its "SP": code, balance file, V0, C0.
    virtual void SetSpeicherParams(int entry, const std::string& text, int nsub);
    // The rule table of every reservoir, and its outflow at the start.
    virtual void ReadReservoirRules(std::FILE* control);
    // The buffered rows of the abstractions, then of the reservoirs, to
    // their files.
    virtual void FlushBuffers();
    virtual void CheckCatchmentArea();
    // AL entry number entry (counted after the channels); text follows its
    // "AL". The date is the run's start.
    virtual void SetAblaufModus(int entry, const std::string& text, long year, long month, long day, long hour);
    // The rule tables of the abstractions with rules (34).
    virtual void ReadAbstractionRules(std::FILE* control_file);
    double GetAbstractionSum() const { return abstraction_sum; }
    // One file per channel in the working directory.
    virtual void WriteWQTables();
    virtual int WQClassIndex(int k, float q);
    virtual int MaxStorageElements(int n);
    virtual void SetIrrigationArrays(irrigation_supply_array maxirrig, irrigation_supply_array from_reservoirs);
    virtual void SetIrrigationWithdrawalTable(irrigation_withdrawal_table table);
    virtual void SetRiverflowTable(riverflow_record* table, int element_number);
    virtual void UpdateRiverflowTable();
    // Routes the element through one step; a month below 1 marks a warm-up
    // run, which leaves irrigation, river exchange and output alone.
    virtual void RouteTimeStep(long year, long month, long day, long hour);
    // Takes the model's arrays and fills every delay buffer with the
    // current flow (the inflows' constant values first).
    virtual void LinkFlowArrays(const routing_flow_arrays& arrays);
    virtual void InitSubchannelStorages();
    // The largest whole-hour travel time of the slowest class over the
    // channels; 0 without channels.
    int SlowestWholeHours() const;
    // The element's part of the storage content file.
    virtual void WriteStorageContent(std::FILE* f);
    // A section without [routing_channel_ends] behind it is of an older
    // form, whose inflows may hold another channel's storages.
    virtual void ReadStorageContent(std::FILE* f, const std::string& file_name, bool older_form);
    // Inflow n's storages in a section of an older form; position counts
    // the lines read as the messages give them.
    void ReadOlderInflowStorages(std::FILE* f, const std::string& file_name, int& position, int n);
    // The last waiting position of every sub-channel, which the routing
    // section does not hold.
    void WriteChannelEnds(std::FILE* f);
    void ReadChannelEnds(std::FILE* f, const std::string& file_name);
    virtual double M3sToMm(float q, float area, float dt_minutes);
    virtual double MmToM3s(float q, float area, float dt_minutes);
    // The routing model's water and concentrations per subbasin and inflow.
    void SetWorkDischarges(float** work) { work_discharges = work; }
    void Release() override;

    // The water in the element's channels and reservoirs at the end of the
    // step [m3] (routing_water.cpp); its channels count from their first
    // routing on.
    double RoutingWater() const;

    int ChannelCount() const { return n_ol + n_sumtrib + n_zl; }
    bool IsZl(int k) const { return k > n_ol + n_sumtrib; }
    bool IsSumtrib(int k) const { return k > n_ol && k <= n_ol + n_sumtrib; }
    // Index in the flow arrays of channel k's source.
    int SourceIndex(int k) const;

    int tracer_count = 0;
    tracer_info* tracers = nullptr;
    int lake_flag = fq::kLakeCellsAreLand;
    int lake_readgrids = 0;
    riverflow_record* riverflow = nullptr;
    float tg_area = 0.0f;
    float rel_area_factor = 0.0f;
    int n_subbasins = 0;
    int tg_code = 0;
    int n_ol = 0, n_sumtrib = 0, n_amp = 0, n_zl = 0, n_al = 0, n_sp = 0;
    float dt = 0.0f;
    int n_subintervals = 0;
    int observed_inflow_mode = fq::kSimulatedInflows;
    std::vector<routing_channel> channels;  // 0..nch
    std::vector<float> channel_share;       // 0..n_ol + n_sumtrib + n_amp + n_zl
    std::vector<int> zl_number;             // 1..n_zl
    std::vector<int> zl_mode;
    std::vector<float> zl_values;           // [tracer 0..T][entry 0..n_zl]
    std::vector<std::unique_ptr<tablefileclass>> zl_reader;  // extern entries only
    std::vector<std::string> zl_file;
    std::vector<int> zl_column;
    fq::calendar_date zl_date;  // of the row last read
    // [tracer 0..T][sub-interval 0..nsub], made with the first channel.
    std::vector<float> tg_outflow;
    std::vector<float> channel_flow;
    std::vector<int> sp_code;         // 1..n_sp
    std::vector<SP_class> reservoirs; // 1..n_sp
    // [0] an abstraction amount or a reservoir's inflow [m3/s], [1..T] the
    // concentrations that go with it.
    std::vector<float> outflow_values;
    abfrel* area = nullptr;
    float** work_discharges = nullptr;
    irrigation_withdrawal_table withdrawal = nullptr;
    irrigation_supply_array maxirrig = nullptr;
    irrigation_supply_array maxirrig_from_reservoirs = nullptr;

    routing_flow_arrays flow;
    std::vector<AL_class> abstractions;  // 1..n_al
    double abstraction_sum = 0.0;        // of the step [mm]
    // Per channel 1..nch: the factor that turns its water into the TG's,
    // as its last routing weighted it.
    std::vector<double> channel_to_tg;
    float reservoir_available = 0.0f;    // water the abstractions may take [mm]

private:
    std::string ChannelLabel(int k, int code) const;
    void WithdrawAtSources();
    void SubtractRiverInfiltration(const routing_channel& c);
    double MeanOfSumtrib(int M, const routing_channel& c);
    void TakeChannelInput(int M);
    void AddToTg(int k, int M, double weight_sum);
    void CollectTgOutflow(int tg);
    void WithdrawAtTg(int tg);
    void TakeInternalInflow(int k, int M);
    void RouteAbstractions(long year, long month, long day, long hour, int tg);
    void RouteThroughReservoirs(long year, long month, long day, long hour, int tg);
    // What irrigation may draw from the last reservoir in the next step.
    void OfferReservoirToIrrigation(int tg);
    float& Flow(int row, int s) {
        return channel_flow[static_cast<std::size_t>(row) * static_cast<std::size_t>(n_subintervals + 1) +
                            static_cast<std::size_t>(s)];
    }
    float& Tg(int row, int s) {
        return tg_outflow[static_cast<std::size_t>(row) * static_cast<std::size_t>(n_subintervals + 1) +
                          static_cast<std::size_t>(s)];
    }
};
