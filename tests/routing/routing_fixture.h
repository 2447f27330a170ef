#pragma once
// A routing model on three subbasins (codes 1, 2, 3; 40, 35 and 25 % of
// 100 km2) of the small test model, built from a [routing_model] section
// whose descriptions a test gives. Tables are written into the scratch
// folder, which is the working directory while the model is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "framework/statistics_registry.h"
#include "framework/tracer_info.h"
#include "routing/abfluss.h"
#include "support/run_program.h"
#include "support/submodel_context.h"

namespace fqtest {

// The ten channel values of the wide test channel of the table tests.
inline std::string ChannelValues(const std::string& area) {
    return "(kh = 2, kv = 10, Bm = 5, Bv = 50, Tm = 1.5, Mm = 35, Mv = 15, I = 0.0004, L = 20000, AE = " + area +
           ")";
}

// TG 2 <- OL 1, then TG 3 <- OL 2 + a constant inflow of 2.5 m3/s; the
// channel of OL 1 is the one of the stored table.
inline std::string TwoDescriptions() {
    return "TG 2 (AE = 75.0, AE2 = 1.0)\n"
           " OL 1 " + ChannelValues("100") + "\n"
           "TG 3 (AE = 99, AE2 = 1.0)\n"
           " OL 2 " + ChannelValues("75") + "\n"
           " ZL 1 (mode = constant 2.5, " + ChannelValues("10").substr(1) + "\n";
}

inline std::string RoutingSection(const std::string& descriptions, const std::string& line3 = "10 100 10 2",
                                  const std::string& descriptors = "1\n2 1\n") {
    return "[routing_model]\n1   flow control\n60  time step\n" + line3 +
           "   qmin, qmax, intervals, sub-intervals\n"
           "qgko.sta 0   routed discharge statistics and code\n"
           "obs.dat      observed discharges\n" +
           descriptors + "0   steps before the goodness of fit\n" + descriptions +
           "end of the routing descriptions\n"
           "[output_interval]\n24\n1\n1   unit of routed discharges\n";
}

struct routing_fixture : ::testing::Test {
    ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    std::unique_ptr<abflussmodellklasse> routing;
    int code_index[4] = {0, 1, 2, 3};
    int zones = 3;  // subbasins 1..zones of the table below
    zone_record subbasins[4];
    statistics_registry registry;
    int status = -1;
    long start_year = 2000;  // of the run, at 1 h of 1 January

    void SetUp() override {
        subbasins[0].zonenwert = 1;
        subbasins[0].rel = 100.0;  // km2
        const double shares[4] = {0, 0.40, 0.35, 0.25};
        for (int i = 1; i <= 3; ++i) {
            subbasins[i].zonenwert = i;
            subbasins[i].rel = shares[i];
            subbasins[i].RelCellSum = 3;
        }
    }
    void TearDown() override {
        if (routing) routing->Release();
    }

    // Builds the model on control-file text; status holds its result.
    abflussmodellklasse& Build(const std::string& text, int tracer_count = 0, tracer_info* tracers = nullptr) {
        dir.Write("run.$$$", text);
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
        model->ctx.zone_code_index = code_index;
        model->ctx.zone_table = subbasins;
        model->ctx.number_of_zones = zones;
        model->ctx.largest_zone_code = zones;
        model->ctx.end_hour = 1;
        model->ctx.end_day = 1;
        model->ctx.end_month = 1;
        model->ctx.end_year = start_year;
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        routing = std::make_unique<abflussmodellklasse>(status, os, &registry, 100, "routing_model", model->ctx,
                                                        tracer_count, tracers);
        std::filesystem::current_path(here);
        return *routing;
    }
};

}  // namespace fqtest
