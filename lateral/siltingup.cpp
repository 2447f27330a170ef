#include "lateral/siltingup.h"

#include "framework/console_output.h"
#include "framework/module_not_supported.h"

siltingupclass::siltingupclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                               const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "siltingup"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    try {
        if (method != 0) status = fq::RefuseActiveModule(*this, "silting-up model");
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

void siltingupclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                  int capacity) {
    status = 0;
    if (method != 0) teilmodellklasse::SetupTracers(status, count, table, registry, capacity);
}

void siltingupclass::Step(long hour, long day, long month, long year) {
    if (method != 0) teilmodellklasse::Step(hour, day, month, year);
}

void siltingupclass::FlushStatistics() {}

void siltingupclass::ReleaseTracers() {
    if (method != 0) teilmodellklasse::ReleaseTracers();
}

void siltingupclass::Release() { teilmodellklasse::Release(); }
