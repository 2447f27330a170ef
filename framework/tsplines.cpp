/*
 * Carries values from the nodes of a mesh of R rows and C columns to the cells of a grid by two
 * passes of one-dimensional cubic splines. The constructor lays a regular raster of spacing delta
 * over the mesh and finds the window of it that the cells use. ColumnSecondDerivatives prepares
 * the splines along the mesh columns; BuildColumns samples them on every raster row, splines along
 * the rows of the window in parallel and ends with InterpolateToGrid, where a cell takes the value
 * of one raster node. Missing values split a spline into separate runs.
 */
#include "framework/tsplines.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "framework/error_codes.h"
#include "framework/parallel_errors.h"
#include "framework/parallel_rows.h"

namespace {

constexpr double kHalfPi = 1.570796326795;
// An end slope above this asks for a natural end, with second derivative 0; RunSecondDerivatives
// passes 1e30 for it.
constexpr double kNaturalSlope = 9.9e29;
// A raster node of the row stage costs about this many cells of cheap work.
constexpr long kNodeWork = 4;

// Where the row stage's rows, in parallel, report; null: the object's stream.
thread_local std::ostream* row_report = nullptr;

// Each thread's work arrays of the row stage and of the second derivatives.
struct row_work {
    std::vector<double> x, y2, u;
    std::vector<float> v;
};
thread_local row_work work;

}  // namespace

// Keeps the pointers to the node, cell and zone grids without copying them, so the grids must
// outlive their use here. The window and the needed nodes are fixed once from the coordinates;
// cells given other coordinates later could fall on nodes that are not computed.
TSplines::TSplines(float** X, float** Y, float** cell_x_in, float** cell_y_in, int R_in, int C_in,
                   const fq::grid_geometry& grid, float x0_in, float y0_in, float H_in, float V_in, float M,
                   float angle_in, float refinement_in, int extension_in, float** zone_grid_in)
    : node_x(X),
      node_y(Y),
      cell_x(cell_x_in),
      cell_y(cell_y_in),
      zone_grid(zone_grid_in),
      R(R_in),
      C(C_in),
      nrows(grid.nrows),
      ncols(grid.ncols),
      x0(x0_in),
      y0(y0_in),
      H(H_in),
      V(V_in),
      missing(M),
      xllcorner(grid.xllcorner),
      yllcorner(grid.yllcorner),
      cellsize(grid.cellsize),
      grid_nodata(grid.nodata),
      angle(angle_in),
      refinement(refinement_in),
      extension(extension_in) {
    delta = static_cast<double>(cellsize) / refinement;
    // Mesh row 1 is taken as the northern edge and row R as the southern, column 1 as the western
    // and column C as the eastern.
    xmin = xmax = x0;
    ymin = ymax = y0;
    for (int i = 1; i <= R; ++i) {
        xmin = std::min(xmin, static_cast<double>(node_x[i][1]));
        xmax = std::max(xmax, static_cast<double>(node_x[i][C]));
    }
    for (int j = 1; j <= C; ++j) {
        ymin = std::min(ymin, static_cast<double>(node_y[R][j]));
        ymax = std::max(ymax, static_cast<double>(node_y[1][j]));
    }
    // Rounds the extent to whole steps and adds 1 for the node at the far end: 104 at a delta of
    // 10 gives trunc(10.89999) + 1 = 11 rows.
    S = static_cast<int>(std::trunc((ymax - ymin) / delta + 0.49999)) + 1;
    T = static_cast<int>(std::trunc((xmax - xmin) / delta + 0.49999)) + 1;
    cos_angle = std::cos(angle);
    sin_angle = std::sin(angle);
    x0_rotated = x0;
    y0_rotated = y0;
    Rotate(x0_rotated, y0_rotated);

    SetupRaster();
    const bool empty = kmin > kmax || emin > emax;
    // The window's nodes are stored from index 1 with a border on both sides: kmin 5 and kmax 8
    // give 6 rows, of which 1 to 4 are nodes.
    raster_rows = empty ? 1 : kmax - kmin + 3;
    raster_cols = empty ? 1 : emax - emin + 3;
    raster = matrix<float>(1, raster_rows - 1, 1, raster_cols - 1);
    for (int k = 0; k < raster_rows; ++k)
        for (int e = 0; e < raster_cols; ++e) raster[k][e] = grid_nodata;
    needed.assign(static_cast<std::size_t>(raster_rows) * static_cast<std::size_t>(raster_cols), 0);
    MarkNeededNodes();

    sample_value = matrix<float>(1, S + 1, 1, C + 1);
    sample_y = matrix<float>(1, S + 1, 1, C + 1);
    sample_x = matrix<float>(1, S + 1, 1, C + 1);
    const std::size_t n = static_cast<std::size_t>(std::max(R, C)) + 2;
    work_x.assign(n, 0.0);
    work_y2.assign(n, 0.0);
    work_v.assign(n, 0.0f);
    work_nx.assign(n, 0.0);
}

TSplines::~TSplines() {
    FreeMatrix(raster, 1, raster_rows - 1, 1, raster_cols - 1);
    FreeMatrix(sample_value, 1, S + 1, 1, C + 1);
    FreeMatrix(sample_y, 1, S + 1, 1, C + 1);
    FreeMatrix(sample_x, 1, S + 1, 1, C + 1);
}

void TSplines::Rotate(double& px, double& py) {
    const double dx = px - xllcorner, dy = py - yllcorner;
    const double r = std::sqrt(dx * dx + dy * dy);
    double a;
    if (dx == 0.0) a = dy > 0.0 ? kHalfPi : -kHalfPi;
    else a = std::atan2(dy, dx);
    px = xllcorner + r * std::cos(a - angle);
    py = yllcorner + r * std::sin(a - angle);
}

void TSplines::ReportEqual(double a, int ia, double b, int ib) {
    std::ostream& o = row_report != nullptr ? *row_report : *out;
    o << "The two input coordinates " << a << " (index " << ia << ") \n"
         << "and " << b << " (index " << ib << ") for the 1-D-Splineevaluation are the same!\n";
    throw fq::kStationsCoincide;
}

// Solves the tridiagonal system of the cubic spline over nodes lo..hi. The forward sweep leaves
// elimination factors in y2 and right-hand sides in u; the backward sweep turns y2 into the second
// derivatives. Nodes at 0, 1, 2 with values 0, 1, 0 and natural ends give -0.25 and -3 for the
// middle node, and finally 0, -3, 0. A single node gets 0, an empty range writes nothing.
void TSplines::SecondDerivatives(const double* x, const float* y, int lo, int hi, double* y2, double slope_lo,
                                 double slope_hi) {
    if (hi <= lo) {
        if (hi == lo) y2[lo] = 0.0;
        return;
    }
    // Every difference below is a divisor.
    for (int i = lo; i < hi; ++i)
        if (x[i + 1] == x[i]) ReportEqual(x[i], i, x[i + 1], i + 1);
    for (int i = lo + 1; i < hi; ++i)
        if (x[i + 1] == x[i - 1]) ReportEqual(x[i - 1], i - 1, x[i + 1], i + 1);
    // The thread's own: the rows of the row stage run in parallel.
    if (static_cast<int>(work.u.size()) <= hi) work.u.assign(static_cast<std::size_t>(hi) + 1, 0.0);
    double* u = work.u.data();
    if (slope_lo > kNaturalSlope) {
        y2[lo] = u[lo] = 0.0;
    } else {
        const double h = x[lo + 1] - x[lo];
        y2[lo] = -0.5;
        u[lo] = (3.0 / h) * ((y[lo + 1] - y[lo]) / h - slope_lo);
    }
    for (int i = lo + 1; i < hi; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                    (x[i + 1] - x[i - 1]) -
                sig * u[i - 1]) /
               p;
    }
    double qn = 0.0, un = 0.0;
    if (slope_hi <= kNaturalSlope) {
        const double h = x[hi] - x[hi - 1];
        qn = 0.5;
        un = (3.0 / h) * (slope_hi - (y[hi] - y[hi - 1]) / h);
    }
    y2[hi] = (un - qn * u[hi - 1]) / (qn * y2[hi - 1] + 1.0);
    for (int k = hi - 1; k >= lo; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Writes the spline's value at xv to cell and returns it, or d where xv has no usable segment. The
// nodes x[1..n] must ascend. klo and khi carry over between calls, so the search starts at the
// last segment and stays short while xv moves steadily one way.
float TSplines::EvaluateSpline(const double* x, const float* y, int& klo, int& khi, const double* y2, double xv,
                               float t, float d, int n, float& cell) {
    // Bounds are tested before an entry is read; entry 0 is never read.
    klo = std::clamp(klo, 0, std::max(n, 0));
    while (klo > 0 && x[klo] > xv) --klo;
    while (klo < n && x[klo + 1] <= xv) ++klo;
    // From the last node on, khi is n + 1, the entry that the callers fill with nodata.
    khi = klo + 1;
    while (khi <= n && xv > x[khi]) ++khi;
    const auto value_missing = [&](double v) { return v < t + 0.01 || IsMissing(v); };
    const auto y2_missing = [&](double v) { return v < t + 0.01; };
    // The spline passes through its nodes, also the last one of a run.
    if (klo >= 1 && xv == x[klo] && !value_missing(y[klo])) {
        cell = y[klo];
        return cell;
    }
    if (klo < 1 || klo > n || khi < 2 || khi > n + 1 || value_missing(y[klo]) || value_missing(y[khi]) ||
        y2_missing(y2[klo]) || y2_missing(y2[khi])) {
        cell = d;
        return cell;
    }
    const double h = x[khi] - x[klo];
    if (h == 0.0) ReportEqual(x[klo], klo, x[khi], khi);
    const double a = (x[khi] - xv) / h, b = (xv - x[klo]) / h;
    cell = static_cast<float>(a * y[klo] + b * y[khi] +
                              ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) * (h * h) / 6.0);
    return cell;
}

// Fits a spline of its own to each unbroken stretch of values: with node 4 of 5 missing, nodes 1
// to 3 form one run and node 5 another, with second derivative 0. Missing nodes get nodata.
void TSplines::RunSecondDerivatives(const double* x, const float* y, int n, double* y2) {
    int i = 1;
    while (i <= n) {
        if (IsMissing(y[i])) {
            y2[i++] = grid_nodata;
            continue;
        }
        const int lo = i;
        while (i <= n && !IsMissing(y[i])) ++i;
        SecondDerivatives(x, y, lo, i - 1, y2, 1e30, 1e30);
    }
}

// Fills D2, which BuildColumns expects ready. The nodes run from north to south here, but
// reversing the order leaves second derivatives unchanged, so BuildColumns can read them from the
// south.
void TSplines::ColumnSecondDerivatives(float** values, float** D2) {
    for (int j = 1; j <= C; ++j) {
        for (int i = 1; i <= R; ++i) {
            work_x[i] = node_y[i][j];
            work_v[i] = values[i][j];
        }
        RunSecondDerivatives(work_x.data(), work_v.data(), R, work_y2.data());
        for (int i = 1; i <= R; ++i) D2[i][j] = static_cast<float>(work_y2[i]);
    }
}

void TSplines::BuildColumns(float** values, float** D2, float** grid) {
    double* wx = work_x.data();
    double* wy2 = work_y2.data();
    float* wv = work_v.data();
    double* nx = work_nx.data();
    // Column stage: every mesh column, south to north, on every raster row.
    for (int j = 1; j <= C; ++j) {
        for (int p = 1; p <= R; ++p) {
            const int i = R + 1 - p;
            // A missing y is replaced by even spacing: with V = 50 the node two rows above the
            // last lies at y0_rotated + 100.
            wx[p] = node_y[i][j] <= missing ? y0_rotated + (R - i) * static_cast<double>(V) : node_y[i][j];
            wv[p] = values[i][j];
            wy2[p] = D2[i][j];
            nx[p] = node_x[i][j];
        }
        wx[R + 1] = wy2[R + 1] = grid_nodata;
        wv[R + 1] = grid_nodata;
        int klo = 1, khi = 1, seg = 2;
        for (int k = 1; k <= S; ++k) {
            const double yk = ymin + (S - k) * delta;
            // The x of a sample is interpolated linearly between the column's nodes; a mesh of one
            // row has a constant x.
            double xk = nx[1];
            if (R >= 2) {
                // The end segments extend beyond the first and last node.
                while (seg < R && yk > wx[seg]) ++seg;
                while (seg > 2 && yk < wx[seg - 1]) --seg;
                const double dy = wx[seg] - wx[seg - 1];
                if (dy == 0.0) ReportEqual(wx[seg - 1], seg - 1, wx[seg], seg);
                xk = nx[seg - 1] + (yk - wx[seg - 1]) * (nx[seg] - nx[seg - 1]) / dy;
            }
            EvaluateSpline(wx, wv, klo, khi, wy2, yk, missing, grid_nodata, R, sample_value[k][j]);
            sample_y[k][j] = static_cast<float>(yk);
            sample_x[k][j] = static_cast<float>(xk);
        }
    }
    // Row stage: only the needed nodes of the window. The rows are
    // independent and run in parallel; a message comes in row order, as
    // from one thread.
    const long row_nodes = std::max(emax - emin + 1, 1);
    fq::ParallelRowsInOrder(*out, kmin, kmax, kNodeWork * row_nodes, [&](int k, std::ostream& row_out) {
        row_report = &row_out;
        try {
            RasterRow(k);
        } catch (...) {
            // The pointer belongs to the thread, not to the row, so it is cleared on both ways
            // out; left set, it would send a later message to this row's stream.
            row_report = nullptr;
            throw;
        }
        row_report = nullptr;
    });
    InterpolateToGrid(grid);
}

// Splines one raster row across the samples of the C columns. Each needed node is written, with
// missing where the spline has no value, while the others keep the nodata set in the constructor.
// It writes only its own raster row and the thread's work arrays, which lets rows run in parallel.
void TSplines::RasterRow(int k) {
    const std::size_t n = static_cast<std::size_t>(C) + 2;
    if (work.x.size() < n) {
        work.x.assign(n, 0.0);
        work.y2.assign(n, 0.0);
        work.v.assign(n, 0.0f);
    }
    double* wx = work.x.data();
    double* wy2 = work.y2.data();
    float* wv = work.v.data();
    for (int j = 1; j <= C; ++j) {
        wx[j] = sample_x[k][j];
        wv[j] = sample_value[k][j];
    }
    RunSecondDerivatives(wx, wv, C, wy2);
    wx[C + 1] = wy2[C + 1] = grid_nodata;
    wv[C + 1] = grid_nodata;
    int klo = 1, khi = 1;
    const std::size_t row = static_cast<std::size_t>(k - kmin + 1) * static_cast<std::size_t>(raster_cols);
    for (int e = emin; e <= emax; ++e) {
        if (!needed[row + static_cast<std::size_t>(e - emin + 1)]) continue;
        const double xv = xmin + (e - 1) * delta;
        EvaluateSpline(wx, wv, klo, khi, wy2, xv, missing, missing, C, raster[k - kmin + 1][e - emin + 1]);
    }
}

bool TSplines::RasterIndex(double x, double y, int& k, int& e) const {
    // y goes to the nearest raster row, x to the node at or west of it: with S = 11, delta 10 and
    // both minima 0, the point (26, 26) gives k = 8 at y 30 and e = 3 at x 20.
    const double kk = S - std::trunc((y - ymin) / delta + 0.4999);
    const double ee = std::trunc((x - xmin) / delta) + 1.0;
    // Tested in double before the casts, so values too large for int are refused; the negated form
    // refuses NaN as well.
    if (!(kk >= 1 && kk <= S && ee >= 1 && ee <= T)) return false;
    k = static_cast<int>(kk);
    e = static_cast<int>(ee);
    return true;
}

bool TSplines::CountsForWindow(int r, int c) const {
    if (zone_grid != nullptr && !(zone_grid[r][c] > grid_nodata + 0.01)) return false;
    return cell_x[r][c] > grid_nodata + 0.01 && cell_y[r][c] > grid_nodata + 0.01;
}

// With a zone grid only the zone counts, while CountsForWindow also wants coordinates; a cell that
// lacks them is left to RasterIndex and InWindow.
bool TSplines::IsDomainCell(int r, int c) const {
    if (zone_grid != nullptr) return zone_grid[r][c] > grid_nodata + 0.01;
    return cell_x[r][c] > grid_nodata + 0.01 && cell_y[r][c] > grid_nodata + 0.01;
}

void TSplines::SetupRaster() {
    kmin = S;
    kmax = 1;
    emin = T;
    emax = 1;
    bool any = false;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            int k = 0, e = 0;
            if (!CountsForWindow(r, c) || !RasterIndex(cell_x[r][c], cell_y[r][c], k, e)) continue;
            any = true;
            kmin = std::min(kmin, k);
            kmax = std::max(kmax, k);
            emin = std::min(emin, e);
            emax = std::max(emax, e);
        }
    if (!any) {
        // An inverted window tells the constructor that it is empty and leaves the row stage no
        // rows.
        kmin = emin = 1;
        kmax = emax = 0;
        return;
    }
    kmin = std::max(1, kmin - 1);
    kmax = std::min(S, kmax + 1);
    emin = std::max(1, emin - 1);
    emax = std::min(T, emax + 1);
}

// Finds a cell's node with the same RasterIndex as InterpolateToGrid, so the marks fit the later
// reads; RasterRow skips unmarked nodes.
void TSplines::MarkNeededNodes() {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            int k = 0, e = 0;
            if (!CountsForWindow(r, c) || !RasterIndex(cell_x[r][c], cell_y[r][c], k, e) || !InWindow(k, e))
                continue;
            needed[static_cast<std::size_t>(k - kmin + 1) * static_cast<std::size_t>(raster_cols) +
                   static_cast<std::size_t>(e - emin + 1)] = 1;
        }
}

// Copies the value of the cell's raster node without blending neighbours; cells outside the domain
// or the window get nodata.
void TSplines::InterpolateToGrid(float** grid) {
    // Each cell reads the finished raster and writes only itself.
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        for (int c = 1; c <= ncols; ++c) {
            int k = 0, e = 0;
            if (IsDomainCell(r, c) && RasterIndex(cell_x[r][c], cell_y[r][c], k, e) && InWindow(k, e))
                grid[r][c] = Node(k, e);
            else
                grid[r][c] = grid_nodata;
        }
    });
}
