// The grids a component owns: made, filled, registered, released; and a
// state grid of a previous run read, checked over the domain and adopted.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/owned_grids.h"
#include "framework/registered_grid_check.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Marks cells outside the domain; the files made by StateGrid::Write declare the same number in
// their header.
constexpr float kNodata = -9999.0f;

// A 2 x 3 model whose zone grid (entry 1) leaves cell (1, 1) outside; it
// runs in a scratch folder, where the grid reader writes "modell.log".
struct StateGrid : ::testing::Test {
    fqtest::ScratchDir dir;
    // Taken when the fixture is constructed, before SetUp changes the folder.
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** zones = nullptr;
    // Rows count from 1, so the first element is filler. Both rows span columns 1 to 3, cell (1,
    // 1) included: only the zone grid excludes that cell.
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
        // The owned grids go first, while the model object and the table they are registered in
        // still exist. Then the other entries are cleared, before zones and the table are freed.
        // The old folder is restored before dir is destroyed with the fixture.
        owned.Release(mo);
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        mo.FreeMatrix(zones, 1, 2, 1, 3);
        DeleteGridTable(table);
        std::filesystem::current_path(before);
    }
    // The header is fixed at 3 columns and 2 rows, so rows must hold two lines of three values,
    // row 1 first.
    std::string Write(const std::string& name, const std::string& rows) {
        dir.Write(name, "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n" + rows);
        return (dir / name).string();
    }
    // Reads with write code 3 and checks that the values inside the zone grid are not negative.
    // The number of the table entry is left in entry.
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
    // Entry 1 holds the zones, so 2 is the first free one.
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(table[2].grid, g);
    EXPECT_EQ(table[2].G, 3);
    EXPECT_EQ(g[2][3], 5.0f);
    EXPECT_TRUE(owned.Owns(g));
}

TEST_F(StateGrid, ARefusedCellOwnsAndRegistersNothing) {
    // The -1 lies in cell (2, 2), inside the domain, and is refused; the -5 in cell (1, 1) is
    // passed over as before.
    const std::string file = Write("s.asc", "-5 1 2\n3 -1 5\n");
    ASSERT_THROWS_CODE(Read(file), fq::kGridValueRefused) << "no error";
    EXPECT_NE(os.str().find(file), std::string::npos) << os.str();
    EXPECT_NE(os.str().find("storage"), std::string::npos) << os.str();
    EXPECT_EQ(owned.size(), 0u);
    EXPECT_FALSE(table[2].label.has_value());
}

TEST_F(StateGrid, ReadCheckedOwnsTheGridAndRegistersNothing) {
    const auto inside = [&](long r, long c) {
        return fq::InDomain(zones, static_cast<int>(r), static_cast<int>(c), kNodata);
    };
    // The grid is owned, and so freed by Release, but it takes no table entry; a label is given
    // only to name the grid in an error.
    float** g = owned.ReadChecked(mo, Write("s.asc", "-5 1 2\n3 4 5\n"), 0, inside, fq::kNonNegative, "albedo");
    EXPECT_EQ(g[2][3], 5.0f);
    EXPECT_TRUE(owned.Owns(g));
    EXPECT_FALSE(table[2].label.has_value());
    ASSERT_THROWS_CODE(owned.ReadChecked(mo, Write("t.asc", "1 1 2\n3 4 -5\n"), 0, inside, fq::kNonNegative, "albedo"),
                       fq::kGridValueRefused);
    EXPECT_NE(os.str().find("row 2, column 3, albedo: -5"), std::string::npos) << os.str();
    // The refused grid is not kept: only the first one counts.
    EXPECT_EQ(owned.size(), 1u);
    // Read when asked, as ReadAndAdopt.
    g = owned.ReadOrOwn(mo, true, "storage", Write("u.asc", "-5 1 2\n3 4 6\n"), 0, inside, fq::kNonNegative,
                        std::string(), &entry);
    // Entry 2 is still free, since neither ReadChecked call registered anything.
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(g[2][3], 6.0f);
}

TEST_F(StateGrid, AFullTableIsReportedBeforeTheFileIsRead) {
    // A label alone makes an entry count as taken, so no grids are needed to fill the table.
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.emplace(1, 'x');
    // The file does not exist. Getting the code for a full table, with no other message, shows
    // that the table is checked before the file is opened.
    ASSERT_THROWS_CODE(Read((dir / "missing.asc").string()), fq::kGridTableFull) << "no error";
    EXPECT_EQ(os.str(), "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n");
    EXPECT_EQ(owned.size(), 0u);
    // These entries were never registered, so the labels are taken back by hand before TearDown
    // runs.
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.reset();
}


// A 3 x 4 model (rows and columns differ, so that a loop over the wrong one
// shows) whose zone grid in entry 1 leaves cell (1, 1) outside the domain;
// entry 3 holds a grid of another component.
struct Owned : ::testing::Test {
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** zones = nullptr;
    float** foreign = nullptr;
    fq::owned_grids owned;

    void SetUp() override {
        mo.object_name = "test_module";
        mo.gridinfo = table;
        mo.nrows = 3;
        mo.ncols = 4;
        mo.nodata = kNodata;
        zones = Grid(1.0f);
        zones[1][1] = kNodata;
        foreign = Grid(7.0f);
        mo.RegisterGrid(1, "zones.asc", zones, nullptr, 1, "zones", 0);
        mo.RegisterGrid(3, "other.asc", foreign, nullptr, 1, "other", 0);
    }
    void TearDown() override {
        // Release comes before foreign is freed, because owned may still have an entry showing
        // that grid.
        owned.Release(mo);
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        mo.FreeMatrix(zones, 1, 3, 1, 4);
        mo.FreeMatrix(foreign, 1, 3, 1, 4);
        DeleteGridTable(table);
    }
    // The fixture keeps no track of the result: the caller frees it or hands it to owned.
    float** Grid(float v) {
        float** g = mo.matrix<float>(1, 3, 1, 4);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) g[r][c] = v;
        return g;
    }
    // Differs from cell to cell, as c stays below 10: cell (2, 3) holds 23 and cell (3, 2) holds
    // 32, so swapped indices show.
    static float Value(int r, int c) { return static_cast<float>(10 * r + c); }
    // The cells of g that do not hold want(r, c), as "(r, c)".
    template <class Want>
    static std::string WrongCells(float* const* g, Want&& want) {
        // Collects all wrong cells instead of stopping at the first, so a failure shows the
        // pattern, such as a missing last column.
        std::string wrong;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                if (g[r][c] != want(r, c)) wrong += "(" + std::to_string(r) + ", " + std::to_string(c) + ")";
        return wrong;
    }
    // Only free entries get the label, so the grids in entries 1 and 3 stay findable and
    // EmptyTable can tell its own entries from theirs.
    void FillTable() {
        for (int i = 1; i < gridmaxanzahl; ++i)
            if (!table[i].label) table[i].label.emplace("full");
    }
    void EmptyTable() {
        for (int i = 1; i < gridmaxanzahl; ++i)
            if (table[i].label == "full") table[i].label.reset();
    }
};

TEST_F(Owned, OwnFillsEveryCellAndTakesTheFreeEntriesInTurn) {
    int entry = 0;
    // Write code 21 ends up as G = 1 and S = 2 in the entry.
    float** a = owned.Own(mo, "a", "a.grd", 21, Value, fq::kNoMoreFreeGrids, &entry);
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(WrongCells(a, Value), "");  // the last row and the last column too
    float** b = owned.Own(mo, "b", "b.grd", 0, [](int, int) { return 0.5f; }, std::string());
    // Entry 3 is taken: b takes 4, and the search goes on after it.
    EXPECT_EQ(owned.last_entry, 4);
    // The next search starts here rather than at entry 1.
    EXPECT_EQ(owned.next_entry, 5);
    EXPECT_EQ(table[2].grid, a);
    EXPECT_EQ(*table[2].label, "a");
    EXPECT_EQ(table[2].file_name, "a.grd");
    EXPECT_EQ(table[2].G, 1);
    EXPECT_EQ(table[2].S, 2);
    EXPECT_EQ(table[4].grid, b);
    EXPECT_EQ(table[3].grid, foreign);
    EXPECT_EQ(owned.size(), 2u);
    EXPECT_TRUE(owned.Owns(a));
    EXPECT_FALSE(owned.Owns(foreign));
    EXPECT_EQ(owned.EntryOf(mo, "b"), 4);
    EXPECT_EQ(owned.EntryOf(mo, "other"), 0);  // registered, but not owned
}

TEST_F(Owned, OwnStackFillsEveryLevelOfEveryCellAndTheGridBesideIt) {
    float*** stack = nullptr;
    int entry = 0;
    // Level 3 is the last one, not the number of levels: each cell has the four levels 0 to 3, all
    // filled with the value of the cell.
    float** g = owned.OwnStack(mo, "theta", "theta.grd", 0, 3, Value, std::string(), &stack, &entry);
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(table[2].grid, g);
    EXPECT_EQ(table[2].stack, stack);
    EXPECT_EQ(table[2].last_layer, 3);
    EXPECT_EQ(WrongCells(g, Value), "");
    std::string wrong;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            for (int l = 0; l <= 3; ++l)
                if (stack[r][c][l] != Value(r, c))
                    wrong += "(" + std::to_string(r) + ", " + std::to_string(c) + ", " + std::to_string(l) + ")";
    EXPECT_EQ(wrong, "");
    // The stack and the grid beside it count as one owned item.
    EXPECT_EQ(owned.size(), 1u);
}

TEST_F(Owned, ReleaseUnregistersEveryEntryOfAnOwnedOrShownGridAndLeavesTheOthers) {
    float*** stack = nullptr;
    // Entry 3 is taken by foreign, so a goes to 2 and the stack to 4, which leaves 5 for the shown
    // grid.
    float** a = owned.Own(mo, "a", "a.grd", 0, Value, std::string());
    owned.OwnStack(mo, "s", "s.grd", 2, 2, Value, std::string(), &stack);
    // This entry is made without owned knowing of it, so Release has to find it by the grid it
    // holds. If it stayed, it would point to freed memory.
    mo.RegisterGrid(10, "alias.grd", a, nullptr, 1, "alias", 0);  // a second entry of a
    // Show adds an entry for a grid without taking ownership; Release removes the entry and leaves
    // the grid alone.
    EXPECT_EQ(owned.Show(mo, foreign, "shown", "shown.grd", 0, std::string()), 5);
    owned.Release(mo);
    for (int k : {2, 4, 5, 10}) EXPECT_FALSE(table[k].label.has_value()) << k;
    EXPECT_EQ(table[1].grid, zones);
    EXPECT_EQ(table[3].grid, foreign);  // the owner's entry of the shown grid stays
    EXPECT_EQ(foreign[3][4], 7.0f);     // and the grid itself
    EXPECT_EQ(owned.size(), 0u);
    EXPECT_FALSE(owned.Owns(a));
    EXPECT_EQ(owned.last_entry, 0);
    owned.Release(mo);  // once more: nothing left to free
}

TEST_F(Owned, FreeReleasesOneGridBeforeTheOthers) {
    float** a = owned.Own(mo, "a", "a.grd", 0, Value, std::string());
    float** b = owned.Own(mo, "b", "b.grd", 0, Value, std::string());
    owned.Show(mo, foreign, "shown", "shown.grd", 0, std::string());
    EXPECT_EQ(owned.Entries(), (std::vector<int>{2, 4, 5}));  // in the order registered
    // Both the entry and the ownership of a end here, and the remaining entries keep their numbers
    // and order.
    owned.Free(mo, a);
    EXPECT_EQ(owned.Entries(), (std::vector<int>{4, 5}));
    EXPECT_FALSE(table[2].label.has_value());
    EXPECT_FALSE(owned.Owns(a));
    EXPECT_TRUE(owned.Owns(b));
    EXPECT_EQ(table[4].grid, b);
    // foreign is shown in entry 5, but that does not make it owned, so neither the grid nor its
    // owner's entry is touched.
    owned.Free(mo, foreign);  // not owned: left as it is
    EXPECT_EQ(table[3].grid, foreign);
    EXPECT_EQ(owned.size(), 1u);
}

TEST_F(Owned, AFullTableThrows12AfterAdoptButBeforeOwnOrOwnStackMakeAGrid) {
    FillTable();
    EXPECT_THROWS_CODE(owned.Own(mo, "a", "a.grd", 0, Value, fq::kNoMoreFreeGrids), fq::kGridTableFull);
    float*** stack = nullptr;
    EXPECT_THROWS_CODE(owned.OwnStack(mo, "s", "s.grd", 0, 2, Value, std::string(), &stack), fq::kGridTableFull);
    // The table is checked before anything is allocated, so the output pointer is still null.
    EXPECT_EQ(stack, nullptr);
    EXPECT_EQ(owned.size(), 0u);
    // An adopted grid is owned first, so that the release frees it.
    EXPECT_THROWS_CODE(owned.Adopt(mo, Grid(1.0f), "a", "a.grd", 0, fq::kNoFreeGridGerman), fq::kGridTableFull);
    // Neither g nor levels is freed in this test: although AdoptStack throws, both belong to owned
    // afterwards and are freed by Release in TearDown.
    float** g = Grid(2.0f);
    float*** levels = mo.AllocMatrix3D(1, 3, 1, 4, 2);
    EXPECT_THROWS_CODE(owned.AdoptStack(mo, g, levels, 2, "s", "s.grd", 0, std::string()), fq::kGridTableFull);
    // One for the grid given to Adopt and one for the grid and stack given to AdoptStack.
    EXPECT_EQ(owned.size(), 2u);
    // Own prints the text it was given. OwnStack and AdoptStack get a default-built string and
    // print the same text as Adopt does with kNoFreeGridGerman.
    EXPECT_EQ(os.str(), "no more free grids in memeory, (max. 500)!\n"
                        "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"
                        "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"
                        "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n");
    EmptyTable();
}

TEST_F(Owned, OwnAtTakesTheGivenEntryAndOwnsTheGridItCouldNotRegister) {
    // Entry 3 already holds foreign. OwnAt does not look for a free entry but replaces what the
    // given one shows; foreign itself stays allocated and is freed in TearDown.
    float** g = owned.OwnAt(mo, 3, "result", "result.grd", 1, Value);
    EXPECT_EQ(table[3].grid, g);  // the entry the caller was given
    EXPECT_EQ(WrongCells(g, Value), "");
    EXPECT_THROWS_CODE(owned.OwnAt(mo, gridmaxanzahl, "x", "x.grd", 0, Value), fq::kGridTableFull);
    // The second grid was made and owned before its registration in entry 500 was refused, so it
    // counts here and is freed by Release.
    EXPECT_EQ(owned.size(), 2u);
}

TEST_F(Owned, OwnInDomainHoldsTheValueInsideAndNodataOutside) {
    // Only cell (1, 1) is outside, so each grid below must hold nodata there and its value in the
    // other eleven cells.
    const auto inside = [&](int r, int c) { return zones[r][c] != kNodata; };
    float** g = owned.OwnInDomain(mo, "a", "a.grd", 0, 2.5f, inside, std::string());
    EXPECT_EQ(WrongCells(g, [&](int r, int c) { return inside(r, c) ? 2.5f : kNodata; }), "");
    // With false no file is read: the name only goes along, and the cells inside the domain start
    // at 0.
    float** n = owned.ReadOrOwn(mo, false, "n", "n.grd", 0, inside, fq::kNonNegative, std::string());
    EXPECT_EQ(WrongCells(n, [&](int r, int c) { return inside(r, c) ? 0.0f : kNodata; }), "");
    EXPECT_EQ(owned.size(), 2u);
}

}  // namespace
