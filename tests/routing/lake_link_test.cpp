/*
 * Checks how a lake is tied to grids found by label in the model's grid table, and how the fluxes
 * over its wet cells become volumes. LinkLakeGrids has to run first, since it fills the lake_state
 * that BuildLake and LakeSurfaceInputs then work on. The fixture works inside a scratch directory,
 * because building a lake writes its table file to the working directory.
 */
#include "routing/lake_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "support/submodel_context.h"
#include "support/thrown_code.h"

namespace {

// Lake 3 on cells (2,1) and (2,2) of subbasin 1 of the small model, cells
// of 12.5 m; only (2,1) holds water.
struct lake_link_fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    // Taken when the fixture is constructed, before SetUp changes the directory, so that TearDown
    // can return to it.
    std::filesystem::path here = std::filesystem::current_path();
    std::ostringstream os;
    fqtest::submodel_model model{(dir / "none").string()};
    modelobject m{os, (dir / "none").string()};
    // 4 x 4 values, so that rows and columns 1 to 3 can be used as indices. q_cells and q_rows
    // point into this storage.
    std::vector<float> q_values = std::vector<float>(16, 0.0f);
    std::vector<float*> q_cells;
    std::vector<float**> q_rows;

    void SetUp() override {
        std::filesystem::current_path(dir.path());
        m.gridinfo = model.table;
        m.nrows = m.ncols = 3;
        m.cellsize = 12.5f;
        m.nodata = fqtest::submodel_model::kNodata;
        m.row_extents = model.extents;
        m.zone_code_index = model.code_index;
        m.largest_zone_code = 2;
        float** subbasins = model.AddGrid("zonegrid_soilmodel", 1.0f);
        for (int r = 1; r <= 3; ++r) subbasins[r][3] = 2.0f;
        float** codes = model.AddGrid("lake_codes", -9999.0f);
        codes[2][1] = codes[2][2] = 3.0f;
        model.AddGrid("max_ponding_storage", 1000.0f);
        model.AddGrid("[elevation_model]", 200.0f);
        model.AddGrid("ponding_storage", 0.0f)[2][1] = 500.0f;
        model.AddGrid("real_transpiration1", 2.0f);
        model.AddGrid("precipitation", 10.0f);
    }
    void TearDown() override { std::filesystem::current_path(here); }
    // Call it once per test, since it appends to both pointer vectors. q_cells must be complete
    // before q_rows is filled, as further growth could move its storage.
    void AddExchange(float q_at_21) {
        for (int i = 0; i < 16; ++i) q_cells.push_back(q_values.data() + i);
        for (int r = 0; r < 4; ++r) q_rows.push_back(q_cells.data() + 4 * r);
        // Index 9 is row 2, column 1, the wet cell.
        q_values[4 * 2 + 1] = q_at_21;
        int k = 2;
        while (model.table[k].label) ++k;
        model.table[k].label = "q_down";
        model.table[k].stack = q_rows.data();
        model.AddGrid("baseflow", 1e-6f);
    }
};

TEST_F(lake_link_fixture, CellAreaInFloatingPointAndTheSurfaceInputs) {
    fq::lake_state lake;
    fq::LinkLakeGrids(m, 0, lake);
    EXPECT_DOUBLE_EQ(lake.cell_area, 156.25);
    EXPECT_EQ(lake.surface.q_down, nullptr);
    fq::BuildLake(lake, 3, 1, os);
    EXPECT_EQ(lake.cells.cells.size(), 2u);
    // Both cells can pond 1000 mm, so the full lake is 1 m deep over two cells: 312.5 m3.
    EXPECT_DOUBLE_EQ(lake.table.volume[0], 2 * 156.25);
    EXPECT_TRUE(std::filesystem::exists("W_V_Table_03.dat"));
    // Only the wet cell counts; without q_down and baseflow no exchange.
    fq::lake_inputs in = fq::LakeSurfaceInputs(lake, 3600.0);
    EXPECT_DOUBLE_EQ(in.etr, 156.25 * 2 / 1000);
    EXPECT_DOUBLE_EQ(in.prec, 156.25 * 10 / 1000);
    EXPECT_EQ(in.qgw, 0.0);

    // The flow through the top layer, or without it the baseflow drawn.
    AddExchange(2e-6f);
    fq::LinkLakeGrids(m, 0, lake);
    EXPECT_NEAR(fq::LakeSurfaceInputs(lake, 3600.0).qgw, 2e-6 * 156.25 * 3600, 1e-6);
    // The value is changed in place and the lake is not linked again, so this also shows that the
    // inputs are read through the linked pointers. The baseflow then counts as a loss of 0.5625
    // m3.
    q_values[4 * 2 + 1] = 0.0f;
    EXPECT_NEAR(fq::LakeSurfaceInputs(lake, 3600.0).qgw, -1e-6 * 156.25 * 3600, 1e-6);
}

TEST_F(lake_link_fixture, RequiredGridsAreLookedUp) {
    for (const char* label : {"lake_codes", "max_ponding_storage", "[elevation_model]", "real_transpiration1"}) {
        for (int k = 2; k < gridmaxanzahl; ++k)
            if (model.table[k].label == label) model.table[k].label = "renamed";
        // One label is missing at a time and its name is put back afterwards, so each error 33
        // belongs to that label alone.
        fq::lake_state lake;
        EXPECT_THROWS_CODE(fq::LinkLakeGrids(m, 0, lake), 33) << label;
        for (int k = 2; k < gridmaxanzahl; ++k)
            if (model.table[k].label == "renamed") model.table[k].label = label;
    }
}

}  // namespace
