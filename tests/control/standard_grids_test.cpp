/*
 * Runs the control file reader stage by stage on a basin of 2 by 3 cells in a scratch folder and
 * checks the grid table, the reader's fields and the log on the way. RunUntil goes on from the
 * stage the reader has reached, so calls on one reader need rising stage numbers. Each Make starts
 * a new reader with an empty log, while the grid table is shared by all readers of a test. Failing
 * input is judged by the thrown code, the stage where the reader stopped and the logged message.
 */
#include <gtest/gtest.h>

#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;
using StandardGrids = fqtest::BasinRun;

// Zone 1 holds the cells (1,2) and (1,3), zone 2 the cells (2,1) and (2,2), counting rows from the
// top. The other two corners are nodata and lie outside the domain, which the fill and maximum
// checks rely on.
const std::vector<std::vector<float>> kZones = {{kNo, 1, 1}, {2, 2, kNo}};

std::string VariableBlock(const std::string& line, int write_code, int read_flag) {
    return line + "\n" + std::to_string(write_code) + " write code\n" + std::to_string(read_flag) + " read flag\n";
}

TEST_F(StandardGrids, ListEntriesVariableGridsAndGridCount) {
    // One line of the soil table, which must hold the codes 6 to 9 of the
    // domain cells of soil.asc.
    const std::string kSoil = " 25 35 1e-5 300 1 0.45 0.05 2 1.5 2 0.2 1000 0.9\n";
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    // The 9000 lies on a nodata corner of the zone grid, so the expected maximum of 300 shows that
    // this cell is not counted.
    dir.Write("dem.asc", fqtest::AsciiGrid({{9000, 300, 200}, {250, 100, -12000}}));
    dir.Write("soil.asc", fqtest::AsciiGrid({{5, 6, 7}, {8, 9, 10}}));
    dir.Write("a.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 1)));
    dir.Write("b.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 2)));
    dir.Write("store.asc", fqtest::AsciiGrid({{1, 2, 3}, {4, 5, 6}}));
    // The three variable grids differ in their codes: the first is written but not read, the
    // second is read from its file, the third is neither and just takes its start value 3.
    Make(fqtest::GridSections("zones.asc", "dem.asc",
                              {"soil.asc soil_types 0 the soil types of the basin", "a.asc a 0", "b.asc b 0"},
                              {VariableBlock("sat.asc saturation 0 0.5 start value", 1, 0),
                               VariableBlock("store.asc soil_storage 0 0", 0, 1),
                               VariableBlock("x.asc soil_storage2 0 3", 0, 0)}) +
         fqtest::RestOfControlFile(0, true,
                                   "[soil_table]\n4\n6 a" + kSoil + "7 b" + kSoil + "8 c" + kSoil + "9 d" + kSoil));
    ASSERT_EQ(RunUntil(1), 0) << os.str();
    EXPECT_EQ(table[1].label.value_or(""), "[zone_grid]");
    EXPECT_EQ(table[2].label.value_or(""), "[elevation_model]");
    EXPECT_EQ(table[2].file_name, "dem.asc");
    EXPECT_EQ(table[3].file_name, "soil.asc");
    EXPECT_EQ(table[3].label.value_or(""), "soil_types");
    EXPECT_EQ(table[5].label.value_or(""), "b");
    // Counts the standard grids only. They fill the table entries 3 to 5, after the zone grid and
    // the elevation model, so the first variable grid gets entry 6.
    EXPECT_EQ(reader->grid_count, 3);
    EXPECT_EQ(table[3].grid, nullptr);  // nothing read yet

    ASSERT_EQ(RunUntil(7), 0) << os.str();
    EXPECT_NE(os.str().find("reading soil.asc for defaults...\n"), std::string::npos);
    EXPECT_EQ(Grid("soil_types")[2][3], 10.0f);
    EXPECT_EQ(reader->first_variable_entry, 6);
    EXPECT_EQ(reader->variable_grid_count, 3);
    EXPECT_EQ(reader->grid_count, 6);
    // Index 0 is unused; the flags of grids 1 to 3 follow.
    EXPECT_EQ(reader->variable_read_flags, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(table[6].label.value_or(""), "saturation");
    EXPECT_EQ(table[6].G, 1);
    float** sat = table[6].grid;
    // The start value 0.5 fills the domain cells only; the corners without a zone stay nodata.
    EXPECT_EQ(sat[1][1], kNo);
    EXPECT_EQ(sat[1][2], 0.5f);
    EXPECT_EQ(sat[2][3], kNo);
    // The reader's pointer refers to the table's own grid, not to a copy.
    EXPECT_EQ(reader->soil_storage_grid, table[7].grid);
    EXPECT_EQ(table[7].grid[2][1], 4.0f);
    EXPECT_EQ(table[8].grid[2][2], 3.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.asc"));

    // The maximum over the row extents; -12000 and below nodata stay out.
    ASSERT_EQ(RunUntil(12), 0) << os.str();
    EXPECT_EQ(reader->max_elevation, 300.0f);
    EXPECT_EQ(reader->GetGridMaximum(), 300.0f);
    EXPECT_EQ(reader->grid_count, 6 + 5);

    // A variable grid of write code 1 is written each step.
    reader->WriteVariableGrids(1, 2, 3, 1990);
    EXPECT_EQ(reader->current_year, 1990);
    // Despite its extension the written file is binary: twelve floats of header, then the cells
    // with row 1 first.
    EXPECT_EQ(fqtest::ReadBinaryGrid(dir / "sat.asc").at(1, 2), 0.5f);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.asc"));

    ASSERT_EQ(RunUntil(19), 0) << os.str();
    // A missing ice grid is only logged; the stages still pass with code 0.
    EXPECT_NE(os.str().find("ice-grid not found in memory (at position 14)\n"), std::string::npos);
}

TEST_F(StandardGrids, EmptyListsStillReadTheElevationModel) {
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    // The only value besides nodata is -10000, which lies below nodata, so the maximum comes out
    // as -9999.
    dir.Write("dem.asc", fqtest::AsciiGrid({{kNo, kNo, kNo}, {-10000, kNo, kNo}}));
    Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(0));
    ASSERT_EQ(RunUntil(12), 0) << os.str();
    EXPECT_NE(table[2].grid, nullptr);
    EXPECT_EQ(reader->variable_grid_count, 0);
    EXPECT_EQ(reader->max_elevation, -9999.0f);
}

TEST_F(StandardGrids, ControlFileErrors) {
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    dir.Write("dem.asc", fqtest::AsciiGrid(kZones));
    // Entries 1 and 2 are taken, so 497 standard grids would reach entry 499; 498 is the smallest
    // count that is refused.
    std::string too_many = "[zone_grid]\nzones.asc\n[elevation_model]\ndem.asc\n[standard_grids]\n498\n";
    for (int i = 0; i < 498; ++i) too_many += "dem.asc g" + std::to_string(i) + " 0\n";
    struct Case {
        const char* name;
        std::string text;
        int stage;
        int code;
        std::string message;
    } cases[] = {
        {"no zone grid", "[elevation_model]\ndem.asc\n", 1, 17, "error in control file, [zone_grid](EOF)not found!\n"},
        {"standard line incomplete", fqtest::GridSections("zones.asc", "dem.asc", {"a.asc label"}), 1, 17,
         "error in control file, \nFehler beim Lesen des Standard-Gridnamens oder des Groessenbezeichners 1 in\n"
         "defaultsnot found!\n"},
        {"more standard grids than the table holds", too_many, 1, 12, "only 497 fit into the grid table"},
        {"variable line incomplete",
         fqtest::GridSections("zones.asc", "dem.asc", {}, {VariableBlock("v.asc v 0 none", 0, 0)}), 7, 17,
         "error in control file, \nfile for vargrid 1 or the identifier or the fillcode or the defaultvalue "
         "(which is new in version 7.7) in defaultsnot found!\n"},
        {"missing standard grid file", fqtest::GridSections("zones.asc", "dem.asc", {"none.asc g 0"}), 7, 21,
         "still error opening none.asc - no retry.\n"},
    };
    for (const Case& c : cases) {
        Make(c.text + fqtest::RestOfControlFile(0));
        // All stages are asked for, so the stage checked next shows that the reader stopped at the
        // failing one and did not move past it.
        EXPECT_EQ(RunUntil(19), c.code) << c.name << "\n" << os.str().substr(0, 2000);
        EXPECT_EQ(reader->stage, c.stage) << c.name;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str().substr(0, 2000);
    }
    // The last index of the table stays empty even after the oversized list.
    EXPECT_FALSE(table[gridmaxanzahl].label.has_value());
}

TEST_F(StandardGrids, VariableGridsBeyondTheTableAreRefused) {
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    dir.Write("dem.asc", fqtest::AsciiGrid(kZones));
    std::vector<std::string> standard, variable;
    // The 490 standard grids take entries 3 to 492, so v0 gets 493 and v6 gets 499. The next one,
    // v7, finds no free entry and ends the run.
    for (int i = 0; i < 490; ++i) standard.push_back("dem.asc s" + std::to_string(i) + " 0");
    for (int i = 0; i < 10; ++i) variable.push_back(VariableBlock("v.asc v" + std::to_string(i) + " 0 1", 0, 0));
    Make(fqtest::GridSections("zones.asc", "dem.asc", standard, variable) + fqtest::RestOfControlFile(0));
    EXPECT_EQ(RunUntil(7), 12);
    EXPECT_NE(os.str().find("no free grid in memory,(max. 500)!\n"), std::string::npos);
    EXPECT_EQ(table[499].label.value_or(""), "v6");
    EXPECT_FALSE(table[gridmaxanzahl].label.has_value());
}

TEST_F(StandardGrids, GlacierZonesHoldOnlyIceAndFirn) {
    struct Case {
        const char* name;
        // A zone may be free of ice, with nodata in all its cells, or be covered in full: one
        // nodata cell beside a 2 is refused. Values between the codes are accepted at 1.5 but not
        // at 2.5.
        std::vector<std::vector<float>> ice;
        int code;
    } cases[] = {
        {"ice, firn and 1.5 in zone 1", {{kNo, 1, 1.5f}, {kNo, kNo, kNo}}, 0},
        {"ice only in zone 2", {{kNo, kNo, kNo}, {2, 1, kNo}}, 0},
        {"a 0 in the glacier zone", {{kNo, 1, 0}, {0, 0, kNo}}, 59},
        // Any value above nodata makes its zone a glacier zone.
        {"0 in a zone without ice", {{kNo, 0, 0}, {2, 1, kNo}}, 59},
        {"-5 in a zone without ice", {{kNo, kNo, -5}, {kNo, kNo, kNo}}, 59},
        {"nodata in the glacier zone", {{kNo, 2, kNo}, {0, 0, kNo}}, 59},
        {"2.5 in the glacier zone", {{kNo, 1, 2.5f}, {0, 0, kNo}}, 59},
    };
    dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
    dir.Write("dem.asc", fqtest::AsciiGrid(kZones));
    for (const Case& c : cases) {
        dir.Write("ice.asc", fqtest::AsciiGrid(c.ice));
        Make(fqtest::GridSections("zones.asc", "dem.asc", {"ice.asc ice_firn 0"}) + fqtest::RestOfControlFile(0));
        EXPECT_EQ(RunUntil(19), c.code) << c.name << "\n" << os.str();
        if (c.code == 59) {
            EXPECT_EQ(reader->stage, 19);
            EXPECT_NE(os.str().find("error in subbasin codes with respect to the codes in the ice_firn_grid:\n"
                                    "glaciers (which have the codes 1 for ice and 2 for firn)"),
                      std::string::npos);
        }
        // Holds for the refused cases too, so the pointer must be set even when the check of the
        // codes throws.
        EXPECT_EQ(reader->ice_firn_grid, Grid("ice_firn")) << c.name;
    }
}

}  // namespace
