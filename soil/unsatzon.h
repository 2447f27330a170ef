#pragma once
// Soil water of the unsaturated zone and the runoff per subbasin. Only the
// switched-off module is built so far; a section that switches it on is
// refused. Whether on or off it registers "GWTableExtern" and
// "MeanThetaInRootZone" for the coupling and the land-use update.
//
// Its zone fields hold the subbasins the driver hands to irrigation,
// groundwater and routing. While it is off it has no subbasin grid of its
// own, and those fields keep the zone data it was given.
#include <optional>
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class irrigation_type_class;

class unsatzonmodellklasse : public teilmodellklasse {
public:
    unsatzonmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                         const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    virtual void CalcMaxPumping();
    // None while off; while on an array not made yet is error 57.
    virtual runoff_array GetQg();
    virtual runoff_array GetQBb();
    virtual recession_array GetKelsqd();
    virtual recession_array GetKelsqi();
    // None while off or while the groundwater model is off.
    virtual riverflow_record* GetRiverflowTable();
    virtual std::optional<std::string> GetStorageFileName();
    virtual int GetReadGridParameter();
    // Also while the module is off.
    virtual void SetSurfaceRoutingActive(int active);
    virtual void ApplyExternalGWTable(int time_step);
    void Release() override;

    // 1 when the groundwater model is on; set by the driver before
    // SetupTracers.
    int groundwater_switch = 0;
    int surface_routing_active = 0;
    irrigation_type_class* irrigation_table = nullptr;
    runoff_array Qg = nullptr;
    runoff_array QBb = nullptr;
    recession_array kelsqd = nullptr;
    recession_array kelsqi = nullptr;
    riverflow_record* riverflow = nullptr;
    std::string storage_file_name;
    float** gw_table_extern = nullptr;
    float** mean_theta_in_root_zone = nullptr;
    int gw_table_extern_index = 0;
    int mean_theta_index = 0;

private:
    void RegisterSharedGrids();

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
