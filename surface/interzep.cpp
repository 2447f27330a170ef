#include "surface/interzep.h"

#include "framework/console_output.h"
#include "framework/module_not_supported.h"

interzeptionsmodellklasse::interzeptionsmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                                     int capacity, const std::string& name,
                                                     const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "interzep"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    try {
        if (method != 0) status = fq::RefuseActiveModule(*this, "interception model");
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

void interzeptionsmodellklasse::SetupTracers(int& status, int count, tracer_info* table,
                                             statistics_registry* registry, int capacity) {
    status = 0;
    if (method != 0) teilmodellklasse::SetupTracers(status, count, table, registry, capacity);
}

void interzeptionsmodellklasse::Step(long hour, long day, long month, long year) {
    if (method != 0) teilmodellklasse::Step(hour, day, month, year);
}

void interzeptionsmodellklasse::FlushStatistics() {}

void interzeptionsmodellklasse::ReleaseTracers() {
    if (method != 0) teilmodellklasse::ReleaseTracers();
}

void interzeptionsmodellklasse::Release() { teilmodellklasse::Release(); }
