// The helpers every submodel is written with: grid look-up, owned grids,
// the domain rules, error capture with memory exhaustion, per-zone block
// sums and row-ordered messages.
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "framework/capture_status.h"
#include "framework/cell_zone.h"
#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/owned_grids.h"
#include "framework/parallel_errors.h"
#include "framework/row_messages.h"
#include "framework/submodel_grids.h"
#include "framework/vegetation_layers.h"
#include "framework/zone_block_sums.h"
#include "support/thrown_code.h"

namespace {

// A component with an empty grid table and a domain of 2 x 3 cells, whose messages land in os.
struct Component : ::testing::Test {
    std::ostringstream os;
    // Built with os, which therefore has to be declared before it.
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();

    void SetUp() override {
        mo.object_name = "test_module";
        mo.gridinfo = table;
        mo.nrows = 2;
        mo.ncols = 3;
        mo.nodata = -9999.0f;
    }
    // The entries are unregistered while the table still exists, because mo works on that table.
    // Entry 0 is left out, as grids are numbered from 1.
    void TearDown() override {
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        DeleteGridTable(table);
    }
};

TEST_F(Component, RequiredGridNamesWhatIsMissingAndOptionalGridGoesOn) {
    fq::owned_grids owned;
    float** g = owned.Own(mo, "theta", "theta.grd", 0, [](int, int) { return 0.5f; }, fq::kNoFreeGridGerman);
    // Both look-ups give the very pointer that Own returned, not a copy of the grid.
    EXPECT_EQ(fq::RequiredGrid(mo, "theta"), g);
    EXPECT_EQ(fq::OptionalGrid(mo, "theta"), g);
    EXPECT_EQ(fq::OptionalGrid(mo, "albedo"), nullptr);
    // Checked before the required grid is asked for: an optional grid that is missing must not
    // leave a message.
    EXPECT_TRUE(os.str().empty());
    // The message has to name the grid and also the component that asked for it, since many
    // components share one stream.
    ASSERT_THROWS_CODE(fq::RequiredGrid(mo, "albedo"), fq::kGridMissing) << "no error";
    EXPECT_NE(os.str().find("albedo not found in memory"), std::string::npos);
    EXPECT_NE(os.str().find("test_module"), std::string::npos);
    owned.Release(mo);
}

TEST_F(Component, OwnedGridsTakeFreeEntriesAndAreUnregisteredOnRelease) {
    // Registered by hand and not through owned, to show that the release leaves other grids alone.
    float** foreign = mo.matrix<float>(1, 2, 1, 3);
    mo.RegisterGrid(1, "zones", foreign, nullptr, 1, "zones", 0);
    fq::owned_grids owned;
    int entry = 0;
    float** a = owned.Own(
        mo, "a", "a.grd", 3, [](int r, int c) { return static_cast<float>(10 * r + c); }, fq::kNoFreeGridGerman,
        &entry);
    EXPECT_EQ(entry, 2);  // entry 1 is taken
    // The function is called with row and column counted from 1: 10 * 2 + 3 = 23.
    EXPECT_EQ(a[2][3], 23.0f);
    EXPECT_EQ(table[2].G, 3);
    // Adopt takes a matrix that exists already, where Own makes one and fills it. From here the
    // release frees it.
    float** b = owned.Adopt(mo, mo.matrix<float>(1, 2, 1, 3), "b", "b.grd", 0, std::string(" for b"), &entry);
    EXPECT_EQ(entry, 3);
    EXPECT_TRUE(owned.Owns(b));
    EXPECT_FALSE(owned.Owns(foreign));
    owned.Release(mo);
    EXPECT_EQ(owned.size(), 0u);
    EXPECT_FALSE(table[2].label.has_value());
    EXPECT_FALSE(table[3].label.has_value());
    EXPECT_TRUE(table[1].label.has_value());  // not ours
    // The release does not free what it does not own, so the test does, with the bounds the matrix
    // was made with.
    mo.FreeMatrix(foreign, 1, 2, 1, 3);
}

TEST_F(Component, AFullTablePrintsTheCallersTextAndOwnsNothing) {
    // A label is enough to make an entry count as taken; there is no grid behind these.
    for (int i = 1; i < gridmaxanzahl; ++i) table[i].label.emplace(1, 'x');
    fq::owned_grids owned;
    ASSERT_THROWS_CODE(
        {
            owned.Own(mo, "a", "a.grd", 0, [](int, int) { return 0.0f; }, fq::kNoMoreFreeGrids);
        }, fq::kGridTableFull) << "no error";
    // Compared in full: the caller's text is printed as it stands, with nothing added.
    EXPECT_EQ(os.str(), "no more free grids in memeory, (max. 500)!\n");
    EXPECT_EQ(owned.size(), 0u);
    // The labels set by hand are taken away again, so that the table is empty for the teardown.
    for (int i = 1; i < gridmaxanzahl; ++i) table[i].label.reset();
}

// A stack goes in with the one-level grid its entry shows; a full table
// still leaves both owned, so that the release frees them.
TEST_F(Component, OwnedStacksAreRegisteredFoundByLabelAndFreedOnRelease) {
    fq::owned_grids owned;
    int entry = 0;
    float** g = owned.AdoptStack(mo, mo.matrix<float>(1, 2, 1, 3), mo.AllocMatrix3D(1, 2, 1, 3, 4), 4, "s", "s.stk", 2,
                                 std::string(), &entry);
    // The grid and its stack share one entry.
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(owned.last_entry, 1);
    EXPECT_EQ(table[1].grid, g);
    EXPECT_NE(table[1].stack, nullptr);
    EXPECT_EQ(owned.EntryOf(mo, "s"), 1);
    // 0 means not found, which is clear because no grid is registered at entry 0.
    EXPECT_EQ(owned.EntryOf(mo, "t"), 0);
    // Starts at 2, since entry 1 holds the first stack.
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.emplace(1, 'x');
    EXPECT_THROW(owned.AdoptStack(mo, mo.matrix<float>(1, 2, 1, 3), mo.AllocMatrix3D(1, 2, 1, 3, 4), 4, "u", "u.stk",
                                  0, fq::kNoMoreFreeGrids),
                 int);
    // A stack and its one-level grid count as one, so the two calls give 2, the refused one
    // included.
    EXPECT_EQ(owned.size(), 2u);
    for (int i = 2; i < gridmaxanzahl; ++i) table[i].label.reset();
    owned.Release(mo);
    EXPECT_FALSE(table[1].label.has_value());
    EXPECT_EQ(owned.size(), 0u);
    EXPECT_EQ(owned.last_entry, 0);
}

TEST(DomainRules, DifferOnlyBelowNodata) {
    // Column 1 holds nodata itself, column 2 a value below it and column 3 a usual one. InDomain
    // wants more than nodata, while IsDataCell only wants something else than nodata, so they part
    // at -10000.
    float row[4] = {0.0f, -9999.0f, -10000.0f, 3.0f};
    float* grid[2] = {nullptr, row};
    struct {
        int c;
        bool in_domain, data;
    } cases[] = {{1, false, false}, {2, false, true}, {3, true, true}};
    for (const auto& k : cases) {
        EXPECT_EQ(fq::InDomain(grid, 1, k.c, -9999.0f), k.in_domain) << k.c;
        EXPECT_EQ(fq::IsDataCell(grid, 1, k.c, -9999.0f), k.data) << k.c;
    }
    const int zone_index[4] = {0, 0, 0, 2};
    // The grid's value is the index into the table: cell (1,3) holds 3, and zone_index[3] is 2.
    EXPECT_EQ(fq::ZoneOf(zone_index, grid, 1, 3), 2);
}

TEST(VegetationLayers, FirstTypesCountOrOne) {
    struct type {
        int layer_count;
    };
    // Types count from 1, so the 3 comes from the second element. The 0 in front must not be
    // taken.
    const type table[2] = {{0}, {3}};
    EXPECT_EQ(fq::VegetationLayers(table), 3);
    EXPECT_EQ(fq::VegetationLayers<type>(nullptr), 1);
}

TEST(CaptureStatus, OutOfMemoryPrintsTheComponentsTextAndGives1) {
    struct {
        int thrown;  // 0: bad_alloc, -1: runtime_error, else the code
        int status;
        std::string text;
    } cases[] = {{0, fq::kOutOfMemory, "Speicherbelegungsfehler in snow (1\n"},
                 {29, 29, ""},
                 {-1, fq::kUnexpectedFailure, "unexpected failure in snow: boom\n"}};
    for (const auto& k : cases) {
        std::ostringstream os;
        int status = 0;
        // No exception may leave this call: each kind ends in status, and only the thrown int
        // stays without a text, since whoever throws a code has told the reason already.
        fq::CaptureStatus(status, os, "snow", fq::OutOfMemoryIn("snow"), [&] {
            if (k.thrown == 0) throw std::bad_alloc();
            if (k.thrown < 0) throw std::runtime_error("boom");
            throw k.thrown;
        });
        EXPECT_EQ(status, k.status);
        EXPECT_EQ(os.str(), k.text);
    }
    std::ostringstream os;
    // Memory exhaustion becomes the code for it, with the given text printed unchanged. A result
    // that comes back normally is passed through, as the 7 below shows.
    ASSERT_THROWS_CODE(
        {
            fq::ThrowOutOfMemory(os, "routing: memory allocation error 16 \n", []() -> int { throw std::bad_alloc(); });
        }, fq::kOutOfMemory) << "no error";
    EXPECT_EQ(os.str(), "routing: memory allocation error 16 \n");
    EXPECT_EQ(fq::ThrowOutOfMemory(os, "", [] { return 7; }), 7);
}

TEST(ZoneBlockSums, AddedInBlockOrderWhateverTheThreads) {
    // Values whose float sum depends on the order they are added in.
    const int nrows = 200, zones = 3;
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    auto total = [&] {
        fq::zone_block_sums<double> sums;
        sums.Start(blocks, zones);
        fq::ParallelForRowBlocks(blocks, 1, [&](int b, int first, int last) {
            // Zones count from 1: row 200 gives 200 % 3 + 1 = 3. Adding 1e10 in rows divisible by
            // 7 pushes the small terms to the edge of a double's digits, so another order gives
            // another sum.
            for (int r = first; r <= last; ++r) sums.At(b, r % zones + 1) += 1.0 / r + (r % 7 == 0 ? 1e10 : 0.0);
        });
        double t[zones + 1] = {};
        sums.AddInBlockOrder([&](int z, double s) { t[z] += s; });
        // Adding up also ends the sums, so a further use needs a new Start.
        EXPECT_FALSE(sums.Started());
        // The weights 1, 2 and 3 make a mix-up of zones visible, which a plain total would hide.
        return t[1] + 2 * t[2] + 3 * t[3];
    };
    double serial = 0.0;
    {
        // The same sums block by block on this thread.
        double t[zones + 1] = {};
        // Summed per block first and then over the blocks. One running sum over all rows would
        // round differently and not match to the bit.
        for (int b = 0; b < blocks.count; ++b) {
            double s[zones + 1] = {};
            for (int r = blocks.FirstRow(b); r <= blocks.LastRow(b); ++r)
                s[r % zones + 1] += 1.0 / r + (r % 7 == 0 ? 1e10 : 0.0);
            for (int z = 0; z <= zones; ++z) t[z] += s[z];
        }
        serial = t[1] + 2 * t[2] + 3 * t[3];
    }
    // Repeated because the threads may finish in another order each time. The comparison is exact,
    // without a tolerance.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(total(), serial);
}

TEST(RowMessages, PrintedInRowOrderUpToTheStopRow) {
    fq::row_messages messages(3, 40);
    fq::ParallelFor(3, 40, 100000, [&](long r) {
        // Threads add in whatever order they reach their rows; each message is filed under its
        // row, so the order is settled only when printing.
        if (r % 5 == 0) messages.Add(static_cast<int>(r), "row ", r, ": ", 0.5 * static_cast<double>(r), "\n");
    });
    std::ostringstream all, part;
    messages.Print(all);
    // The first print leaves the messages in place. Up to row 12 only those of rows 5 and 10 come
    // out.
    messages.Print(part, 12);
    std::string expected;
    for (int r = 5; r <= 40; r += 5) {
        std::ostringstream half;
        // Goes through a stream like the messages do: std::to_string would write 2.500000 in place
        // of 2.5.
        half << 0.5 * r;
        expected += "row " + std::to_string(r) + ": " + half.str() + "\n";
    }
    EXPECT_EQ(all.str(), expected);
    EXPECT_EQ(part.str(), "row 5: 2.5\nrow 10: 5\n");
}

}  // namespace
