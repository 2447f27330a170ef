#pragma once
// Discharge routing through channels, lakes and reservoirs on the soil
// model's subbasins. Only the switched-off module is built so far; a
// section that switches it on is refused. It keeps the storage content
// file's name whether on or off.
#include <optional>
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class abflussmodellklasse : public teilmodellklasse {
public:
    // ctx carries the soil model's subbasin data in its zone fields and the
    // model's start date in its end-date fields.
    abflussmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                        const std::string& name, const model_context& ctx, int tracer_count,
                        tracer_info* tracer_table);

    // While on, an absent runoff array is error 43.
    virtual void SetInputDischarges(runoff_array qg);
    virtual void InitRouting();
    virtual void SetIrrigationWithdrawalTable(irrigation_withdrawal_table table);
    virtual void SetRiverflowTable(riverflow_record* table);
    // Also while off: keeps the name. While on, with a name and a parameter
    // other than 0, 2 and 4 the file must hold the routing section (61 file
    // not readable, 71 section missing).
    virtual void ReadStorageContent(const std::optional<std::string>& file_name, int readgrid_parameter);
    virtual irrigation_supply_array GetMaxirrig();
    virtual irrigation_supply_array GetMaxirrigFromReservoirs();
    virtual routing_target* GetRoutingTarget();
    virtual abfrel* GetAbfrel();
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

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
