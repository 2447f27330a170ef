#include "lateral/gwflow.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"

gwflowclass::gwflowclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                         const std::string& name, const model_context& ctx, irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "gwflow"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "groundwater model");
    });
}

void gwflowclass::SetupTracers(int& status, int, tracer_info*, statistics_registry*, int) { status = 0; }

void gwflowclass::SetQg(runoff_array qg) {
    if (method != 0) Qg = qg;
}

void gwflowclass::SetRiverflowTable(riverflow_record* table) {
    if (method != 0) riverflow = table;
}

void gwflowclass::Step(long, long, long, long) {}

void gwflowclass::ReleaseTracers() {}

void gwflowclass::Release() {
    Qg = nullptr;
    riverflow = nullptr;
    teilmodellklasse::Release();
}
