#pragma once
// Irrigation on the soil model's subbasins. Only the switched-off module is
// built so far; a section that switches it on is refused.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class irrigation_type_class;

class irrigationclass : public teilmodellklasse {
public:
    // ctx carries the soil model's subbasin data in its zone fields.
    irrigationclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                    const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    virtual void SetQg(runoff_array qg);
    // The water taken from rivers per subbasin; none while the module is off.
    virtual irrigation_withdrawal_table GetSurfaceWaterDemand();
    virtual void SetRiverflowTable(riverflow_record* table);
    // While the module is on, irrigation needs the routing's arrays: an
    // absent one is error 60.
    virtual void SetMaxirrig(irrigation_supply_array maxirrig, irrigation_supply_array from_reservoirs);
    virtual void SetRoutingTarget(routing_target* target);
    virtual void SetAbfrel(abfrel* area);
    virtual void LinkTracerStorage();
    void Release() override;

    irrigation_type_class* irrigation_table = nullptr;
    runoff_array Qg = nullptr;
    irrigation_withdrawal_table withdrawal = nullptr;
    riverflow_record* riverflow = nullptr;
    irrigation_supply_array maxirrig = nullptr;
    irrigation_supply_array maxirrig_from_reservoirs = nullptr;
    routing_target* target = nullptr;
    abfrel* area = nullptr;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
