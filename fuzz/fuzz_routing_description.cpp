// The routing model built from a [routing_model] section on the example
// basin's subbasins: the input's first line is the section's discharge
// class line, the rest its routing descriptions. The other lines stay fixed,
// so that no input names a file to write outside the scratch folder; the
// statistics are off and no observed series is read, which would cost more
// than the descriptions. A model that builds is initialised and routes one
// step.
#include <string>

#include "app/submodel_contexts.h"
#include "framework/statistics_registry.h"
#include "fuzz/demo_model.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"

namespace {

constexpr long kWarmupHours = 48;

std::string Section(const std::string& input) {
    const auto end = input.find('\n');
    const std::string classes = input.substr(0, end);
    const std::string descriptions = end == std::string::npos ? std::string() : input.substr(end + 1);
    return "[routing_model]\n1 method\n60 time step\n" + classes +
           "\nrouted.stat 0 statistics\nnone observed\n0 observed columns\n0 steps before the fit\n" +
           descriptions + "\nend of the routing descriptions\n"
           "[output_interval]\n24 screen output\n0 report missing stations\n1 unit of routed discharge: m3/s\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ModellApplication& app = fqfuzz::DemoModel();
    const std::string text = Section(std::string(reinterpret_cast<const char*>(data), size));
    fqfuzz::WriteInput("routing.cntrl", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const model_context ctx = fq::RoutingContext(app.settings, app.gridinfo, "routing.cntrl", *app.soil);
    statistics_registry registry(ModellApplication::kRegistryCapacity + 1);
    registry.Clear();
    int status = 0;
    abflussmodellklasse routing(status, fqfuzz::Null(), &registry, ModellApplication::kRegistryCapacity,
                                "routing_model", ctx, 0, nullptr);
    // The warm-up routes the start values once per hour of the slowest
    // channel's travel time: slower channels are read, but not warmed up
    // here, or a few inputs would take most of the fuzzer's time.
    long hours = 0;
    for (const auto& e : routing.elements) hours += e->SlowestWholeHours();
    if (status == 0 && hours <= kWarmupHours) {
        try {
            routing.SetInputDischarges(app.soil->GetQg());
            routing.InitRouting();
            routing.SetRiverflowTable(app.soil->GetRiverflowTable());
            routing.Step(app.settings.start_hour, app.settings.start_day, app.settings.start_month,
                         app.settings.start_year);
        } catch (int) {
        }
    }
    routing.Release();
    return 0;
}
