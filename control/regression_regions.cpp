/*
 * Ranks the codes of a region grid into a dense table and works out how strongly a cell's own
 * region and up to two others nearby share in its value. RankRegionCells supplies the number of
 * regions that FillRegionWeightRow needs. ClearRegionsOutsideDomain has to run between them,
 * because the row filling leaves cells outside the domain untouched and takes a region value above
 * nodata for a neighbour. FillRegionWeightRow writes only row i of the blending grids and reads
 * the region grid unchanged, so the rows do not depend on each other.
 */
#include "control/regression_regions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/grid_domain.h"

namespace fq {

// The first pass collects the distinct codes, the second sums up the cells of each region. Codes
// 7, 3, 7 give two regions: largest_code is 7, code_index[3] = 1, code_index[7] = 2 and the other
// indices stay 0.
region_ranking_status RankRegionCells(float** regions, float** zones, int nrows, int ncols, float nodata,
                                      region_ranking& result, int& fault_row, int& fault_col) {
    result = region_ranking{};
    std::vector<int> codes;
    codes.reserve(kMaxRegions + 1);
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            if (!IsDataCell(zones, i, j, nodata)) continue;
            // A fraction is cut off, not rounded: 3.9 becomes 3, then 3.5, then 3. A value of 0.9
            // becomes 0 and is rejected.
            const double v = std::trunc(std::trunc(static_cast<double>(regions[i][j])) + 0.5);
            // Tested as a double first: a huge value must not overflow the int.
            if (!(v >= 1.0 && v <= kLargestRegionCode)) {
                fault_row = i;
                fault_col = j;
                return region_ranking_status::invalid_code;
            }
            const int code = static_cast<int>(v);
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
            codes.push_back(code);
            // Tested after the code is added, so the cell reported is the first one of the region
            // that exceeds the limit.
            if (static_cast<int>(codes.size()) > kMaxRegions) {
                fault_row = i;
                fault_col = j;
                return region_ranking_status::too_many_regions;
            }
        }
    // Exchange sort, ascending by code.
    const int n = static_cast<int>(codes.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (codes[static_cast<std::size_t>(b)] < codes[static_cast<std::size_t>(a)])
                std::swap(codes[static_cast<std::size_t>(a)], codes[static_cast<std::size_t>(b)]);
    result.number_of_regions = n;
    result.largest_code = n > 0 ? codes.back() : 0;
    result.code_index.assign(static_cast<std::size_t>(result.largest_code) + 1, 0);
    for (int k = 0; k < n; ++k) result.code_index[static_cast<std::size_t>(codes[static_cast<std::size_t>(k)])] = k + 1;

    result.table.assign(static_cast<std::size_t>(n) + 1, region_record{});
    // Whole-number sums for row and col, which are cut down to a cell index, beside the exact
    // means: rows 2, 3, 3 give row = 8 / 3 = 2 and mean_row = 2.67.
    std::vector<long long> row_sum(static_cast<std::size_t>(n) + 1, 0), col_sum(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) {
            if (!IsDataCell(zones, i, j, nodata) || regions[i][j] == nodata) continue;
            const int code = static_cast<int>(std::trunc(std::trunc(static_cast<double>(regions[i][j])) + 0.5));
            const int k = result.code_index[static_cast<std::size_t>(code)];
            region_record& rec = result.table[static_cast<std::size_t>(k)];
            row_sum[static_cast<std::size_t>(k)] += i;
            col_sum[static_cast<std::size_t>(k)] += j;
            rec.mean_row += i;
            rec.mean_col += j;
            rec.cells += 1.0;
        }
    for (int k = 1; k <= n; ++k) {
        region_record& rec = result.table[static_cast<std::size_t>(k)];
        if (rec.cells <= 0.0) continue;
        const long long cells = static_cast<long long>(rec.cells);
        rec.row = static_cast<int>(row_sum[static_cast<std::size_t>(k)] / cells);
        rec.col = static_cast<int>(col_sum[static_cast<std::size_t>(k)] / cells);
        rec.mean_row /= rec.cells;
        rec.mean_col /= rec.cells;
    }
    return region_ranking_status::ok;
}

void ClearRegionsOutsideDomain(float** regions, float** zones, int nrows, int ncols, float nodata,
                               const region_weight_grids& g) {
    float** blending[] = {g.weights1, g.regions2, g.weights2, g.regions3, g.weights3};
    for (int i = 1; i <= nrows; ++i) {
        for (int j = 1; j <= ncols; ++j)
            if (!InDomain(zones, i, j, nodata)) regions[i][j] = nodata;
        // Grids that are not needed for the number of regions may be null and are skipped.
        for (float** b : blending)
            if (b != nullptr) std::fill(b[i] + 1, b[i] + ncols + 1, nodata);
    }
}

// The result depends on r, d2 and d3 alone; the incoming w1 is overwritten. With r = 10, d2 = 4,
// d3 = 6 the lengths are a = 6, b = 14, c = 16 and k is about 0.0303, which gives weights of about
// 0.65, 0.20 and 0.15.
void ThreeRegionWeights(double r, double d2, double d3, double& w1, double& w2, double& w3) {
    double a = r - std::min(d2, d3);
    double b = r + d2;
    double c = r + d3;
    // When the nearer region lies at distance r, a is 0 and could not be inverted; 1 takes its
    // place.
    if (!(a > 0.0)) a = 1.0;
    if (!(b > 0.0)) b = 1.0;
    if (!(c > 0.0)) c = 1.0;
    const double k = (0.9 - 0.5 * std::cos(std::min({a, b, c}) / r * 1.5707963)) / (2.0 * r);
    const double q1 = std::max(0.0, 1.0 / a - k);
    const double q2 = std::max(0.0, 1.0 / b - k);
    const double q3 = std::max(0.0, 1.0 / c - k);
    // For r of at least 1, a is at most r and k at most 0.45 / r, so q1 is positive and q cannot
    // be 0.
    const double q = q1 + q2 + q3;
    w1 = q1 / q;
    w2 = q2 / q;
    // Rounding may lift the sum just above 1, which would make w3 negative.
    if (w1 + w2 > 1.0) w2 = 1.0 - w1;
    w3 = 1.0 - (w1 + w2);
}

void FillRegionWeightRow(int i, float** regions, float** zones, const row_extent* extents, int nrows, int ncols,
                         float nodata, int number_of_regions, double r, const region_weight_grids& g) {
    const double reach = std::floor(r);
    const int l_first = static_cast<int>(std::max(1.0, i - reach));
    const int l_last = static_cast<int>(std::min(static_cast<double>(nrows), i + reach));
    for (int j = extents[i].first; j <= extents[i].last; ++j) {
        if (!InDomain(zones, i, j, nodata)) continue;  // stays nodata
        const float own = regions[i][j];
        // The starting distance r stands for "nothing nearer found" and later turns into an own
        // weight of 1.
        double w1 = r, w2 = r, w3 = r;
        float code2 = 0.0f, code3 = 0.0f;
        int l2 = i, m2 = j, l3 = i, m3 = j;
        if (number_of_regions < 2) {
            g.weights1[i][j] = 1.0f;
            continue;
        }
        for (int l = l_first; l <= l_last; ++l) {
            const double dl = i - l;
            // Half the width of the search circle in row l: r = 5 and dl = 3 give h = 4.
            const double h = std::floor(std::sqrt(std::max(0.0, r * r - dl * dl)));
            const int m_first = static_cast<int>(std::max(1.0, j - h));
            const int m_last = static_cast<int>(std::min(static_cast<double>(ncols), j + h));
            for (int m = m_first; m <= m_last; ++m) {
                const float v = regions[l][m];
                // The second test passes over the cells that were cleared to nodata.
                if (v == own || !(v > nodata)) continue;
                const double dm = j - m;
                const double d = std::floor(std::sqrt(dm * dm + dl * dl));
                // The first foreign code met takes the second place, whatever its distance, and
                // the next different one the third. Since region codes start at 1, 0 can mark a
                // free place.
                if (code2 == 0.0f) code2 = v;
                if (v == code2) {
                    if (d <= w1) {
                        w1 = w2 = d;
                        l2 = l;
                        m2 = m;
                    }
                    continue;
                }
                if (code3 == 0.0f) code3 = v;
                if (v == code3) {
                    if (d <= w3) {
                        w3 = d;
                        l3 = l;
                        m3 = m;
                    }
                    continue;
                }
                // A fourth region replaces the farther of the two.
                if (w3 > w2 && d < w3) {
                    code3 = v;
                    w3 = d;
                    l3 = l;
                    m3 = m;
                } else if (w3 <= w2 && d < w2) {
                    code2 = v;
                    w2 = d;
                    l2 = l;
                    m2 = m;
                }
            }
        }
        // Maps the distance 0..r to 0.5..1, so both sides meet with equal weight at the border: r
        // = 10 and a distance of 4 give 0.7.
        w1 = std::clamp(w1 / (2.0 * r) + 0.5, 0.5, 1.0);
        if (number_of_regions == 2) {
            w2 = 1.0 - w1;
        } else if (code3 > 0.0f) {
            // Measured again from the noted cells, because the search compared distances cut down
            // to whole cells.
            const double d2 = std::hypot(static_cast<double>(i - l2), static_cast<double>(j - m2));
            const double d3 = std::hypot(static_cast<double>(i - l3), static_cast<double>(j - m3));
            ThreeRegionWeights(r, d2, d3, w1, w2, w3);
        } else {
            // Only one foreign region, or none, lies within reach: blend as for two regions.
            w3 = 0.0;
            w2 = code2 > 0.0f ? 1.0 - w1 : 0.0;
        }
        g.weights1[i][j] = static_cast<float>(w1);
        g.regions2[i][j] = code2;
        g.weights2[i][j] = static_cast<float>(w2);
        // With two regions the third grids may be null and must not be touched.
        if (number_of_regions >= 3) {
            g.regions3[i][j] = code3;
            g.weights3[i][j] = static_cast<float>(w3);
        }
    }
}

}  // namespace fq
