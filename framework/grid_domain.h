#pragma once
// The cells the grid writers and the output engine work on: per row the
// columns of the row extents, and among them the domain cells, whose
// reference-grid (zone grid) value is above nodata.
#include <algorithm>

#include "framework/zone_record.h"

namespace fq {

// The domain test of a cell of the reference (zone) grid. Two rules, which
// agree on every zone grid whose codes lie above its nodata value:
// - InDomain, above nodata: the rule of the grid writers, the output engine
//   and most submodels; a value below nodata (nodata as the grid's least
//   value) counts as outside too.
// - IsDataCell, any value but nodata: the rule of the snow model and of the
//   zone statistics, kept so that their sums over such a grid stay as they
//   are.
// A grid_domain carries one of them as its rule. Its extents are clamped to
// the grid: extents made from the grid lie within it, so a loop that takes
// them as they are visits the same cells.
inline bool InDomain(const float* const* reference, int r, int c, float nodata) { return reference[r][c] > nodata; }
inline bool IsDataCell(const float* const* reference, int r, int c, float nodata) {
    return reference[r][c] != nodata;
}
// The same two rules on one row of the reference grid, for loops that hold
// the row.
inline bool InDomain(const float* reference_row, int c, float nodata) { return reference_row[c] > nodata; }
inline bool IsDataCell(const float* reference_row, int c, float nodata) { return reference_row[c] != nodata; }

// Which of the two tests above a grid_domain applies to its reference grid.
enum class domain_rule { above_nodata, not_nodata };

struct grid_domain {
    int nrows = 0;
    int ncols = 0;
    const row_extent* extents = nullptr;  // rows 1..nrows; null: whole rows
    float** reference = nullptr;          // null: every cell within the extents
    float nodata = 0.0f;
    domain_rule rule = domain_rule::above_nodata;

    // Columns first..last of row r within the extents, clamped to the grid;
    // false when the row has none.
    bool Columns(int r, int& first, int& last) const {
        if (extents == nullptr) {
            first = 1;
            last = ncols;
        } else {
            first = std::max(1, extents[r].first);
            last = std::min(ncols, extents[r].last);
        }
        return first <= last;
    }
    // Reference row r, or null when every cell counts as domain.
    const float* ReferenceRow(int r) const { return reference != nullptr ? reference[r] : nullptr; }
    static bool Inside(const float* ref, int c, float nodata) { return ref == nullptr || ref[c] > nodata; }
    // Inside under the domain's rule.
    bool Counts(const float* ref, int c) const {
        return ref == nullptr || (rule == domain_rule::above_nodata ? ref[c] > nodata : ref[c] != nodata);
    }
};

}  // namespace fq
