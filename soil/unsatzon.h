#pragma once
// Soil water of the unsaturated zone and the runoff per subbasin.
//
// Its subbasins are the zones of its own zone grid "zonegrid_soilmodel":
// once it is on, its zone fields hold the subbasin table that the driver
// hands to irrigation, groundwater and routing. While it is off they keep
// the zone data it was given, and it registers "GWTableExtern" and
// "MeanThetaInRootZone" for the coupling and the land-use update.
//
// So far the set-up reads its section and builds the subbasin table; the
// soil column and the runoff concentration are not built, so the driver
// refuses a section that switches the model on.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/control_point_ring.h"
#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/travel_time_zones.h"
#include "soil/soil_section.h"
#include "soil/subbasin_table.h"

class irrigation_type_class;

// Per subbasin 1..N (element 0 holds 0).
struct subbasin_parameters {
    std::vector<float> codes;
    std::vector<float> drainage_density;
    std::vector<float> snow_runoff_fraction;  // share of the input that runs off over snow
    std::vector<float> kelsqi;                // minutes
    std::vector<float> kelsqd;                // minutes
    std::vector<float> kelsqlat;              // inverse of the recession constant [1/m]; 0: none
    std::vector<float> Q0;                    // mm per step
};

// The grids the soil model looks up or owns, in one place.
struct soil_grid_refs {
    float** water_input = nullptr;
    float** soil_types = nullptr;
    float** ice_firn = nullptr;
    float** flow_times = nullptr;
    float** snowstorage_solid = nullptr;
    float** irrigation_amounts = nullptr;
    float** drainage_depth = nullptr;
    float** drainage_level = nullptr;
    float** drainage_distance = nullptr;
    float** slope_angle = nullptr;
    float** groundwater_distance = nullptr;
    float** groundwater_recharge = nullptr;
    float** tangens_beta = nullptr;
    float** capillar_uprise = nullptr;
    float** percolation = nullptr;
    float** drainage_flow = nullptr;
    float** directflow = nullptr;
    float** interflow = nullptr;
    float** baseflow = nullptr;
    float** old_delta_gw = nullptr;
    float** groundwater_level = nullptr;
    float** theta_in_gw_level = nullptr;
    float** infiltration_excess = nullptr;
    float** total_infiltration = nullptr;
    float** river_depth = nullptr;
    float** river_width = nullptr;
    float** river_links = nullptr;
    float** max_ponding_storage = nullptr;
    float** ponding_storage = nullptr;
    float** clay_depth = nullptr;
    float** sb_1 = nullptr;
    float** sb_2 = nullptr;
    float** root = nullptr;
    float** sb_low = nullptr;
    float** sb_high = nullptr;
    float** irrigation_codes = nullptr;
    float** max_pumping = nullptr;
    float** river_infiltration = nullptr;
    float** river_exfiltration = nullptr;
    float** kolmation = nullptr;
    float** gw_storage_coeff_1 = nullptr;
    float** macropore_infiltration = nullptr;
    float** mean_theta_in_root_zone = nullptr;
    float** number_of_substeps = nullptr;
    float** siltingup_input = nullptr;
    float** lake_codes = nullptr;
};

// Per vegetation layer 0..nveg.
struct vegetation_layer_grids {
    std::vector<float**> landuse, root_depth, pot_transpiration, real_transpiration, coverage;
    std::vector<float**> potential_evaporation, real_evaporation;
};

class unsatzonmodellklasse : public teilmodellklasse {
public:
    // Until the soil column is built the driver refuses an active section
    // before reading it (refuse_active); set-up tests build it with false.
    unsatzonmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                         const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table,
                         bool refuse_active = true);

    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void Step(long hour, long day, long month, long year) override;
    void Release() override;

    // Own operations in the order of their slots; the storage file, the
    // soil column and its exchanges come in with the time step.
    virtual std::optional<std::string> GetStorageFileName();
    virtual double DarcyFlux(double k, double h1, double h2, double dz1, double dz2);
    virtual void WriteControlPointFile(const std::string& file_name, control_point_ring& ring, int first,
                                       int last);
    virtual void FlushStatistics();
    virtual void CalcMaxPumping();
    // Builds the subbasin table from "zonegrid_soilmodel" into the zone
    // fields: errors 33 (no grid), 3 (a code that is not a whole number in
    // 1..32767), 4 (over 16000 codes), 1 (memory).
    virtual void RankZones();
    // None while off; while on an array not made yet is error 57.
    virtual runoff_array GetQg();
    virtual recession_array GetKelsqi();
    virtual recession_array GetKelsqd();
    virtual runoff_array GetQD();
    virtual runoff_array GetQI();
    virtual runoff_array GetQBb();
    // None while off or while the groundwater model is off.
    virtual riverflow_record* GetRiverflowTable();
    virtual int GetReadGridParameter();  // also while off
    virtual void ApplyExternalGWTable(int time_step);
    // Also while the module is off.
    virtual void SetSurfaceRoutingActive(int active);

    // ---- members ----
    float** gw_table_extern = nullptr;
    int gw_table_extern_index = 0;
    float** balance = nullptr;
    int balance_index = 0;
    float** external_table = nullptr;

    char external_table_applied = 0;
    int surface_routing_active = 0;
    char siltingup_input = 0;  // the water input is "SurfStorSiltingUp"

    std::string storage_file_name;

    int pond = 0;
    int drainage = 0;
    int clay = 0;
    int surface_water_interaction = 0;
    // 1 when the groundwater model is on; set by the driver before
    // SetupTracers.
    int groundwater_switch = 0;
    int lake_flag = 0;
    int lake_init_method = 0;

    std::vector<char> glacier_subbasins;
    riverflow_record* riverflow = nullptr;

    int control_row = 0;  // 0: no control cell
    int control_column = 0;
    std::vector<std::string> control_files;

    soil_grid_refs grids;
    vegetation_layer_grids vegetation;
    int nveg = 1;

    double k_sat_clay = 0.0;
    double ini_gw_level = 0.0;

    // Statistics and grid lines as the section gives them.
    fq::soil_section section;
    fq::soil_section_tail tail;

    std::vector<float> maxzeit;
    travel_time_zones zoneFZT_QD;
    travel_time_zones zoneFZT_QI;
    double min_dynamic_time_step = 0.0;  // s

    subbasin_parameters subbasins;
    runoff_array QD = nullptr;
    runoff_array QDd = nullptr;
    runoff_array QI = nullptr;
    runoff_array QIi = nullptr;
    runoff_array QBb = nullptr;
    runoff_array Qg = nullptr;
    recession_array kelsqd = nullptr;
    recession_array kelsqi = nullptr;

    int methode = 0;
    int layers = 0;

    irrigation_type_class* irrigation_table = nullptr;
    float** mean_theta_in_root_zone = nullptr;
    int mean_theta_index = 0;

private:
    void BuildActive();
    void CompleteSubbasinTable();
    void CheckControlCellAndMethod();
    void ReadSubbasinBlock();
    void CloseSectionFile();
    void RegisterSharedGrids();
    void RankingFailed(const fq::subbasin_fault& fault, const std::string& grid_file);
    void AppendToLog(const std::string& text);

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
    fq::subbasin_table subbasin_table_;
    float** subbasin_grid_ = nullptr;
    std::string subbasin_grid_file_;
};
