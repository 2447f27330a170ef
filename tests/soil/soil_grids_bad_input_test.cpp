// The soil model's input grids with one value it cannot use: refused at
// set-up naming the grid's file, its label and the cell; values to which the
// model gives a meaning (no drains, a travel time of 0) pass.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct SoilGridsBadInput : fqtest::SoilModelFixture {
    float** Find(const std::string& label) {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) return model->table[k].grid;
        ADD_FAILURE() << label;
        return nullptr;
    }
};

struct grid_case {
    const char* name;
    const char* label;  // the grid given a bad value at row 2, column 2
    float value;
    int code;
    const char* message;
};

TEST_F(SoilGridsBadInput, ACellValueTheColumnsCannotUseIsRefusedWhereItStands) {
    Grid("flow_times", 90.0f);
    float** pond = Grid("max_ponding_storage", 0.05f);
    Grid("drainage_depth", 0.5f);
    Grid("drainage_distance", 20.0f);
    // Each set-up turns the ponding depths into mm in place.
    const auto reset_pond = [&] {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) pond[r][c] = 0.05f;
    };
    const grid_case cases[] = {
        {"slope above 90 degrees", "slope_angle", 95.0f, 22,
         "value refused in slope_angle.asc, row 2, column 2, slope_angle: 95; expected a number in [0, 90]"},
        {"elevation nan", "[elevation_model]", kNan, 22, "row 2, column 2, [elevation_model]: nan;"},
        {"travel time nan", "flow_times", kNan, 22, "flow_times.asc, row 2, column 2, flow_times: nan"},
        // No travel time: taken as the first interval it shifted the shares.
        {"travel time nodata", "flow_times", -9999.0f, 22,
         "flow_times.asc, row 2, column 2, flow_times: -9999 (nodata); expected a number in [0, 10000000]"},
        {"negative travel time", "flow_times", -5.0f, 22, "flow_times.asc, row 2, column 2, flow_times: -5; expected"},
        {"travel time 0: the first interval", "flow_times", 0.0f, 0, ""},
        // Every step of the longest time is a travel-time zone.
        {"travel time of 1e30 s", "flow_times", 1e30f, 22, "flow_times.asc, row 2, column 2, flow_times: 1e+30; expected"},
        {"travel time of 1e9 s", "flow_times", 1e9f, 22, "flow_times.asc, row 2, column 2, flow_times: 1e+09; expected"},
        {"travel time of 116 days", "flow_times", 1e7f, 0, ""},
        {"negative ponding depth, named in m", "max_ponding_storage", -0.01f, 22,
         "max_ponding_storage.asc, row 2, column 2, max_ponding_storage: -0.01; expected a finite number >= 0"},
        {"negative drain depth: no drains (defined)", "drainage_depth", -1.0f, 0, ""},
        {"drain depth inf", "drainage_depth", std::numeric_limits<float>::infinity(), 22,
         "drainage_depth.asc, row 2, column 2, drainage_depth: inf"},
        {"drains without spacing", "drainage_distance", 0.0f, 22,
         "drainage_distance.asc, row 2, column 2, drainage_distance: 0; expected a finite number > 0"},
    };
    soil_section_text s;
    s.pond = "1";
    s.drainage = "1";
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_pond();
        float** g = Find(c.label);
        ASSERT_NE(g, nullptr);
        const float before = g[2][2];
        g[2][2] = c.value;
        os.str("");
        EXPECT_EQ(Build(s), c.code) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        g[2][2] = before;
    }
    // A cell without drains needs no spacing.
    reset_pond();
    Find("drainage_depth")[2][2] = 0.0f;
    Find("drainage_distance")[2][2] = 0.0f;
    EXPECT_EQ(Build(s), 0) << os.str();
}

}  // namespace
