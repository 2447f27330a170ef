#include "soil/unsatzon.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/free_grid_entry.h"
#include "framework/module_not_supported.h"
#include "framework/tracer_storage_start.h"

unsatzonmodellklasse::unsatzonmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                           int capacity, const std::string& name, const model_context& ctx,
                                           irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "unsatzon"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) {
            status = fq::RefuseActiveModule(*this, "soil model");
            return;
        }
        RegisterSharedGrids();
    });
}

void unsatzonmodellklasse::RegisterSharedGrids() {
    if (gridinfo == nullptr) return;
    // Filled by the coupling import at every exchange.
    gw_table_extern = matrix<float>(1, nrows, 1, ncols);
    gw_table_extern_index = fq::TakeFreeGridEntry(*out, gridinfo, 1);
    RegisterGrid(gw_table_extern_index, "GWTableExtern", gw_table_extern, nullptr, 1, "GWTableExtern", 0);

    mean_theta_in_root_zone = matrix<float>(1, nrows, 1, ncols);
    fq::StartTracerStorage(mean_theta_in_root_zone, reference_grid, nrows, ncols, nodata);
    mean_theta_index = fq::TakeFreeGridEntry(*out, gridinfo, gw_table_extern_index + 1);
    RegisterGrid(mean_theta_index, "MeanThetaInRootZone", mean_theta_in_root_zone, nullptr, 1,
                 "MeanThetaInRootZone", 0);
}

void unsatzonmodellklasse::SetupTracers(int& status, int, tracer_info*, statistics_registry*, int) { status = 0; }

void unsatzonmodellklasse::CalcMaxPumping() {}

namespace {
[[noreturn]] void NotInitialized(std::ostream& os, const char* what) {
    os << what << " not initialized (may be, tracer module not linked? -> programmers error!)\n";
    throw 57;
}
}  // namespace

runoff_array unsatzonmodellklasse::GetQg() {
    if (method == 0) return nullptr;
    if (Qg == nullptr) NotInitialized(*out, "Qg");
    if (Qg[0] == nullptr) NotInitialized(*out, "Qg[0]");
    return Qg;
}

runoff_array unsatzonmodellklasse::GetQBb() {
    if (method == 0) return nullptr;
    if (QBb == nullptr) NotInitialized(*out, "QBb");
    if (QBb[0] == nullptr) NotInitialized(*out, "QBb[0]");
    return QBb;
}

recession_array unsatzonmodellklasse::GetKelsqd() { return method != 0 ? kelsqd : nullptr; }
recession_array unsatzonmodellklasse::GetKelsqi() { return method != 0 ? kelsqi : nullptr; }

riverflow_record* unsatzonmodellklasse::GetRiverflowTable() {
    return method != 0 && groundwater_switch == 1 ? riverflow : nullptr;
}

std::optional<std::string> unsatzonmodellklasse::GetStorageFileName() {
    if (method == 0) return std::nullopt;
    return storage_file_name;
}

int unsatzonmodellklasse::GetReadGridParameter() { return readgrid; }

void unsatzonmodellklasse::SetSurfaceRoutingActive(int active) { surface_routing_active = active; }

void unsatzonmodellklasse::ApplyExternalGWTable(int) {}

void unsatzonmodellklasse::Release() {
    if (gw_table_extern_index > 0) UnregisterGrid(gw_table_extern_index);
    if (mean_theta_index > 0) UnregisterGrid(mean_theta_index);
    gw_table_extern_index = mean_theta_index = 0;
    FreeMatrix(gw_table_extern, 1, nrows, 1, ncols);
    FreeMatrix(mean_theta_in_root_zone, 1, nrows, 1, ncols);
    gw_table_extern = mean_theta_in_root_zone = nullptr;
    teilmodellklasse::Release();
}
