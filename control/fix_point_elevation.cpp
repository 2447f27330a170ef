/*
 * Tests whether a cell's elevation can be used to move the fix points of its land use.
 * CheckFixPointElevation returns at once if no point depends on altitude; otherwise it tries each
 * dependent point through ShiftedFixPoint and adds the cell to that function's message.
 */
#include "control/fix_point_elevation.h"

#include "framework/error_codes.h"

namespace fq {

namespace {

bool is_altitude_point(const fix_point_layout& p, int i) {
    const bool dynamic = p.method == kDynamicPhenology1 || p.method == kDynamicPhenology2;
    return !(dynamic && (i == p.tstart_index || i == p.tstart_index + 1)) && p.alt_dep[i] != 0.0f;
}

}  // namespace

bool FixPointsFollowAltitude(const fix_point_layout& p) {
    if (p.method < kLanduseOneLine || p.method > kDynamicPhenology2) return false;
    for (int i = 1; i <= p.n; ++i)
        if (is_altitude_point(p, i)) return true;
    return false;
}

void CheckFixPointElevation(std::ostream& out, const fix_point_layout& p, float elevation, float nodata,
                            const std::string& grid, int row, int col) {
    if (!FixPointsFollowAltitude(p)) return;
    const auto where = [&] { return " in row " + std::to_string(row) + ", column " + std::to_string(col) + " of " + grid; };
    // The negated comparison also catches NaN, which would pass a plain test for elevation <=
    // nodata.
    if (!(elevation > nodata)) {
        out << "elevation " << elevation << where() << " lies inside the basin but gives no altitude for the "
            << "fix points of its land use\n";
        throw fq::kFixPointOutside;
    }
    try {
        // The start day is passed as 0 because the points that use it are skipped here.
        for (int i = 1; i <= p.n; ++i)
            if (is_altitude_point(p, i)) ShiftedFixPoint(out, p, i, 0, elevation);
    } catch (int) {
        out << "(elevation " << elevation << where() << ")\n";
        throw;
    }
}

}  // namespace fq
