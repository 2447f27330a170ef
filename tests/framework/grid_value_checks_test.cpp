/*
 * Passes a small grid three times through CheckGridCells and changes cells or bounds in between,
 * to pin down which cell is refused and the exact message. The predicate decides which cells
 * count.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "framework/value_checks.h"
#include "support/thrown_code.h"

namespace {

constexpr float kNodata = -9999.0f;

// A 2 x 3 grid, 1-based as the model's.
struct small_grid {
    // Row 0 and column 0 are unused. The row pointers lead into this object's own cells, so a copy
    // would still point at the original.
    float cells[3][4] = {};
    float* rows[3] = {nullptr, cells[1], cells[2]};
    float** g() { return rows; }
};

TEST(GridValueChecks, TheFirstNeededBadCellInRowOrderIsRefusedWithItsRowAndColumn) {
    small_grid s;
    s.cells[1][1] = std::numeric_limits<float>::quiet_NaN();  // not needed
    s.cells[1][3] = kNodata;                                  // a head grid: nodata lies inside its bounds
    s.cells[2][1] = -1.0f;
    // Cell (1,1) holds NaN throughout, so each check also shows that a cell not needed is passed
    // over.
    const auto needed = [](long r, long c) { return !(r == 1 && c == 1); };
    fq::value_place p;
    p.file = "heads.grd";
    p.name = "gw_head_1";
    std::ostringstream os;
    ASSERT_THROWS_CODE(
        fq::CheckGridCells(os, s.g(), 2, 3, kNodata, needed, fq::kAnyFinite, p, 22), 22) << "nodata passed";
    EXPECT_EQ(os.str(), "value refused in heads.grd, row 1, column 3, gw_head_1: -9999 (nodata); expected a finite "
                        "number\n");

    s.cells[1][3] = 0.9f;
    os.str("");
    EXPECT_THROW(fq::CheckGridCells(os, s.g(), 2, 3, kNodata, needed, fq::kNonNegative, p, 22), int);
    EXPECT_EQ(os.str(), "value refused in heads.grd, row 2, column 1, gw_head_1: -1; expected a finite number >= 0\n");
    // Zero lies within both bounds used so far; with 0.9 in (1,3), the needed cells now suit a
    // fraction too.
    s.cells[2][1] = 0.0f;
    EXPECT_NO_THROW(fq::CheckGridCells(os, s.g(), 2, 3, kNodata, needed, fq::kFraction, p, 22));
}

}  // namespace
