#include "meteo/expokorr.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/run_program.h"
#include "support/submodel_context.h"

namespace {

struct ExpokorrFixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<fqtest::submodel_model> model;
    void Use(int method, int time_step) {
        dir.Write("run.$$$", fqtest::SubmodelSections(method, time_step));
        model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
    }
};

TEST_F(ExpokorrFixture, SwitchedOffDailyModelStillProvidesTheNightTemperature) {
    Use(0, 1440);
    float** temperature = model->AddGrid("temperature", 7.5f);
    int status = -1;
    expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(os.str(), "initializing module radiation_correction\n");  // no section of its own read
    EXPECT_EQ(e.GetRadiationCorrection(), nullptr);
    const int n = e.FindGridIndex("temperature_night");
    ASSERT_GT(n, 0);
    EXPECT_EQ(model->table[n].file_name, "$$temperature_night$$");
    EXPECT_EQ(model->table[n].G, 0);
    float** night = model->table[n].grid;
    EXPECT_NE(night, temperature);
    EXPECT_EQ(night[1][1], fqtest::submodel_model::kNodata);
    EXPECT_EQ(night[2][2], 0.0f);

    temperature[2][2] = -3.0f;
    os.str("");
    e.Step(24, 1, 1, 2000);
    EXPECT_EQ(os.str(), "");  // off: no progress line
    EXPECT_EQ(night[2][2], -3.0f);
    EXPECT_EQ(night[3][1], 7.5f);
    EXPECT_EQ(night[1][1], fqtest::submodel_model::kNodata);  // outside the row extents

    e.Release();
    EXPECT_EQ(e.FindGridIndex("temperature_night"), 0);
    EXPECT_GT(e.FindGridIndex("temperature"), 0);
}

TEST_F(ExpokorrFixture, NightTemperatureOfShortOrMissingTemperature) {
    struct Case {
        int time_step;
        bool temperature;
        bool shares_temperature;
    };
    for (const Case c : {Case{720, true, true}, Case{60, true, true}, Case{1440, false, false}}) {
        SCOPED_TRACE(c.time_step);
        Use(0, c.time_step);
        float** t = c.temperature ? model->AddGrid("temperature", 1.0f) : nullptr;
        int status = -1;
        expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(e.night_temperature_grid, c.shares_temperature ? t : nullptr);
        EXPECT_EQ(e.FindGridIndex("temperature_night"), 0);
        e.Step(24, 1, 1, 2000);
        e.Release();
        if (t != nullptr) {
            EXPECT_EQ(t[2][2], 1.0f);
        }
    }
}

TEST_F(ExpokorrFixture, NoEntryForTheNightTemperatureIsError12) {
    Use(0, 1440);
    model->AddGrid("temperature", 1.0f);
    for (int k = 3; k < gridmaxanzahl; ++k) model->table[k].label = "taken";
    int status = -1;
    expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
    EXPECT_EQ(status, 12);
    EXPECT_NE(os.str().find("kein freies Grid mehr fuer Tnacht, gridmaxanzahl hoeher als 500 setzen!\n"),
              std::string::npos);
    for (int k = 3; k < gridmaxanzahl; ++k) model->table[k].label.reset();
}

TEST_F(ExpokorrFixture, SwitchedOnModelIsRefusedAfterItsBuildLine) {
    Use(1, 1440);
    int status = -1;
    expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
    EXPECT_EQ(status, 104);
    EXPECT_NE(os.str().find("file expokorr, compiled at "), std::string::npos);
    EXPECT_NE(os.str().find("[radiation_correction]: the exposure correction (method 1) is not supported yet\n"),
              std::string::npos);
    EXPECT_EQ(e.control_file, nullptr);
}

}  // namespace
