#include "lateral/surfrout.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"

surfaceroutingclass::surfaceroutingclass(int& status, std::ostream& os, statistics_registry* registry,
                                         int capacity, const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "surfrout"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "surface routing model");
    });
}

void surfaceroutingclass::SetQBb(runoff_array qbb) {
    if (method != 0) QBb = qbb;
}

void surfaceroutingclass::SetKelsqd(recession_array k) {
    if (method != 0) kelsqd = k;
}

void surfaceroutingclass::SetKelsqi(recession_array k) {
    if (method != 0) kelsqi = k;
}

runoff_array surfaceroutingclass::GetQg() {
    if (method == 0) return nullptr;
    if (Qg == nullptr || Qg[0] == nullptr) {
        *out << (Qg == nullptr ? "Qg" : "Qg[0]") << " of " << object_name
             << " not initialized (may be, tracer module not linked? -> programmers error!)\n";
        throw 57;
    }
    return Qg;
}

void surfaceroutingclass::Release() {
    QBb = nullptr;
    kelsqd = kelsqi = nullptr;
    teilmodellklasse::Release();
}
