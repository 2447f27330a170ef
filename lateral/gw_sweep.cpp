#include "lateral/gw_sweep.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "framework/grid_domain.h"
#include "framework/parallel_errors.h"

namespace fq {

namespace {

// A row hands its columns to the row below in blocks: a row can run at
// most one block ahead of the next, so the rows in flight, and with them
// the threads at work, are at most the blocks of a row. Blocks of at least
// kMinBlockColumns pay for the hand-over; kBlocksPerThread blocks per
// thread leave slack for a thread that falls behind.
constexpr int kMinBlockColumns = 32;
constexpr int kBlocksPerThread = 3;

// Waits until the row above has finished block k. A block takes a few
// microseconds: spin that long, then give the core up by yielding, which
// costs nothing on an idle machine and lets the thread waited for run on a
// busy one. Only a long wait sleeps: a sleep lasts far longer than a block
// (the timer's slack), and a sleeping thread held up every row below it.
void WaitFor(const std::atomic<long long>& above, long long k) {
    constexpr int kSpins = 2048;
    constexpr int kYields = 1 << 16;
    for (int tries = 0; above.load(std::memory_order_acquire) <= k; ++tries) {
        if (tries < kSpins) continue;
        if (tries < kSpins + kYields) std::this_thread::yield();
        else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

int BlockColumns(int ncols, int threads) {
    return std::max(kMinBlockColumns, ncols / std::max(1, kBlocksPerThread * threads));
}

// A cell at or above its layer top is confined: its head reacts to little
// water, so its change weighs less in the convergence test.
constexpr double kConfinedWeight = 50.0;

}  // namespace

double GaussSeidelHead(const gw_cell_balance& b, double h0) {
    const double c = b.cn + b.ce + b.cs + b.cw;
    const double denominator = b.alpha * c + b.storage * b.area / b.dt_s;
    if (denominator == 0.0 || !std::isfinite(denominator)) return h0;
    const double q = b.storage / b.dt_s * b.h_old + b.source;
    return (q * b.area + b.cn * b.hn + b.ce * b.he + b.cs * b.hs + b.cw * b.hw - (1.0 - b.alpha) * b.h_old * c) /
           denominator;
}

gw_relaxed RelaxHead(double h0, double h_gs, double h_prev, double sor) {
    if (sor > 0.0) return {sor == 1.0 ? h_gs : h0 + sor * (h_gs - h0), sor};
    double w = 1.0;
    if (h0 != h_prev) {
        const double r = (h_gs - h0) / (h0 - h_prev) + 1.0;
        w = r <= 0.0 ? 1.0 : std::min(2.0, r);
    }
    return {h0 + w * (h_gs - h0), w};
}

void gw_sweep_rows::PlanRow(const gw_sweep_input& in, int r) {
    const gw_geometry& g = *in.geometry;
    const gw_layer& L = *in.layer;
    const float nodata = g.nodata;
    const double a = in.alpha;
    const double b = 1.0 - a;
    const bool north = r > 1;
    const bool south = r < g.nrows;
    const float* h_old = L.head_old[r];
    const float* hn_old = north ? L.head_old[r - 1] : nullptr;
    const float* hs_old = south ? L.head_old[r + 1] : nullptr;
    const float* ref = g.reference[r];
    const float* tx = L.tx[r];
    const float* ty = L.ty[r];
    const float* ty_n = north ? L.ty[r - 1] : nullptr;
    const float* fixed_head = L.fixed_head[r];
    const float* fixed_flux = L.fixed_flux[r];
    const float* top = L.upper_limit[r];
    const float* s_own = L.storage[r];
    const float* s_first = in.first->storage[r];
    const float* leak = L.leakage[r];
    const float* leak_above = in.leak_above != nullptr ? in.leak_above[r] : nullptr;
    double* k = constant_.data() + At(r);
    double* d = denominator_.data() + At(r);
    unsigned char* kind = kind_.data() + At(r);
    for (int c = 1; c <= g.ncols; ++c) {
        k[c] = d[c] = 0.0;
        if (!fq::InDomain(ref, c, nodata)) {
            kind[c] = outside;
            continue;
        }
        if (fixed_head[c] != nodata) {
            kind[c] = fixed;
            continue;
        }
        const double ho = h_old[c];
        const double dx = g.Dx(r, c);
        const double dy = g.Dy(r, c);
        const bool is_confined = ho >= top[c];
        gw_cell_balance cell;
        cell.h_old = ho;
        cell.storage = is_confined ? s_own[c] : s_first[c];
        double source = leak[c];
        if (leak_above != nullptr) source -= leak_above[c];
        if (fixed_flux[c] > nodata) source += fixed_flux[c];
        cell.source = source;
        cell.area = dx * dy;
        cell.dt_s = in.dt_s;
        cell.alpha = a;
        // A neighbour outside the domain or beyond the edge has no
        // transmissivity towards the cell.
        cell.cn = north ? dx / dy * ty_n[c] : 0.0;
        cell.cs = dx / dy * ty[c];
        cell.ce = dy / dx * tx[c];
        cell.cw = c > 1 ? dy / dx * tx[c - 1] : 0.0;
        const double sum = cell.cn + cell.ce + cell.cs + cell.cw;
        const double denominator = cell.alpha * sum + cell.storage * cell.area / cell.dt_s;
        if (denominator == 0.0 || !std::isfinite(denominator)) {
            kind[c] = keep;
            continue;
        }
        kind[c] = is_confined ? confined : unconfined;
        d[c] = denominator;
        const double q = cell.storage / cell.dt_s * cell.h_old + cell.source;
        // The old heads' share of the time-weighted neighbour heads; none
        // with alpha 1, so that the sum below is the cell balance's own.
        double old_share = 0.0;
        if (b != 0.0) {
            if (cell.cn != 0.0) old_share += cell.cn * hn_old[c];
            if (cell.ce != 0.0 && c < g.ncols) old_share += cell.ce * h_old[c + 1];
            if (cell.cs != 0.0 && south) old_share += cell.cs * hs_old[c];
            if (cell.cw != 0.0) old_share += cell.cw * h_old[c - 1];
            k[c] = q * cell.area + b * old_share - b * ho * sum;
        } else {
            k[c] = q * cell.area;
        }
    }
}

void RelaxCells(const gw_sweep_input& in, const gw_sweep_rows& plan, int r, int c0, int c1, gw_sweep_result& result) {
    const gw_geometry& g = *in.geometry;
    gw_layer& L = *in.layer;
    const double a = in.alpha;
    const bool north = r > 1;
    const bool south = r < g.nrows;
    float* h = L.head[r];
    float* h_prev = L.head_prev[r];
    const float* hn = north ? L.head[r - 1] : nullptr;
    const float* hs = south ? L.head[r + 1] : nullptr;
    const float* tx = L.tx[r];
    const float* ty = L.ty[r];
    const float* ty_n = north ? L.ty[r - 1] : nullptr;
    const float* fixed_head = L.fixed_head[r];
    const double* constant = plan.Constant(r);
    const double* denominator = plan.Denominator(r);
    const unsigned char* kind = plan.Kind(r);
    const bool adaptive = in.sor <= 0.0;
    // Summed in registers: the heads written below could alias result.
    gw_sweep_result sum = result;
    for (int c = c0; c <= c1; ++c) {
        const unsigned char k = kind[c];
        if (k == gw_sweep_rows::outside) continue;
        if (k == gw_sweep_rows::fixed) {
            h[c] = fixed_head[c];
            continue;
        }
        const double h0 = h[c];
        double h_gs = h0;
        if (k != gw_sweep_rows::keep) {
            const double dx = g.Dx(r, c);
            const double dy = g.Dy(r, c);
            double n = constant[c];
            if (north) n += dx / dy * ty_n[c] * (a * hn[c]);
            if (c < g.ncols) n += dy / dx * tx[c] * (a * h[c + 1]);
            if (south) n += dx / dy * ty[c] * (a * hs[c]);
            if (c > 1) n += dy / dx * tx[c - 1] * (a * h[c - 1]);
            h_gs = n / denominator[c];
        }
        double d = std::fabs(h_gs - h0);
        if (k == gw_sweep_rows::confined) d /= kConfinedWeight;
        sum.max_change = std::max(sum.max_change, d);
        const gw_relaxed next = RelaxHead(h0, h_gs, h_prev[c], in.sor);
        if (adaptive) {
            h_prev[c] = static_cast<float>(h0);
            sum.factor_sum += next.factor;
            sum.factor_count += 1.0;
        }
        h[c] = static_cast<float>(next.head);
    }
    result = sum;
}

gw_sweep_result gw_sweep_rows::Sum(int set) const {
    gw_sweep_result s;
    const gw_sweep_result* row = rows_.data() + static_cast<std::size_t>(set * (nrows_ + 1));
    for (int r = 1; r <= nrows_; ++r) {
        s.max_change = std::max(s.max_change, row[r].max_change);
        s.factor_sum += row[r].factor_sum;
        s.factor_count += row[r].factor_count;
    }
    return s;
}

void gw_sweep_rows::Prepare(int nrows, int ncols) {
    nrows_ = std::max(nrows, 0);
    stride_ = static_cast<std::size_t>(std::max(ncols, 0)) + 2;
    const std::size_t cells = stride_ * (static_cast<std::size_t>(nrows_) + 2);
    constant_.assign(cells, 0.0);
    denominator_.assign(cells, 0.0);
    kind_.assign(cells, outside);
    rows_.assign(2 * (static_cast<std::size_t>(nrows_) + 1), gw_sweep_result{});
    progress_ = std::make_unique<row_progress[]>(static_cast<std::size_t>(nrows_) + 1);
}

gw_sweep_result SweepSerial(const gw_sweep_input& in, gw_sweep_rows& rows) {
    const gw_geometry& g = *in.geometry;
    for (int r = 1; r <= g.nrows; ++r) {
        gw_sweep_result& row = rows.Row(r);
        row = gw_sweep_result{};
        int first = 0, last = 0;
        if (g.Columns(r, first, last)) RelaxCells(in, rows, r, first, last, row);
    }
    return rows.Sum();
}

gw_solve_result SolveSerial(const gw_sweep_input& in, gw_sweep_rows& rows, const gw_solve_limits& limits) {
    if (limits.plan)
        for (int r = 1; r <= in.geometry->nrows; ++r) rows.PlanRow(in, r);
    gw_solve_result result;
    const double start = omp_get_wtime();
    do {
        ++result.sweeps;
        result.last = SweepSerial(in, rows);
    } while (result.sweeps < limits.maxiter && result.last.max_change > limits.maxerror);
    result.seconds = omp_get_wtime() - start;
    return result;
}

gw_sweep_result SweepPipelined(const gw_sweep_input& in, gw_sweep_rows& rows) {
    return SolvePipelined(in, rows, gw_solve_limits{}).last;
}

gw_solve_result SolvePipelined(const gw_sweep_input& in, gw_sweep_rows& rows, const gw_solve_limits& limits) {
    const gw_geometry& g = *in.geometry;
    const int wanted = std::min(ThreadsForCells(static_cast<long>(g.nrows) * g.ncols), g.nrows);
    if (wanted <= 1) return SolveSerial(in, rows, limits);
    // The blocks count on over the sweeps, so that no sweep has to set
    // them back while the team is at work; the row above the first is
    // always done.
    for (int r = 1; r <= g.nrows; ++r) rows.Progress(r).store(0, std::memory_order_relaxed);
    rows.Progress(0).store(std::numeric_limits<long long>::max(), std::memory_order_relaxed);
    parallel_errors errors;
    gw_solve_result result;
    int last_set = 0;
    const double region_start = omp_get_wtime();
#pragma omp parallel num_threads(TeamForWorkers(wanted))
    {
        if (limits.plan) {
#pragma omp for schedule(static)
            for (int r = 1; r <= g.nrows; ++r) errors.Capture([&] { rows.PlanRow(in, r); });
        }
        // Sized by the workers of the team the runtime gave (the whole team
        // joins, see TeamForWorkers); every thread gets the same. Rows go
        // to the workers in turn; a worker takes its rows top-down, so the
        // row it waits for is always one that another worker reaches first.
        const int team = std::min(omp_get_num_threads(), wanted);
        const int own = omp_get_thread_num();
        const int width = BlockColumns(g.ncols, team);
        const int blocks = (g.ncols + width - 1) / width;
        const double start = omp_get_wtime();
        for (int sweep = 0;; ++sweep) {
            const int set = sweep & 1;
            const long long done_before = static_cast<long long>(sweep) * blocks;
            for (int r = 1 + own; own < team && r <= g.nrows; r += team) {
                // Summed here and stored once: neighbouring rows' sums
                // share cache lines with other threads.
                gw_sweep_result row;
                int first = 0, last = -1;
                const bool any = g.Columns(r, first, last);
                std::atomic<long long>& above = rows.Progress(r - 1);
                std::atomic<long long>& mine = rows.Progress(r);
                for (int k = 0; k < blocks; ++k) {
                    const int c0 = std::max(first, k * width + 1);
                    const int c1 = std::min(last, (k + 1) * width);
                    if (any && c0 <= c1) {
                        WaitFor(above, done_before + k);
                        errors.Capture([&] { RelaxCells(in, rows, r, c0, c1, row); });
                    }
                    mine.store(done_before + k + 1, std::memory_order_release);
                }
                rows.Row(r, set) = row;
            }
            // Every row of this sweep is done before the next reads the
            // heads south of it or writes those north of it.
#pragma omp barrier
            const double change = rows.Sum(set).max_change;
            if (sweep + 1 >= limits.maxiter || !(change > limits.maxerror) || errors.Failed()) {
#pragma omp master
                {
                    result.sweeps = sweep + 1;
                    result.seconds = omp_get_wtime() - start;
                    last_set = set;
                }
                break;
            }
        }
    }
    if (!omp_in_parallel()) NoteParallelLoop(omp_get_wtime() - region_start);
    errors.Rethrow();
    result.last = rows.Sum(last_set);
    return result;
}

}  // namespace fq
