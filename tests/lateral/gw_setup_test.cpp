/*
 * Builds groundwater models from generated control sections and checks what setup accepts, reports
 * and registers. The fixture supplies the input grids and writes the section; Build then returns
 * the status and leaves the messages in os. The tests cover error codes, the optional pond flag
 * line, and the grids that the model enters into the shared grid table. Release has to work after
 * a failed Build too, since the fixture calls it whenever a model object exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "lateral/gw_fixture.h"

namespace {

using fqtest::gw_model;
using fqtest::gw_section_text;

// Looks for a part, since other setup messages may surround the expected one.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct SetupError {
    const char* what;
    std::string control_cell;
    std::string pond_line;
    std::string lake;  // the [lake_model] section; with it a "lake_codes" grid
    // Whether a "ponding_storage" grid exists, separately from the flag in pond_line: lakes need
    // both, and each lack has its own error code.
    bool pond_grid;
    int code;
    const char* message;
};

TEST(GroundwaterSetup, ErrorsNameTheirCause) {
    const std::string lake_on = "[lake_model]\n1 flow control parameter\n";
    // Row 2 has its domain cells in columns 2 to 3, so column 1 fails there although the grid has
    // it. Row 0 allows column 0 alone, and the pair "0 0" is what the cases without a control
    // point use. The lake cases show an order: with both flag and pond grid absent, the flag's
    // error 212 is reported, not 28.
    const SetupError kCases[] = {
        {"row beyond the grid", "4 1", "0", "", false, 8,
         "in modul groundwater_flow\nrow index (4) for output-cell must be between 1 and 3 \n"},
        {"negative row", "-1 1", "0", "", false, 8, "row index (-1) for output-cell must be between 1 and 3"},
        {"row 0 with a column", "0 5", "0", "", false, 9,
         "in modul groundwater_flow:\ncolumn index (5) for output-cell must be between 0 and 0 \n"
         "all other cells in this row are nodata!\n"},
        {"column outside the row's domain", "2 1", "0", "", false, 9,
         "column index (1) for output-cell must be between 2 and 3 \n"},
        {"lakes without the pond flag", "0 0", "0", lake_on + "1 initialization method\n", false, 212,
         "pond_use must be set in groundwater_flow\nfor using the [lake_model]"},
        {"lakes without a pond grid", "0 0", "1", lake_on + "1 initialization method\n", false, 28,
         "\nLAKE-grid was found, but no POND-Grid. For using lakes,"},
        {"lake initialization method 3", "0 0", "1", lake_on + "3 initialization method\n", true, 211,
         "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"},
        {"control point file not created", "1 2", "0", "", false, 61,
         "error opening file for gw-fluxes (single point) no_such_folder/gw_point.txt\n"
         "-> check disk space or user rights\n"},
    };
    for (const SetupError& c : kCases) {
        SCOPED_TRACE(c.what);
        gw_model m(3, 3, 100.0);
        m.Hole(2, 1);
        // The row extent has to agree with the hole made above; the column limits in the message
        // come from it.
        m.extents[2] = {2, 3};
        m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
        if (!c.lake.empty()) m.Grid("lake_codes", 1.0f);
        if (c.pond_grid) m.Grid("ponding_storage", 0.0f);
        gw_section_text s;
        s.control_cell = c.control_cell;
        s.pond_line = c.pond_line;
        s.lake_section = c.lake;
        // The folder does not exist in the scratch directory, which the fixture has made the
        // current one, so opening the file fails.
        if (c.code == 61) s.control_file = "no_such_folder/gw_point.txt";
        EXPECT_EQ(m.Build(s), c.code) << m.os.str();
        EXPECT_TRUE(Has(m.os.str(), c.message)) << m.os.str();
        // A failed setup must leave no open control point file behind.
        EXPECT_EQ(m.gw->control_file, nullptr);
    }
}

// The flag as read and the ponds in use are kept apart: flag 1 without a pond grid gives ponds 0.
// The first head file shows whether the line was consumed as a flag or left for the layer section.
struct PondLine {
    const char* line;
    bool pond_grid;
    int flag;
    int ponds;
    const char* first_head_file;
    const char* message;
};

TEST(GroundwaterSetup, UsePondFlagLineIsOptional) {
    const PondLine kCases[] = {
        {"1 Use-Pond-Flag", true, 1, 1, "gw_head_1.asc",
         ": Use-Pond-Flag is 1\n POND-Grid was found --> PONDs will be used in GW-Model\n"},
        {"1", false, 1, 0, "gw_head_1.asc",
         ": Use-Pond-Flag is 1\n POND-Grid was not found --> no PONDs will be used in GW-Model\n"},
        {"0 ponds off, a comment", true, 0, 0, "gw_head_1.asc",
         ": Use-Pond-Flag is 0; --> no PONDs will be used in GW-Model\n"},
        // Blanks or a tab before the flag are no other text.
        {" 1 Use-Pond-Flag", true, 1, 1, "gw_head_1.asc",
         ": Use-Pond-Flag is 1\n POND-Grid was found --> PONDs will be used in GW-Model\n"},
        {"\t0 Use-Pond-Flag", true, 0, 0, "gw_head_1.asc",
         ": Use-Pond-Flag is 0; --> no PONDs will be used in GW-Model\n"},
        // Not a flag: the line is the first layer's heads line.
        {"x1 Use-Pond-Flag", true, 0, 0, "x1",
         ": no POND-Grid will be used because Use-Pond-Flag is not present\n"},
        {"", true, 0, 0, "gw_head_1.asc", ": no POND-Grid will be used because Use-Pond-Flag is not present\n"},
    };
    for (const PondLine& c : kCases) {
        SCOPED_TRACE(c.line);
        gw_model m(2, 2, 100.0);
        m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
        if (c.pond_grid) m.Grid("ponding_storage", 0.0f);
        gw_section_text s;
        s.pond_line = c.line;
        // The line takes the place of the head file name, so five more lines complete the six of
        // layer 1: a name and a code each for heads, x flow and y flow. The regular layer lines
        // then follow unused.
        if (std::string(c.line).rfind("x1", 0) == 0) s.pond_line += "\n0 code\nx.asc\n0\ny.asc\n0";  // shifted layer lines
        m.Build(s);
        EXPECT_EQ(m.gw->section.pond_flag, c.flag);
        EXPECT_EQ(m.gw->ponds_in_use, c.ponds);
        // Layers count from 1, so one layer gives size 2.
        ASSERT_EQ(m.gw->layer_output.size(), 2u) << m.os.str();
        EXPECT_EQ(m.gw->layer_output[1].head_file, c.first_head_file);
        EXPECT_TRUE(Has(m.os.str(), std::string("in modul groundwater_flow") + c.message)) << m.os.str();
    }
}

TEST(GroundwaterSetup, TwoLayersRegisterTwentyGridsHeadsFirstWithTheirStartValues) {
    gw_model m(3, 3, 100.0);
    m.Hole(1, 1);
    m.extents[1] = {2, 3};
    m.Aquifer(2, 100.0f, -2.0f, 10.0f, 1e-4f, 0.1f, 1e-6f);
    float** pond = m.Grid("ponding_storage", 50.0f);
    float** distance = m.Find("groundwater_distance");
    distance[2][2] = -0.005f;  // at the surface: the pond counts
    // The model's grids go into the free entries from here on, behind the input grids.
    int first = 1;
    while (m.table[first].label) ++first;
    gw_section_text s;
    s.layers = 2;
    s.pond_line = "1";
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    // The order of registration within a layer. The heads of both layers come first, then nine
    // grids per layer: 2 + 2 * 9 = 20. The x flow of layer 1, at k = 5, is therefore entry first +
    // 7.
    const char* const stems[] = {"gw_head_old_",         "gw_head_old_old_", "gw_head_prev_",
                                 "gw_transmissivity_x_", "gw_transmissivity_y_", "gw_flow_x_",
                                 "gw_flow_y_",           "gw_leakage_",      "aquifer_upper_limit"};
    EXPECT_EQ(*m.table[first].label, "gw_head_1");
    EXPECT_EQ(*m.table[first + 1].label, "gw_head_2");
    EXPECT_EQ(m.table[first].file_name, "gw_head_1.asc");
    for (int l = 1; l <= 2; ++l)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(*m.table[first + 2 + 9 * (l - 1) + k].label, stems[k] + std::to_string(l));
    EXPECT_EQ(m.table[first + 7].file_name, "flow_x_1.asc");
    EXPECT_FALSE(m.table[first + 20].label.has_value());
    const fq::gw_layer& l2 = m.gw->layers[2];
    EXPECT_FLOAT_EQ(m.gw->layers[1].head[3][3], 98.0f);
    EXPECT_FLOAT_EQ(l2.head[3][3], 98.0f);  // every layer starts at the same head
    // The 50 mm pond adds 0.05 m to the head of 99.995 m. Cell (3, 3) has the same pond but its
    // water table is 2 m down, so its head stays at 98 m.
    EXPECT_NEAR(m.gw->layers[1].head[2][2], 100.0 - 0.005 + 0.05, 1e-4);
    EXPECT_EQ(l2.head[1][1], fqtest::kNodata);
    EXPECT_EQ(l2.head_prev[3][3], l2.head[3][3]);
    // Layer 2 begins where the 10 m of layer 1 end: 100 - 10 = 90.
    EXPECT_FLOAT_EQ(l2.upper_limit[3][3], 90.0f);
    EXPECT_FLOAT_EQ(m.gw->layers[1].upper_limit[3][3], 100.0f);
    EXPECT_FLOAT_EQ(l2.tx[3][3], 8.0f * 1e-4f);
    EXPECT_EQ(l2.flow_x[3][3], 0.0f);
    // Cells outside the domain hold nodata in the model's grids, while the flows inside start at
    // 0.
    EXPECT_EQ(l2.flow_x[1][1], fqtest::kNodata);
    (void)pond;
}

TEST(GroundwaterSetup, TakenEntriesAreSkippedAndAFullTableIsError12) {
    gw_model m(2, 2, 100.0);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    int first = 1;
    while (m.table[first].label) ++first;
    // An entry of another owner in the middle of the ten the model needs: the grids after it move
    // up by one, and the last ends at first + 10.
    m.table[first + 3].label = "someone_else";
    ASSERT_EQ(m.Build(gw_section_text{}), 0) << m.os.str();
    EXPECT_EQ(*m.table[first + 3].label, "someone_else");
    EXPECT_EQ(*m.table[first + 4].label, "gw_head_prev_1");
    EXPECT_EQ(*m.table[first + 10].label, "aquifer_upper_limit1");
    m.gw->Release();
    m.gw.reset();
    // Release and destruction give back the model's own entries and must not touch the foreign
    // one.
    EXPECT_FALSE(m.table[first].label.has_value());
    EXPECT_EQ(*m.table[first + 3].label, "someone_else");

    // Leaves four entries free, first to first + 2 and first + 4, so the model gets some of its
    // ten grids in before it runs out.
    for (int k = first + 5; k < gridmaxanzahl; ++k) m.table[k].label = "taken";
    EXPECT_EQ(m.Build(gw_section_text{}), 12);
    EXPECT_TRUE(Has(m.os.str(), "no free grid (gridmaxanzahl must be larger than 500)!\n")) << m.os.str();
    m.gw->Release();
    m.gw.reset();
    // The entries claimed before the failure must be free again, with the foreign labels
    // unchanged.
    for (int k = first; k < gridmaxanzahl; ++k)
        if (k != first + 3) {
            EXPECT_TRUE(!m.table[k].label || *m.table[k].label == "taken") << k;
        }
}

}  // namespace
