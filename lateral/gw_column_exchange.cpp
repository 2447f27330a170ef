/*
 * Turns the solved heads of aquifer layer 1 into the rate each cell asks of its soil column, after
 * cutting lateral flows that would draw more than the column holds above field capacity. Prepare
 * sizes the shared per-cell arrays and comes first. In a step, CarryShortfallRow compares the last
 * asked rates with what was given and LowerStartHeadsRow takes the difference off the start heads.
 * Once the heads are solved, Exchange computes the face flows, alternates ScaleRow and CutRow
 * until nothing is left to cut or the passes run out, and keeps the asked rates for the next step.
 */
#include "lateral/gw_column_exchange.h"

#include <algorithm>
#include <atomic>

#include "control/soil_class.h"
#include "framework/parallel_errors.h"

namespace fq {

namespace {

// The suction [m] down to which a column gives baseflow.
constexpr double kFieldCapacitySuction = 3.45;
// A loss above the column's water by less than this [m] is rounding.
constexpr double kCutTolerance = 1e-9;
// Each pass carries a cut one cell further downstream; a longer chain
// leaves the rest to the drawdown of layer 1.
constexpr int kMaxCutPasses = 200;

}  // namespace

void gw_soil_columns::Build(const soil_class* table, float*** theta_stack, float** level_grid, float** type_grid,
                            int levels) {
    // Present() tests this pointer, so it stays null until the tables below are complete; with a
    // missing grid the exchange runs without cuts.
    theta = nullptr;
    if (table == nullptr || theta_stack == nullptr || level_grid == nullptr || type_grid == nullptr) return;
    // Entry 0 holds the number of soil types; the types themselves are 1..count, and index 0 of
    // both tables stays empty.
    const int count = table[0].code;
    dz.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, {});
    theta_fc = dz;
    for (int t = 1; t <= count; ++t) {
        const soil_class& s = table[t];
        const int n = std::min(levels, static_cast<int>(s.thickness.size()) - 1);
        for (int k = 0; k <= n; ++k) {
            dz[t].push_back(k == 0 ? 0.0 : s.thickness[static_cast<std::size_t>(k)]);
            theta_fc[t].push_back(k == 0 ? 0.0 : s.ThetaFromSuction(k, kFieldCapacitySuction));
        }
    }
    theta = theta_stack;
    level = level_grid;
    types = type_grid;
    layers = levels;
}

// A layer drier than field capacity counts as 0 and does not offset wetter ones. With 0.35 against
// a field capacity of 0.30, a layer of 0.1 m adds 0.005 m. A groundwater layer below the last one
// gives 0, which is a real limit, unlike the -1 of an unknown soil type.
double gw_soil_columns::Capacity(int r, int c) const {
    const int t = static_cast<int>(types[r][c]);
    if (t < 1 || t >= static_cast<int>(dz.size())) return -1.0;
    const std::vector<double>& d = dz[static_cast<std::size_t>(t)];
    const std::vector<double>& fc = theta_fc[static_cast<std::size_t>(t)];
    const int n = static_cast<int>(d.size()) - 1;
    const float* th = theta[r][c];
    double water = 0.0;
    for (int k = std::max(1, static_cast<int>(level[r][c])); k <= n; ++k)
        water += std::max(0.0, static_cast<double>(th[k]) - fc[static_cast<std::size_t>(k)]) * d[static_cast<std::size_t>(k)];
    return water;
}

void gw_column_exchange::Prepare(const gw_geometry& g) {
    // A margin of one cell on each side lets the kernels read i - 1, i + 1 and a row up or down
    // without edge tests. Its flows stay 0 and its factors and scales 1, as the loops write only
    // rows 1..nrows and columns 1..ncols.
    stride_ = static_cast<std::size_t>(g.ncols) + 2;
    const std::size_t size = stride_ * (static_cast<std::size_t>(g.nrows) + 2);
    asked_.assign(size, 0.0f);
    carried_.assign(size, 0.0);
    boundary_.assign(size, 0.0);
    flow_x_.assign(size, 0.0);
    flow_y_.assign(size, 0.0);
    factor_x_.assign(size, 1.0);
    factor_y_.assign(size, 1.0);
    scale_.assign(size, 1.0);
    asked_valid_ = false;
}

void gw_column_exchange::RestoreAsked(const gw_geometry& g, float** asked) {
    for (int r = 1; r <= g.nrows; ++r)
        for (int c = 1; c <= g.ncols; ++c) asked_[At(r, c)] = g.Inside(r, c) ? asked[r][c] : 0.0f;
    asked_valid_ = true;
}

void gw_column_exchange::CarryShortfallRow(const gw_geometry& g, float** given_mm, double dt_s, int r) {
    for (int c = 1; c <= g.ncols; ++c) {
        double& d = carried_[At(r, c)];
        if (!asked_valid_ || !g.Inside(r, c)) {
            d = 0.0;
            continue;
        }
        // In mm as the soil model sums it, so that a column that gave all
        // leaves nothing behind.
        const float asked_mm = static_cast<float>(static_cast<double>(asked_[At(r, c)]) * (dt_s * 1000.0));
        // Asked 1e-7 m/s over 3600 s is 0.36 mm; if the column gave 0.30 mm, 0.00006 m is carried.
        // The value is negative when more was given than asked.
        d = (static_cast<double>(asked_mm) - given_mm[r][c]) / 1000.0;
    }
}

void gw_column_exchange::LowerStartHeadsRow(const gw_geometry& g, gw_layer& first, int r) {
    for (int c = 1; c <= g.ncols; ++c) {
        const double d = carried_[At(r, c)];
        const double s = first.storage[r][c];
        if (d == 0.0 || !(s > 0.0) || !g.Inside(r, c)) continue;
        const float h = static_cast<float>(static_cast<double>(first.head[r][c]) - d / s);
        first.head[r][c] = first.head_old[r][c] = first.head_prev[r][c] = h;
    }
}

// Each cell handles only its east and south face, so a face is computed once and a row writes only
// its own entries. The heads are weighted in time, alpha for the new and 1 - alpha for the old.
// With square cells, 0.01 m2/s, 0.5 m of difference and 3600 s, 18 m3 cross the face.
void gw_column_exchange::FaceFlowsRow(const gw_geometry& g, const gw_layer& L, double alpha, double dt_s, int r) {
    const double b = 1.0 - alpha;
    const float* h = L.head[r];
    const float* h_old = L.head_old[r];
    const float* tx = L.tx[r];
    const float* ty = L.ty[r];
    const bool south = r < g.nrows;
    for (int c = 1; c <= g.ncols; ++c) {
        const std::size_t i = At(r, c);
        double fx = 0.0, fy = 0.0;
        if (g.Inside(r, c)) {
            const double dx = g.Dx(r, c), dy = g.Dy(r, c);
            const double here = b * h_old[c] + alpha * static_cast<double>(h[c]);
            if (c < g.ncols && g.Inside(r, c + 1))
                fx = dy / dx * tx[c] * (here - (b * h_old[c + 1] + alpha * static_cast<double>(h[c + 1]))) * dt_s;
            if (south && g.Inside(r + 1, c))
                fy = dx / dy * ty[c] *
                     (here - (b * L.head_old[r + 1][c] + alpha * static_cast<double>(L.head[r + 1][c]))) * dt_s;
        }
        flow_x_[i] = fx;
        flow_y_[i] = fy;
        factor_x_[i] = factor_y_[i] = 1.0;
    }
}

double gw_column_exchange::Need(const gw_geometry& g, const gw_layer& L, int r, int c) const {
    const std::size_t i = At(r, c);
    const double area = g.Dx(r, c) * g.Dy(r, c);
    double need = (static_cast<double>(L.head_old[r][c]) - L.head[r][c]) * L.storage[r][c] * area + carried_[i] * area;
    // What the cut faces no longer carry out of the cell (or into it).
    need -= flow_x_[i] * (1.0 - factor_x_[i]) + flow_y_[i] * (1.0 - factor_y_[i]);
    need += flow_x_[i - 1] * (1.0 - factor_x_[i - 1]) + flow_y_[i - stride_] * (1.0 - factor_y_[i - stride_]);
    return need;
}

bool gw_column_exchange::ScaleRow(const gw_geometry& g, const gw_layer& L, const gw_soil_columns& soil, int r) {
    bool cut = false;
    for (int c = 1; c <= g.ncols; ++c) {
        const std::size_t i = At(r, c);
        // Reset before the skips below, or a cell that needs no cut would apply its scale of the
        // previous pass again.
        scale_[i] = 1.0;
        if (!g.Inside(r, c) || L.fixed_head[r][c] != g.nodata) continue;
        const double capacity = soil.Capacity(r, c);
        if (capacity < 0.0) continue;
        const double area = g.Dx(r, c) * g.Dy(r, c);
        const double excess = Need(g, L, r, c) - capacity * area;
        if (!(excess > kCutTolerance * area)) continue;
        double out = 0.0;
        for (const double f : {flow_x_[i] * factor_x_[i], flow_y_[i] * factor_y_[i], -flow_x_[i - 1] * factor_x_[i - 1],
                               -flow_y_[i - stride_] * factor_y_[i - stride_]})
            if (f > 0.0) out += f;
        if (!(out > 0.0)) continue;
        // With a need of 10 m3, a capacity of 4 and outflows of 12, the excess of 6 gives a scale
        // of 0.5. An excess larger than the outflows stops them fully, and the rest is still asked
        // of the column.
        scale_[i] = std::max(0.0, 1.0 - excess / out);
        cut = true;
    }
    return cut;
}

// The factors multiply over the passes, so they can only shrink. The row below's scales are read
// here, so every ScaleRow of the pass has to be finished first.
void gw_column_exchange::CutRow(const gw_geometry& g, int r) {
    for (int c = 1; c <= g.ncols; ++c) {
        const std::size_t i = At(r, c);
        // A face is cut by the cell its flow leaves.
        factor_x_[i] *= flow_x_[i] > 0.0 ? scale_[i] : scale_[i + 1];
        factor_y_[i] *= flow_y_[i] > 0.0 ? scale_[i] : scale_[i + stride_];
    }
}

void gw_column_exchange::Exchange(const gw_geometry& g, const gw_layer& L, const gw_soil_columns& soil,
                                  double alpha, double dt_s, float** baseflow) {
    const long cols = g.ncols;
    ParallelFor(1, g.nrows, cols, [&](long r) { FaceFlowsRow(g, L, alpha, dt_s, static_cast<int>(r)); });
    cut_passes_ = 0;
    while (soil.Present() && cut_passes_ < kMaxCutPasses) {
        std::atomic<bool> any{false};
        ParallelFor(1, g.nrows, cols, [&](long r) {
            if (ScaleRow(g, L, soil, static_cast<int>(r))) any.store(true, std::memory_order_relaxed);
        });
        // Cutting an outflow takes gain from the neighbour, which may then exceed its own limit,
        // so the test is repeated after each cut.
        if (!any.load()) break;
        ++cut_passes_;
        ParallelFor(1, g.nrows, cols, [&](long r) { CutRow(g, static_cast<int>(r)); });
    }
    ParallelFor(1, g.nrows, cols, [&](long row) {
        const int r = static_cast<int>(row);
        for (int c = 1; c <= g.ncols; ++c) {
            if (!g.Inside(r, c)) continue;
            const double area = g.Dx(r, c) * g.Dy(r, c);
            const std::size_t i = At(r, c);
            const bool fixed = L.fixed_head[r][c] != g.nodata;
            // A fixed head is the boundary: the flows cut on its faces
            // leave or enter there, not through its column.
            const double need = fixed
                                    ? ((static_cast<double>(L.head_old[r][c]) - L.head[r][c]) * L.storage[r][c] +
                                       carried_[i]) * area
                                    : Need(g, L, r, c);
            // What its column gives leaves there too: no other cell takes it.
            boundary_[i] = fixed ? need + flow_x_[i - 1] * factor_x_[i - 1] - flow_x_[i] * factor_x_[i] +
                                       flow_y_[i - stride_] * factor_y_[i - stride_] - flow_y_[i] * factor_y_[i]
                                 : 0.0;
            const float q = static_cast<float>(need / (area * dt_s));
            baseflow[r][c] = q;
            // Stored as the same float that is handed out, so the next shortfall is taken against
            // exactly what was asked.
            asked_[i] = q;
        }
    });
    asked_valid_ = true;
}

}  // namespace fq
