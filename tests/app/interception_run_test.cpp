// The demo basin with interception on: the meadow holds back part of the
// water leaving the snow cover (the interception's input while snow is
// on), evaporates from it, and the rest reaches the ground; over the run
// that input equals throughfall, interception evaporation and what is
// still held.
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/grid_header.h"
#include "support/example_copy.h"

namespace {

// The weighted mean of the domain cells from a binary grid's header.
double HeaderMean(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) return -1.0;
    float h[fq::kGridHeaderValues] = {};
    const bool ok = fq::ReadBinaryGridHeader(f, h);
    std::fclose(f);
    return ok ? h[fq::kHeaderMean] : -1.0;
}

TEST(InterceptionRun, TheDemoWithInterceptionBalancesItsWater) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "[interception_model]\n0 method (off)\n60 time step in minutes\n",
                                "[interception_model]\n1 on\n60 time step in minutes\n"
                                "1 method: within the potential transpiration\n"
                                "tf.grd throughfall grid\n13 write code\ntf.stat 2024 statistics\n"
                                "ei.grd interception evaporation grid\n13 write code\nei.stat 2024 statistics\n"
                                "si.grd interception storage grid\n13 write code\nsi.stat 2024 statistics\n"
                                "0.35 SIdicke\n0 readgrid\n"));
    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("interception_model 10.4.2000 23. h"), std::string::npos) << r.output;
    for (const char* f : {"tf.grd", "tf.sum", "tf_Layer_1.grd", "ei.sum", "si.grd", "tf.stat", "ei_Layer_1.stat",
                          "si.stat"})
        EXPECT_TRUE(std::filesystem::exists(example.dir / f)) << f;

    const double rain = HeaderMean(example.dir / "snowoutflow.sum");
    const double throughfall = HeaderMean(example.dir / "tf.sum");
    const double evaporation = HeaderMean(example.dir / "ei.sum");
    const double held = HeaderMean(example.dir / "si.grd");
    ASSERT_GT(rain, 1.0);
    EXPECT_GT(evaporation, 0.0);
    EXPECT_LT(throughfall, rain);
    EXPECT_NEAR(rain, throughfall + evaporation + held, 1e-4 * rain);
}

}  // namespace
