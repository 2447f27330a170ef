#pragma once
// Discharge routing through channels on the soil model's subbasins: the
// routing descriptions of "[routing_model]" become one routing element per
// routed subbasin (TG) with the waterlevel-discharge tables of its
// channels. Each step routes the subbasins' runoff through the elements in
// description order to the outlet. The storage content file's name is kept
// whether on or off.
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/routstatistic.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "routing/observed_discharge.h"
#include "routing/routing_description.h"
#include "routing/routing_element.h"
#include "routing/wq_table.h"

// Lines 3 to 7 of the section.
struct routing_settings {
    fq::discharge_classes classes;
    int n_subintervals = 0;
    std::string qstat_file;
    int output_code = 0;
    std::string spec_discharge_file;
    int n_descriptors = 0;
    int rsquare_start = 0;
};

// needs: with lakes (fq::labels::kLakeCodes registered) kLakeCodes,
//        kPondingStorage or else kPondingStorageTop, kMaxPondingStorage,
//        kSubbasins, kElevationModel, kRealTranspiration + "1", the first of
//        kThroughfall0, kSnowcoverOutflow, kPrecipitation, when present
//        kQDown and kBaseflow, and per tracer the soil's storage
//        (kTracerStoragePrefix) (routing/lake_link.h).
// provides: no grids; its runoff and discharge go by the runoff arrays and
//        the riverflow table.
class abflussmodellklasse : public teilmodellklasse {
public:
    // The module's methods: route, or route and compare the discharges
    // with the observed ones.
    enum routing_method : int { kRoute = 1, kRouteAndCompareObserved = 2 };
    // The word that opens the optional balance-file line after the
    // descriptions:  water_balance_file routing_water.txt 1
    static constexpr const char* kWaterFileKeyword = "water_balance_file";
    // ctx carries the soil model's subbasin data in its zone fields and the
    // model's start date in its end-date fields.
    abflussmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                        const std::string& name, const model_context& ctx, int tracer_count,
                        tracer_info* tracer_table);

    // Per tracer a concentration series over the subbasins and the decay
    // factors per step and per routing sub-interval.
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    // While on, an absent runoff array is error 43.
    virtual void SetInputDischarges(runoff_array qg);
    // Links the elements to the flow arrays, fills the channels with the
    // current runoff and routes the start values until they are steady
    // (not with lake_readgrids set).
    virtual void InitRouting();
    void Step(long hour, long day, long month, long year) override;
    virtual void SetIrrigationWithdrawalTable(irrigation_withdrawal_table table);
    virtual void SetRiverflowTable(riverflow_record* table);
    // Also while off: keeps the name. While on, with a name and a parameter
    // other than 0, 2 and 4 the file must hold the routing section (61 file
    // not readable, 71 section missing) and the elements' parts (71 for any
    // code, index or number that does not read or match).
    virtual void ReadStorageContent(const std::optional<std::string>& file_name, int readgrid_parameter);
    // Creates the file anew with the routing section; a file that cannot be
    // written is reported and skipped.
    virtual void WriteStorageContent();
    void WriteIrrigationSupply(std::FILE* f);
    void ReadIrrigationSupply(std::FILE* f, const std::string& name);
    virtual irrigation_supply_array GetMaxirrig();
    virtual irrigation_supply_array GetMaxirrigFromReservoirs();
    virtual routing_target* GetRoutingTarget();
    virtual abfrel* GetAbfrel();
    virtual void ReadLakeModel(const std::string& section);
    // The routed discharges and the tracer series.
    void FlushStatistics() override;
    void Release() override;

    long start_hour = 0, start_day = 0, start_month = 0, start_year = 0;
    int routing_tracer_count = 0;
    tracer_info* routing_tracer_table = nullptr;
    runoff_array input_discharges = nullptr;
    irrigation_withdrawal_table withdrawal = nullptr;
    riverflow_record* riverflow = nullptr;
    std::optional<std::string> storage_file_name;
    irrigation_supply_array maxirrig = nullptr;
    irrigation_supply_array maxirrig_from_reservoirs = nullptr;
    routing_target target;
    abfrel area;

    routing_settings settings;
    fq::keyword_counts section_counts;  // of all descriptions; zl is the number of inflows
    int observed_inflow_mode = fq::kSimulatedInflows;
    std::vector<int> observed_column;  // per subbasin 0..N, 0: none
    int lake_flag = fq::kLakeCellsAreLand;
    int lake_readgrids = 0;
    int output_unit = 0;
    int max_storage_elements = 0;
    int n_elements = 0;
    std::vector<std::unique_ptr<routingclass>> elements;  // 1..n_elements at 0..n_elements-1
    // [tracer 0..T][0..N + inflows]: water in mm per step, concentrations.
    float** work_discharges = nullptr;
    subinterval_array subinterval_discharges;
    std::unique_ptr<routstatistic> routed_statistic;
    int observed_entry = -1;  // registry entry of the observed discharges
    fq::observed_discharges observed;
    // Goodness-of-fit sums: per shift row 0..20 six sums per subbasin 0..N.
    std::vector<double*> rsquare_sums, rsquare_log_sums;
    int observed_steps = 0;
    // The balance file of the water in every element's channels and
    // reservoirs: the optional line after the descriptions names it and
    // its code (0: off); the start state heads its rows (routing_water.cpp).
    std::string water_file;
    int water_code = 0;
    std::FILE* water_out = nullptr;
    bool water_started = false;

private:
    void OpenWaterFile();
    void WriteWaterRow(long hour, long day, long month, long year);
    // False (with a message) when a row or the close failed.
    bool CloseWaterFile();
    void ReadSettings();
    void FirstPass();
    void SecondPass();
    void BuildElement(const fq::routing_description& d);
    void AddInflowChannel(routingclass& e, const fq::routing_description& d, int k, const fq::channel_entry& c);
    void AddSubbasinChannel(routingclass& e, const fq::routing_description& d, int k, const fq::channel_entry& c,
                            int tg);
    void AddTributary(int source_index, int tg_index, int source_code, int tg_code);
    void CheckTargetsEndAtAnOutlet();
    // Tributaries that are TGs are routed before the TG they flow into (41).
    void CheckUpstreamFirst();
    // Reservoir, abstraction, statistics and balance files each their own (37).
    void CheckOutputsApart();
    void ReadOutputUnit();
    void CreateStatistics();
    void OpenObserved();
    void AllocateShared();
    void FreeShared();
    int CheckedIndex(int code, const char* message_head, const char* message_tail);
    void CopyIntoSubintervals();
    // Every internal inflow to the one internal abstraction of its number
    // (300 to 303).
    void ConnectInternalAbstractions();
    void PrepareIrrigationDemand();
    void PropagateIrrigationDemand();
    void AddFitSums();
    double RoutedValue(int i) const;
    void WriteStepStatistics(long hour, long day, long month, long year);

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
    long descriptions_start_ = 0;  // stream position after line 7
    std::vector<float> area_share_, area_factor_;
    std::vector<int> order_, element_of_, target_of_;
    int order_count_ = 0;
    std::vector<float> maxirrig_values_, from_reservoir_values_;
    std::vector<float*> maxirrig_rows_, from_reservoir_rows_;
    std::vector<float> work_values_;
    std::vector<float*> work_rows_;
    std::vector<float> subinterval_values_;
    std::vector<int> inflow_used_;  // 1..inflows: the element that has it
    std::vector<double> rsquare_values_, rsquare_log_values_;
};
