/*
 * Checks the codes in a cell grid against the code list of a table, then rewrites them as
 * positions in that list; a multilayer land-use table gets the same two steps for its layer codes.
 * The grid check reports a fault through its result, the table check prints and throws. Checking
 * has to come before replacing: with codes 10, 20 a replaced cell holds 1 or 2, which the list no
 * longer contains.
 */
#include "control/code_renumbering.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "control/multilayer_landuse_class.h"

#include "framework/error_codes.h"
#include "framework/grid_view.h"

namespace fq {
namespace {

const std::string kRule(71, '-');

// The offset is conditional because stepping past element 0 of an empty list would run beyond its
// end.
bool is_known(const std::vector<int>& codes, int code) {
    return std::find(codes.begin() + (codes.empty() ? 0 : 1), codes.end(), code) != codes.end();
}

}  // namespace

bool CodeOfValue(float value, int& code) {
    // The range test is done in double because INT_MAX has no exact float: rounded up to
    // 2147483648 it would let an overflowing cast through. Truncation goes toward zero, so 3.9
    // gives 3 and -0.5 gives 0.
    const double t = std::trunc(static_cast<double>(value));
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(t >= static_cast<double>(INT_MIN) && t <= static_cast<double>(INT_MAX))) return false;
    code = static_cast<int>(t);
    return true;
}

bool AllCodesKnown(float** grid, float** zones, int nrows, int ncols, float nodata, const std::vector<int>& codes,
                   checked_cells which, code_fault& fault) {
    // A sorted copy allows a binary search per cell; the caller's order defines the positions and
    // must not change.
    std::vector<int> sorted(codes.begin() + (codes.empty() ? 0 : 1), codes.end());
    std::sort(sorted.begin(), sorted.end());
    return AllDomainCells(DomainOf({zones, nrows, ncols, nodata}), [&](int r, int c) {
        const float v = grid[r][c];
        if (which == checked_cells::domain_above_zero && !(v > 0.0f)) return true;
        int code = 0;
        if (CodeOfValue(v, code) && std::binary_search(sorted.begin(), sorted.end(), code)) return true;
        fault = {r, c, v};
        return false;
    });
}

void ReplaceCodesByPositions(float** grid, int nrows, int ncols, const std::vector<int>& codes) {
    // code -> position of the last entry that moves it
    std::vector<std::pair<int, int>> moves;
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] != static_cast<int>(k)) moves.emplace_back(codes[k], static_cast<int>(k));
    if (moves.empty()) return;
    // The sort must be stable so that equal codes stay in table order and the later entry
    // overwrites the earlier one below. Codes 7, 4, 7 give the moves 7 to 1, 4 to 2 and 7 to 3;
    // after merging, 4 becomes 2 and 7 becomes 3.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, int>> last;
    for (const auto& m : moves) {
        if (!last.empty() && last.back().first == m.first)
            last.back().second = m.second;
        else
            last.push_back(m);
    }
    for (int r = 1; r <= nrows; ++r) {
        float* g = grid[r];
        for (int c = 1; c <= ncols; ++c) {
            int code = 0;
            if (!CodeOfValue(g[c], code)) continue;
            const auto it = std::lower_bound(last.begin(), last.end(), code,
                                             [](const auto& m, int v) { return m.first < v; });
            if (it != last.end() && it->first == code) g[c] = static_cast<float>(it->second);
        }
    }
}

void CheckMultilayerCodes(std::ostream& out, const multilayer_landuse_class* table, const std::vector<int>& codes,
                          float nodata) {
    // Element 0 carries the number of entries in its code field.
    const int n = table[0].code;
    for (int m = 1; m <= n; ++m) {
        const multilayer_landuse_class& t = table[m];
        for (int h = 1; h <= t.layer_count && static_cast<std::size_t>(h) < t.layer_codes.size(); ++h) {
            const int c = t.layer_codes[static_cast<std::size_t>(h)];
            // A code at or below nodata marks an empty layer, which is accepted from layer 2 on.
            if (static_cast<float>(c) > nodata) {
                if (is_known(codes, c)) continue;
                out << "\n\n" << kRule << "\nError: not all layer codes from landuse " << t.code
                    << " from MultiLayer_Landuse-Table\nare present in the landuse-table in the control file: Here, "
                       "code "
                    << c << " is missing.\n"
                    << kRule << "\n\n";
                throw fq::kMultilayerCodeUnknown;
            }
            if (h == 1) {
                out << "\n\n" << kRule
                    << "\nError: the first Layer code of each MultiLayer-Landuse Entry \nmust be a valid entry (not "
                       "9999 or larger):\nHere, line "
                    << m << " contains " << c << " as first layer code.\n"
                    << kRule << "\n\n";
                throw fq::kMultilayerCodeUnknown;
            }
        }
    }
}

void RenumberMultilayerCodes(std::ostream& out, multilayer_landuse_class* table, const std::vector<int>& codes,
                             float nodata) {
    const int n = table[0].code;
    // Matching uses the codes as read while writing goes to layer_codes, so a replaced code is not
    // matched again. With land-use codes 2, 1 a layer read as 2 becomes 1 in the first round and
    // stays 1 in the second.
    for (std::size_t g = 1; g < codes.size(); ++g) {
        const int d = codes[g];
        if (d == static_cast<int>(g)) continue;
        for (int k = 1; k <= n; ++k) {
            multilayer_landuse_class& t = table[k];
            for (std::size_t h = 1; h < t.layer_codes_as_read.size() && h < t.layer_codes.size(); ++h) {
                const int read = t.layer_codes_as_read[h];
                if (read != d || !(static_cast<float>(read) > nodata)) continue;
                t.layer_codes[h] = static_cast<int>(g);
                out << "Code replacement in MultiLayer-Landuse " << k << ": changed Layer-Code #" << h << " from "
                    << d << " to " << g << "\n";
            }
        }
    }
}

}  // namespace fq
