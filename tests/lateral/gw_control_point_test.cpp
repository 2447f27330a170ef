/*
 * Checks the text file that records heads and baseflow at one control cell of the groundwater
 * model. Build writes the header, each model step puts a line into a ring, and the ring is
 * appended to the file when it is full, on FlushStatistics or at Release.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lateral/gw_fixture.h"

namespace {

using fqtest::gw_model;
using fqtest::gw_section_text;

// A final newline gives no extra element, so the size is the number of complete lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GroundwaterControlPoint, HeaderRingAndLinesOfTheControlCell) {
    gw_model m(3, 3, 100.0);
    m.Aquifer(2, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f, 1e-6f);
    gw_section_text s;
    s.layers = 2;
    s.control_cell = "1 2";
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    // Two layers need 2 * 24 + 36 = 84 bytes a line, which gives 3120 lines; the write message
    // below counts the same 84.
    EXPECT_EQ(m.gw->control_points->capacity, 262143 / (2 * 24 + 36));
    EXPECT_EQ(m.dir.Read("gw_point.txt"),
              "YY\tMM\tDD\tHH\tcontrol_point_fluxes[1][2]"
              "[lr: 1, 1]\t[lr: 1, 2]\t[lr: 1, 3]\t[lr: 1, 4]\t[lr: 1, up]\t[lr: 1, down]\t"
              "[lr: 2, 1]\t[lr: 2, 2]\t[lr: 2, 3]\t[lr: 2, 4]\t[lr: 2, up]\t[lr: 2, down]\t\n");
    m.Find("baseflow")[1][2] = 0.25f;
    // Calls the model directly, because the fixture's own Step would rescale the baseflow
    // afterwards.
    m.gw->Step(7, 3, 5, 2001);
    m.gw->FlushStatistics();
    const std::vector<std::string> lines = Lines(m.dir.Read("gw_point.txt"));
    ASSERT_EQ(lines.size(), 2u);
    std::ostringstream expected;
    const float b = m.Find("baseflow")[1][2];
    expected << "2001\t5\t3\t7";
    for (int l = 1; l <= 2; ++l) {
        float** h = m.gw->layers[l].head;
        // The order is the cell itself, then its neighbours above, right, below and left, then the
        // baseflow, the same in both layers. Row 0 is outside the grid, hence -8888.
        expected << "\t" << h[1][2] << "\t-8888\t" << h[1][3] << "\t" << h[2][2] << "\t" << h[1][1] << "\t" << b;
    }
    EXPECT_EQ(lines[1], expected.str());
    EXPECT_NE(m.os.str().find("write gw_point.txt(84 of 262143 buffer-bytes)\n"), std::string::npos) << m.os.str();
}

TEST(GroundwaterControlPoint, OneLayerRingOf4369IsAppendedWhenFullAndAtRelease) {
    gw_model m(3, 3, 100.0);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    gw_section_text s;
    s.control_cell = "3 3";
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    EXPECT_EQ(m.gw->control_points->capacity, 4369);
    // A small ring shows when it is written.
    m.gw->control_points = std::make_unique<control_point_ring>(2, 7, 60);
    m.gw->Step(1, 1, 1, 2000);
    EXPECT_EQ(Lines(m.dir.Read("gw_point.txt")).size(), 1u);
    m.gw->Step(2, 1, 1, 2000);
    EXPECT_EQ(Lines(m.dir.Read("gw_point.txt")).size(), 3u);
    m.gw->Step(3, 1, 1, 2000);
    m.gw->Release();
    m.gw.reset();
    const std::vector<std::string> lines = Lines(m.dir.Read("gw_point.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].rfind("2000\t1\t1\t3\t", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("\t-8888\t"), std::string::npos);  // east and south are beyond the edge
}

}  // namespace
