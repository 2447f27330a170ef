// A state grid of a previous run read, checked over the domain and adopted.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/owned_grids.h"
#include "framework/registered_grid_check.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

constexpr float kNodata = -9999.0f;

// A 2 x 3 model whose zone grid (entry 1) leaves cell (1, 1) outside; it
// runs in a scratch folder, where the grid reader writes "modell.log".
struct StateGrid : ::testing::Test {
    fqtest::ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** zones = nullptr;
    row_extent extents[3] = {{0, 0}, {1, 3}, {1, 3}};
    fq::owned_grids owned;
    int entry = 0;

    void SetUp() override {
        std::filesystem::current_path(dir.path());
        mo.object_name = "test_module";
        mo.gridinfo = table;
        mo.nrows = 2;
        mo.ncols = 3;
        mo.cellsize = 1000.0f;
        mo.nodata = kNodata;
        mo.row_extents = extents;
        zones = mo.matrix<float>(1, 2, 1, 3);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) zones[r][c] = r == 1 && c == 1 ? kNodata : 1.0f;
        mo.RegisterGrid(1, "zones.asc", zones, nullptr, 1, "zones", 0);
    }
    void TearDown() override {
        owned.Release(mo);
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        mo.FreeMatrix(zones, 1, 2, 1, 3);
        DeleteGridTable(table);
        std::filesystem::current_path(before);
    }
    std::string Write(const std::string& name, const std::string& rows) {
        dir.Write(name, "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n" + rows);
        return (dir / name).string();
    }
    float** Read(const std::string& file) {
        return owned.ReadAndAdopt(
            mo, "storage", file, 3,
            [&](long r, long c) { return fq::InDomain(zones, static_cast<int>(r), static_cast<int>(c), kNodata); },
            fq::kNonNegative, fq::kNoFreeGridGerman, &entry);
    }
};

TEST_F(StateGrid, IsReadAndRegisteredInTheNextFreeEntry) {
    // A negative value outside the domain is not checked.
    float** g = Read(Write("s.asc", "-5 1 2\n3 4 5\n"));
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(table[2].grid, g);
    EXPECT_EQ(table[2].G, 3);
    EXPECT_EQ(g[2][3], 5.0f);
    EXPECT_TRUE(owned.Owns(g));
}

TEST_F(StateGrid, ARefusedCellOwnsAndRegistersNothing) {
    const std::string file = Write("s.asc", "-5 1 2\n3 -1 5\n");
    ASSERT_THROWS_CODE(Read(file), fq::kGridValueRefused) << "no error";
    EXPECT_NE(os.str().find(file), std::string::npos) << os.str();
    EXPECT_NE(os.str().find("storage"), std::string::npos) << os.str();
    EXPECT_EQ(owned.size(), 0u);
    EXPECT_FALSE(table[2].label.has_value());
}

TEST_F(StateGrid, AFullTableIsReportedBeforeTheFileIsRead) {
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.emplace(1, 'x');
    ASSERT_THROWS_CODE(Read((dir / "missing.asc").string()), fq::kGridTableFull) << "no error";
    EXPECT_EQ(os.str(), "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n");
    EXPECT_EQ(owned.size(), 0u);
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.reset();
}

}  // namespace
