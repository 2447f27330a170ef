// The sweep that runs (the plan of a row and its relaxed cells) against
// the documented kernel: every cell of a random layer takes the head
// GaussSeidelHead and RelaxHead give its balance, so that a change to the
// balance in one of them without the other fails here.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "lateral/gw_sweep.h"

namespace {

constexpr float kNodata = -9999.0f;

// A grid of rows and columns 0..n + 1, as the model's grids are.
struct test_grid {
    std::vector<float> values;
    std::vector<float*> rows;
    test_grid(int nrows, int ncols, float fill) {
        const auto stride = static_cast<std::size_t>(ncols) + 2;
        values.assign(stride * (static_cast<std::size_t>(nrows) + 2), fill);
        for (int r = 0; r <= nrows + 1; ++r) rows.push_back(values.data() + static_cast<std::size_t>(r) * stride);
    }
    float** get() { return rows.data(); }
};

// A layer of random cells: holes, fixed heads, fixed fluxes, confined and
// unconfined cells, faces that do not conduct, cells of varying size, and
// isolated cells without storage that the sweep must leave alone.
struct random_layer {
    int nrows, ncols;
    test_grid zone, cell_x, cell_y, fixed_head, fixed_flux, head, head_old, head_prev, tx, ty, storage,
        first_storage, leakage, leak_above, top;
    fq::gw_geometry geometry;
    fq::gw_layer layer, first;

    random_layer(int rows, int cols, unsigned seed)
        : nrows(rows), ncols(cols), zone(rows, cols, kNodata), cell_x(rows, cols, 0.0f), cell_y(rows, cols, 0.0f),
          fixed_head(rows, cols, kNodata), fixed_flux(rows, cols, kNodata), head(rows, cols, kNodata),
          head_old(rows, cols, kNodata), head_prev(rows, cols, kNodata), tx(rows, cols, 0.0f), ty(rows, cols, 0.0f),
          storage(rows, cols, 0.0f), first_storage(rows, cols, 0.0f), leakage(rows, cols, 0.0f),
          leak_above(rows, cols, 0.0f), top(rows, cols, 0.0f) {
        std::mt19937 gen(seed);
        auto uniform = [&gen](double lo, double hi) {
            return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(gen));
        };
        auto chance = [&gen](double p) { return std::bernoulli_distribution(p)(gen); };
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (chance(0.12)) continue;  // a hole
                zone.rows[r][c] = 1.0f;
                cell_x.rows[r][c] = uniform(20.0, 200.0);
                cell_y.rows[r][c] = uniform(20.0, 200.0);
                if (chance(0.1)) fixed_head.rows[r][c] = uniform(0.0, 20.0);
                if (chance(0.5)) fixed_flux.rows[r][c] = uniform(-2e-6, 2e-6);
                head_old.rows[r][c] = uniform(0.0, 20.0);
                head.rows[r][c] = head_old.rows[r][c] + uniform(-2.0, 2.0);
                head_prev.rows[r][c] = head.rows[r][c] + uniform(-0.5, 0.5);
                top.rows[r][c] = uniform(0.0, 20.0);  // about half the cells confined
                storage.rows[r][c] = chance(0.05) ? 0.0f : uniform(1e-5, 1e-3);
                first_storage.rows[r][c] = chance(0.05) ? 0.0f : uniform(0.01, 0.3);
                leakage.rows[r][c] = uniform(-1e-7, 1e-7);
                leak_above.rows[r][c] = uniform(-1e-7, 1e-7);
            }
        // Faces conduct only between domain cells, as the transmissivities
        // are made, and some not even there (a dry cell).
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (!(zone.rows[r][c] > kNodata)) continue;
                if (c < cols && zone.rows[r][c + 1] > kNodata && !chance(0.1)) tx.rows[r][c] = uniform(1e-5, 1e-2);
                if (r < rows && zone.rows[r + 1][c] > kNodata && !chance(0.1)) ty.rows[r][c] = uniform(1e-5, 1e-2);
            }
        // Cells that weigh nothing: no storage and no conducting face.
        for (int r = 2; r <= rows; r += 6)
            for (int c = 2; c <= cols; c += 7) {
                storage.rows[r][c] = first_storage.rows[r][c] = 0.0f;
                tx.rows[r][c] = tx.rows[r][c - 1] = ty.rows[r][c] = ty.rows[r - 1][c] = 0.0f;
            }
        geometry.nrows = rows;
        geometry.ncols = cols;
        geometry.nodata = kNodata;
        geometry.reference = zone.get();
        geometry.cell_x = cell_x.get();
        geometry.cell_y = cell_y.get();
        layer.fixed_head = fixed_head.get();
        layer.fixed_flux = fixed_flux.get();
        layer.head = head.get();
        layer.head_old = head_old.get();
        layer.head_prev = head_prev.get();
        layer.tx = tx.get();
        layer.ty = ty.get();
        layer.storage = storage.get();
        layer.leakage = leakage.get();
        layer.upper_limit = top.get();
        first.storage = first_storage.get();
    }

    bool Inside(int r, int c) const { return geometry.Inside(r, c); }

    // The balance of cell (r, c) as the model defines it, with the
    // neighbours' new heads taken from after (north, west: already swept)
    // or before (south, east: not yet), weighted with the old ones by alpha.
    fq::gw_cell_balance Balance(int r, int c, double alpha, bool below_first, const std::vector<float>& before,
                                const std::vector<float>& after) const {
        const auto at = [this](int rr, int cc) {
            return static_cast<std::size_t>(rr) * (static_cast<std::size_t>(ncols) + 2) + static_cast<std::size_t>(cc);
        };
        const auto weighted = [&](const std::vector<float>& now, int rr, int cc) {
            if (!Inside(rr, cc)) return 0.0;
            return alpha * now[at(rr, cc)] + (1.0 - alpha) * head_old.rows[rr][cc];
        };
        fq::gw_cell_balance b;
        const double dx = cell_x.rows[r][c], dy = cell_y.rows[r][c];
        b.h_old = head_old.rows[r][c];
        b.storage = b.h_old >= top.rows[r][c] ? storage.rows[r][c] : first_storage.rows[r][c];
        b.source = leakage.rows[r][c];
        if (below_first) b.source -= leak_above.rows[r][c];
        if (fixed_flux.rows[r][c] > kNodata) b.source += fixed_flux.rows[r][c];
        b.area = dx * dy;
        b.dt_s = 3600.0;
        b.alpha = alpha;
        b.cn = r > 1 ? dx / dy * ty.rows[r - 1][c] : 0.0;
        b.cs = dx / dy * ty.rows[r][c];
        b.ce = dy / dx * tx.rows[r][c];
        b.cw = c > 1 ? dy / dx * tx.rows[r][c - 1] : 0.0;
        b.hn = weighted(after, r - 1, c);
        b.hw = weighted(after, r, c - 1);
        b.hs = weighted(before, r + 1, c);
        b.he = weighted(before, r, c + 1);
        return b;
    }
};

TEST(GroundwaterSweep, EveryCellTakesTheHeadOfTheDocumentedKernel) {
    struct sweep_case {
        double alpha, sor;
        bool below_first;  // layer 2: leakage to the layer above
    };
    const sweep_case kCases[] = {{1.0, 1.0, false}, {0.7, 1.0, true}, {0.5, 1.6, false}, {0.8, 0.0, true}};
    int compared = 0, kept = 0;
    for (const sweep_case& sc : kCases) {
        SCOPED_TRACE(testing::Message() << "alpha " << sc.alpha << ", sor " << sc.sor);
        random_layer g(37, 41, static_cast<unsigned>(1000 * sc.alpha + 10 * sc.sor));
        fq::gw_sweep_input in;
        in.geometry = &g.geometry;
        in.layer = &g.layer;
        in.first = &g.first;
        in.leak_above = sc.below_first ? g.leak_above.get() : nullptr;
        in.alpha = sc.alpha;
        in.sor = sc.sor;
        in.dt_s = 3600.0;
        const std::vector<float> before = g.head.values;
        const std::vector<float> prev = g.head_prev.values;
        fq::gw_sweep_rows rows;
        rows.Prepare(g.nrows, g.ncols);
        fq::SolveSerial(in, rows, fq::gw_solve_limits{1, 0.0, true});
        const std::vector<float>& after = g.head.values;
        for (int r = 1; r <= g.nrows; ++r)
            for (int c = 1; c <= g.ncols; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * (static_cast<std::size_t>(g.ncols) + 2) +
                                      static_cast<std::size_t>(c);
                if (!g.Inside(r, c)) {
                    EXPECT_EQ(after[i], before[i]) << r << "," << c;
                    continue;
                }
                if (g.fixed_head.rows[r][c] != kNodata) {
                    EXPECT_EQ(after[i], g.fixed_head.rows[r][c]) << r << "," << c;
                    continue;
                }
                const double h0 = before[i];
                const fq::gw_cell_balance b = g.Balance(r, c, sc.alpha, sc.below_first, before, after);
                const double h_gs = fq::GaussSeidelHead(b, h0);
                if (h_gs == h0) ++kept;
                const double expected = fq::RelaxHead(h0, h_gs, prev[i], sc.sor).head;
                // The two sum the balance in another order: the same head
                // to within the rounding of a float.
                EXPECT_NEAR(after[i], expected, 2.0 * FLT_EPSILON * std::fabs(expected) + 1e-30)
                    << r << "," << c << " from " << h0;
                ++compared;
            }
    }
    EXPECT_GT(compared, 4000);
    EXPECT_GT(kept, 0);  // some cells without storage or conducting faces
}

}  // namespace
