// A grid keeps the meaning its label's unit gives it: "flow_times" holds
// the travel times in seconds as read from the file for every reader, and
// the soil model gives their intervals of its step under a label of their
// own, which the surface routing routes by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/defltuzr.h"
#include "framework/grid_labels.h"
#include "lateral/surfrout.h"
#include "support/example_copy.h"
#include "support/in_process_application.h"

namespace {

// The values of an ASCII grid, row by row from its first line.
std::vector<float> AsciiValues(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 6; ++k) std::getline(in, line);
    std::vector<float> values;
    for (float v = 0.0f; in >> v;) values.push_back(v);
    return values;
}

float** Grid(const ModellApplication& app, const char* label) {
    for (int i = 1; i < gridmaxanzahl; ++i)
        if (app.gridinfo[i].label && *app.gridinfo[i].label == label) return app.gridinfo[i].grid;
    return nullptr;
}

TEST(FlowTimeIntervals, TheExampleKeepsItsTravelTimesInSecondsAndRoutesByTheSoilModelsIntervals) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    const std::vector<float> seconds = AsciiValues(demo.dir.Read("flow_times.asc"));
    fqtest::in_process_application a(demo.dir.path(), "demo.cntrl");
    ASSERT_TRUE(a.app) << a.os.str();
    ModellApplication& app = *a.app;
    const int nrows = app.reader->nrows, ncols = app.reader->ncols;
    ASSERT_EQ(seconds.size(), static_cast<std::size_t>(nrows) * static_cast<std::size_t>(ncols));
    float** flow_times = Grid(app, fq::labels::kFlowTimes);
    float** intervals = Grid(app, fq::labels::kFlowTimeIntervals);
    float** subbasins = Grid(app, fq::labels::kSubbasins);
    ASSERT_NE(flow_times, nullptr);
    ASSERT_NE(intervals, nullptr);
    ASSERT_NE(subbasins, nullptr);
    EXPECT_EQ(app.surface_routing->inputs.flow_time_intervals, intervals);
    // After the set-up and after a step: the example's step is 60 minutes.
    for (int step = 0; step <= 1; ++step) {
        if (step == 1) app.Step();
        int cells = 0, later = 0;
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) {
                const float s = seconds[static_cast<std::size_t>((r - 1) * ncols + (c - 1))];
                ASSERT_EQ(flow_times[r][c], s) << "row " << r << ", column " << c << ", step " << step;
                if (subbasins[r][c] == app.reader->nodata) continue;
                const float interval = std::max(1.0f, std::ceil(s / 3600.0f));
                ASSERT_EQ(intervals[r][c], interval) << "row " << r << ", column " << c << ", " << s << " s";
                ++cells;
                if (interval > 1.0f) ++later;
            }
        EXPECT_GT(later, 0);
        EXPECT_GT(cells - later, 0);
    }
}

}  // namespace
