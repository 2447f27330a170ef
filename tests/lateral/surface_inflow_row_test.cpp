// The row kernel of the inflows against the cell by cell sum it replaces:
// the bits of every cell's inflow, outflow and tracer mass, on random
// fluxes and zones with holes, borders and rows at the grid's edge.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "lateral/surface_flow_geometry.h"
#include "lateral/surface_inflow_row.h"

namespace {

// Cells count from 1; row 0 and column 0 only pad the planes. Their zone stays 0, which equals
// none of the codes drawn (-9999, 1, 2). Level 0 of flux and of storage is likewise unused.
struct random_grid {
    int nrows, ncols, tracers;
    std::vector<std::vector<float>> zone;               // [r][c], r, c from 0
    std::vector<std::vector<std::vector<float>>> flux;  // [level][r][c]
    std::vector<std::vector<std::vector<float>>> storage;  // [t][r][c]
    std::vector<std::vector<float>> out_sum;

    random_grid(int rows, int cols, int t, unsigned seed) : nrows(rows), ncols(cols), tracers(t) {
        // A fixed seed repeats the grid from run to run, but the standard leaves the algorithm of
        // the distribution open, so another library may draw other values. Adding or moving a draw
        // changes every value after it.
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        const auto plane = [&] { return std::vector<std::vector<float>>(rows + 1, std::vector<float>(cols + 1, 0.0f)); };
        zone = plane();
        out_sum = plane();
        flux.assign(9, plane());
        storage.assign(t + 1, plane());
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const float p = u(gen);
                zone[r][c] = p < 0.1f ? -9999.0f : (p < 0.5f ? 1.0f : 2.0f);
                for (int d = 1; d <= 8; ++d) {
                    // About 40 % of the fluxes are zero, 10 % near 5e-31, 5 % negative and the
                    // rest between 1.65 and 3. Such a mix makes the sum sensitive to the order of
                    // its additions.
                    const float q = u(gen);
                    // Zero, tiny and ordinary fluxes, and a few negative ones.
                    flux[d][r][c] = q < 0.4f ? 0.0f : (q < 0.5f ? 1e-30f * q : (q < 0.55f ? -q : q * 3.0f));
                }
                out_sum[r][c] = u(gen);
                for (int k = 1; k <= t; ++k) storage[k][r][c] = 5.0f * u(gen);
            }
    }
    // Rows 0 and nrows + 1 give null, which is how the kernel learns that there is no row above or
    // below.
    const float* Row(const std::vector<std::vector<float>>& g, int r) const {
        return r >= 1 && r <= nrows ? g[r].data() : nullptr;
    }
};

// Comparing bits also tells -0 from +0, which == on floats would take as equal.
std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(SurfaceInflowRow, EqualsTheCellByCellSumToTheBit) {
    struct grid_case {
        int rows, cols, tracers, first, last;
    };
    // The single row has neither a row above nor one below, the single column no side neighbours,
    // and 5..33 of 40 columns leaves cells on both sides of the range. Tracers may number 3 at
    // most, the room want_mass has.
    for (const grid_case& g : {grid_case{7, 37, 2, 1, 37}, grid_case{5, 3, 1, 1, 3}, grid_case{4, 2, 0, 1, 2},
                               grid_case{1, 9, 1, 1, 9}, grid_case{6, 40, 3, 5, 33}, grid_case{3, 1, 1, 1, 1}}) {
        const random_grid grid(g.rows, g.cols, g.tracers, 17u + static_cast<unsigned>(g.cols));
        const float dt = 37.5f;
        for (int r = 1; r <= g.rows; ++r) {
            // The -1 marks entries that the kernel has not written.
            std::vector<float> in(g.cols + 1, -1.0f), out(g.cols + 1, -1.0f);
            std::vector<std::vector<float>> mass(g.tracers + 1, std::vector<float>(g.cols + 1, -1.0f));
            fq::surface_inflow_row x;
            x.first = g.first;
            x.last = g.last;
            x.ncols = g.cols;
            x.tracers = g.tracers;
            x.dt = dt;
            for (int i = 0; i < 3; ++i) {
                // Index 0 is the row above, 1 the row itself and 2 the row below.
                x.zone[i] = grid.Row(grid.zone, r - 1 + i);
                for (int d = 1; d <= 8; ++d) x.flux[d][i] = grid.Row(grid.flux[d], r - 1 + i);
                for (int t = 1; t <= g.tracers; ++t) x.storage[t][i] = grid.Row(grid.storage[t], r - 1 + i);
            }
            x.out_sum = grid.out_sum[r].data();
            x.in = in.data();
            x.out = out.data();
            for (int t = 1; t <= g.tracers; ++t) x.mass[t] = mass[t].data();
            fq::SurfaceInflowRow(x);
            for (int c = g.first; c <= g.last; ++c) {
                // The sum as a cell takes it, neighbour by neighbour.
                float want_in = 0.0f, want_mass[4] = {};
                // Directions must be added in the order 1 to 8, as another order can round
                // differently. A nodata cell is not skipped: it takes the flux of its nodata
                // neighbours, since their zones are equal.
                for (int d = 1; d <= 8; ++d) {
                    const int rr = r + fq::kDirRow[d], cc = c + fq::kDirCol[d];
                    if (rr < 1 || rr > g.rows || cc < 1 || cc > g.cols || grid.zone[rr][cc] != grid.zone[r][c])
                        continue;
                    // The neighbour's flux toward this cell is wanted: from the NE neighbour (d =
                    // 2) that is its flux to SW, level 6.
                    const float q = grid.flux[fq::Opposite(d)][rr][cc];
                    want_in += q;
                    for (int t = 1; t <= g.tracers; ++t) want_mass[t] += q * grid.storage[t][rr][cc];
                }
                EXPECT_EQ(Bits(in[c]), Bits(want_in * dt)) << g.cols << " " << r << " " << c;
                EXPECT_EQ(Bits(out[c]), Bits(grid.out_sum[r][c] * dt)) << g.cols << " " << r << " " << c;
                // The factor dt * 1000 is formed first and applied once to the finished sum;
                // scaling each term could change the last bits.
                for (int t = 1; t <= g.tracers; ++t)
                    EXPECT_EQ(Bits(mass[t][c]), Bits(want_mass[t] * (dt * 1000.0f))) << g.cols << " " << r << " " << c;
            }
            // Nothing outside first..last is written.
            for (int c = 1; c < g.first; ++c) EXPECT_EQ(in[c], -1.0f);
            for (int c = g.last + 1; c <= g.cols; ++c) EXPECT_EQ(in[c], -1.0f);
        }
    }
}

}  // namespace
