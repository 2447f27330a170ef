#pragma once
// The head solution of one aquifer layer: the implicit, time-weighted
// balance of a cell with its four neighbours, the over-relaxed update, and
// the Gauss-Seidel sweep over the layer in place, row after row, either on
// one thread or pipelined over the rows on several. Both orders update
// every cell from the same values and give the same heads.
#include <atomic>
#include <memory>
#include <vector>

#include "lateral/gw_grids.h"

namespace fq {

// One cell's balance: storage change = exchange with the neighbours +
// sources, with the new heads weighted by alpha.
struct gw_cell_balance {
    double h_old = 0.0;
    double storage = 0.0;  // storage coefficient [-]
    double source = 0.0;   // leakage in, minus leakage out, plus a fixed flux [m/s]
    double area = 0.0;     // dx * dy [m2]
    double dt_s = 0.0;     // [s]
    double alpha = 1.0;
    double cn = 0.0, ce = 0.0, cs = 0.0, cw = 0.0;  // conductances [m2/s]
    double hn = 0.0, he = 0.0, hs = 0.0, hw = 0.0;  // time-weighted neighbour heads [m]
};

// The Gauss-Seidel head of the cell; h0 when the balance has nothing to
// weigh (no storage and no conducting neighbour). The sweeps below solve
// this balance split in two, what stays fixed over a step's sweeps (the
// plan) and the new neighbour heads, summed in another order than here,
// so the heads agree to the rounding of a float, not bit for bit; a test
// holds the two to each other cell by cell.
double GaussSeidelHead(const gw_cell_balance& b, double h0);

// The over-relaxed head and the factor used. sor above 0 is the fixed
// factor; 0 or below the adaptive one from the change of the last sweep
// (h0 - h_prev): 1 when there was none, else (h_gs - h0) / (h0 - h_prev) + 1
// within (0, 2], 1 when that is not above 0.
struct gw_relaxed {
    double head = 0.0;
    double factor = 1.0;
};
gw_relaxed RelaxHead(double h0, double h_gs, double h_prev, double sor);

// What a sweep over layer l reads and writes.
struct gw_sweep_input {
    const gw_geometry* geometry = nullptr;
    gw_layer* layer = nullptr;
    const gw_layer* first = nullptr;     // layer 1: its storage serves unconfined cells
    float** leak_above = nullptr;        // leakage to the layer above (l - 1), null in layer 1
    double alpha = 1.0;
    double sor = 1.0;
    double dt_s = 0.0;
};

// The sums of a sweep, or of one row of it: a sweep's are its rows',
// added in row order.
struct gw_sweep_result {
    double max_change = 0.0;  // [m]; confined cells count a fiftieth
    double factor_sum = 0.0;  // adaptive factors only
    double factor_count = 0.0;
};

// Scratch of the sweeps, sized once for the grid, with the plan of the
// layer being solved: what of each cell's balance stays fixed during the
// step's sweeps (its old heads, storage, sources and conductances), so that
// a sweep reads little more than the heads.
class gw_sweep_rows {
public:
    enum cell_kind : unsigned char { outside, fixed, unconfined, confined, keep };

    void Prepare(int nrows, int ncols);
    // Row sums in two sets, so that the sweeps of one parallel region can
    // alternate: one sweep writes a set while the team still reads the
    // other to decide whether to go on.
    gw_sweep_result& Row(int r, int set = 0) { return rows_[static_cast<std::size_t>(set * (nrows_ + 1) + r)]; }
    // The rows' sums of a set, added in row order.
    gw_sweep_result Sum(int set = 0) const;
    // Blocks row r has finished, counted on over the sweeps of a region.
    std::atomic<long long>& Progress(int r) { return progress_[static_cast<std::size_t>(r)].done; }
    int Rows() const { return nrows_; }

    // The plan of row r for the sweeps of in.layer.
    void PlanRow(const gw_sweep_input& in, int r);
    const double* Constant(int r) const { return constant_.data() + At(r); }
    const double* Denominator(int r) const { return denominator_.data() + At(r); }
    const unsigned char* Kind(int r) const { return kind_.data() + At(r); }

private:
    std::size_t At(int r) const { return static_cast<std::size_t>(r) * stride_; }
    int nrows_ = 0;
    std::size_t stride_ = 0;
    std::vector<gw_sweep_result> rows_;
    // Per cell: the numerator without the new neighbour heads, the
    // denominator and the kind.
    std::vector<double> constant_, denominator_;
    std::vector<unsigned char> kind_;
    // Blocks done per row, one cache line each: the thread of a row writes
    // it while the thread of the next row polls it.
    struct alignas(64) row_progress {
        std::atomic<long long> done{0};
    };
    std::unique_ptr<row_progress[]> progress_;
};

// Columns c0..c1 of row r, in order, by the plan in rows.
void RelaxCells(const gw_sweep_input& in, const gw_sweep_rows& rows, int r, int c0, int c1, gw_sweep_result& result);

// One sweep in the serial order.
gw_sweep_result SweepSerial(const gw_sweep_input& in, gw_sweep_rows& rows);

// One sweep with the rows dealt out to the threads in turn: a row works
// through its columns in blocks, each after the row above has finished that
// block, so every cell sees the new heads north and west of it and the old
// ones south and east, as in the serial order.
gw_sweep_result SweepPipelined(const gw_sweep_input& in, gw_sweep_rows& rows);

// When the sweeps of a layer stop, and whether its plan is still to make.
struct gw_solve_limits {
    int maxiter = 1;
    double maxerror = 0.0;  // go on while a sweep changes a head by more
    bool plan = false;
};

// What the sweeps of a layer left: the last sweep's sums, the sweeps run
// and the seconds they took (without the plan).
struct gw_solve_result {
    gw_sweep_result last;
    int sweeps = 0;
    double seconds = 0.0;
};

// The plan and the sweeps of a layer in the serial order.
gw_solve_result SolveSerial(const gw_sweep_input& in, gw_sweep_rows& rows, const gw_solve_limits& limits);

// The plan and the sweeps of a layer in the pipelined order, all in one
// parallel region: the team waits at a barrier only between sweeps, where
// every thread reads the same sums and so makes the same choice to stop.
// The heads are those of SweepSerial run as often.
gw_solve_result SolvePipelined(const gw_sweep_input& in, gw_sweep_rows& rows, const gw_solve_limits& limits);

}  // namespace fq
