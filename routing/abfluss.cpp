#include "routing/abfluss.h"

#include <cstdio>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/module_not_supported.h"

abflussmodellklasse::abflussmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                         int capacity, const std::string& name, const model_context& ctx,
                                         int tracer_count, tracer_info* tracer_table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "abfluss"), name, ctx),
      start_hour(ctx.end_hour),
      start_day(ctx.end_day),
      start_month(ctx.end_month),
      start_year(ctx.end_year),
      routing_tracer_count(tracer_count),
      routing_tracer_table(tracer_table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "discharge routing model");
    });
}

void abflussmodellklasse::SetInputDischarges(runoff_array qg) {
    if (method == 0) return;
    if (qg == nullptr) {
        *out << "No valid discharges for discharge routing!\n"
                "You have to run the model including at least precipitation interpolation and soil model\n"
                "if discharges are wished.\n";
        throw 43;
    }
    input_discharges = qg;
}

void abflussmodellklasse::InitRouting() {}

void abflussmodellklasse::SetIrrigationWithdrawalTable(irrigation_withdrawal_table table) {
    if (method != 0) withdrawal = table;
}

void abflussmodellklasse::SetRiverflowTable(riverflow_record* table) {
    if (method != 0) riverflow = table;
}

void abflussmodellklasse::ReadStorageContent(const std::optional<std::string>& file_name,
                                             int readgrid_parameter) {
    storage_file_name = file_name;
    // Off, the routing has no section to read.
    if (method == 0) return;
    if (!file_name || readgrid_parameter == 0 || readgrid_parameter == 2 || readgrid_parameter == 4) return;
    std::FILE* f = std::fopen(file_name->c_str(), "r");
    if (f == nullptr) {
        *out << "error opening storage content file " << *file_name << "\n";
        throw 61;
    }
    const bool found = fq::SeekSection(f, "[routing_model]");
    std::fclose(f);
    if (!found) {
        *out << "error locking for the section " << "routing_model" << " in " << *file_name << "\n";
        throw 71;
    }
    // With routing off there are no channel storages to restore.
}

irrigation_supply_array abflussmodellklasse::GetMaxirrig() { return method != 0 ? maxirrig : nullptr; }

irrigation_supply_array abflussmodellklasse::GetMaxirrigFromReservoirs() {
    return method != 0 ? maxirrig_from_reservoirs : nullptr;
}

routing_target* abflussmodellklasse::GetRoutingTarget() { return method != 0 ? &target : nullptr; }

abfrel* abflussmodellklasse::GetAbfrel() { return method != 0 ? &area : nullptr; }

void abflussmodellklasse::Release() {
    // Only an active routing creates the storage content file.
    input_discharges = nullptr;
    withdrawal = nullptr;
    riverflow = nullptr;
    storage_file_name.reset();
    teilmodellklasse::Release();
}
