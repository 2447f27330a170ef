#include "lateral/surfrout.h"

#include "framework/console_output.h"
#include "framework/module_not_supported.h"

surfaceroutingclass::surfaceroutingclass(int& status, std::ostream& os, statistics_registry* registry,
                                         int capacity, const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "surfrout"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    try {
        if (method != 0) status = fq::RefuseActiveModule(*this, "surface routing model");
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

void surfaceroutingclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                       int capacity) {
    status = 0;
    if (method != 0) teilmodellklasse::SetupTracers(status, count, table, registry, capacity);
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

void surfaceroutingclass::Step(long hour, long day, long month, long year) {
    if (method != 0) teilmodellklasse::Step(hour, day, month, year);
}

void surfaceroutingclass::FlushStatistics() {}

void surfaceroutingclass::ReleaseTracers() {
    if (method != 0) teilmodellklasse::ReleaseTracers();
}

void surfaceroutingclass::Release() {
    QBb = nullptr;
    kelsqd = kelsqi = nullptr;
    teilmodellklasse::Release();
}
