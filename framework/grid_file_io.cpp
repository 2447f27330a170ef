/*
 * Writes grids as raw floats: a header, then the rows from 1 to nrows. Float and double grids
 * share write_grid, which first sets the cells outside the extents to nodata in the caller's own
 * array and sums the rest, then writes the rows and finally goes back to put the statistics into
 * the header. Stacks are written as they are, without masking or statistics. Each writer works on
 * a whole_file, and only the Commit in finish_file gives the grid its name, so an early return
 * leaves the old file in place.
 */
#include "framework/grid_file_io.h"

#include <cstdio>
#include <type_traits>
#include <vector>

#include "framework/end_write_hook.h"
#include "framework/parallel_errors.h"
#include "framework/restart_set.h"
#include "framework/whole_file.h"

namespace fq {

namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

// A grid takes its name only once written whole (restart grids above all);
// a file that fails on the way is removed and the old one stays.
bool open_for_writing(whole_file& f, const std::string& path) {
    // Noted before the file is opened, while finish_file notes the end only after a successful
    // Commit.
    NoteEndFileOpened(path);
    if (!f.Open(path)) return false;
    // The buffer has to be set before the first write to the stream.
    std::setvbuf(f.get(), nullptr, _IOFBF, kWriteBuffer);
    return true;
}

bool write_floats(std::FILE* f, const float* v, std::size_t n) { return std::fwrite(v, sizeof(float), n, f) == n; }

grid_write_status finish_file(whole_file& f) {
    switch (f.Commit()) {
        case whole_file::status::ok:
            NoteEndFileWritten(f.Path());
            return grid_write_status::ok;
        case whole_file::status::write_failed: return grid_write_status::write_failed;
        case whole_file::status::close_failed: return grid_write_status::close_failed;
        case whole_file::status::rename_failed: return grid_write_status::rename_failed;
    }
    return grid_write_status::write_failed;
}

// Nodata outside the extents; statistics of the cells within them.
template <class T>
void prepare_row(T* row, int r, const grid_domain& domain, const float* weights, double threshold,
                 weighted_sums& sums) {
    const T nodata = static_cast<T>(domain.nodata);
    int first = 0, last = 0;
    if (!domain.Columns(r, first, last)) {
        for (int c = 1; c <= domain.ncols; ++c) row[c] = nodata;
        return;
    }
    for (int c = 1; c < first; ++c) row[c] = nodata;
    for (int c = last + 1; c <= domain.ncols; ++c) row[c] = nodata;
    // A local, which the loop keeps in registers.
    weighted_sums s = sums;
    // Only the extents and the threshold choose the cells summed here; the domain's reference grid
    // is not consulted. Without weights each cell counts as 1.
    for (int c = first; c <= last; ++c) {
        // Passing through float makes the statistics of a double grid agree with the values stored
        // in the file.
        const double v = static_cast<float>(row[c]);
        if (v > threshold) s.Add(v, weights != nullptr ? static_cast<double>(weights[c]) : 1.0);
    }
    sums = s;
}

// Every row's sums, in parallel, then added in row order: the result does
// not depend on the number of threads.
template <class T>
weighted_sums prepare_rows(T** grid, const grid_domain& domain, float** weights, double threshold, int nrows,
                           int ncols) {
    // Indexed by the 1-based row, so each parallel pass writes only its own element; element 0
    // stays empty and adds nothing.
    std::vector<weighted_sums> rows(static_cast<std::size_t>(nrows) + 1);
    ParallelFor(1, nrows, ncols, [&](long r) {
        prepare_row(grid[r], static_cast<int>(r), domain, weights != nullptr ? weights[r] : nullptr, threshold,
                    rows[static_cast<std::size_t>(r)]);
    });
    weighted_sums total;
    for (const weighted_sums& row : rows) total.Merge(row);
    return total;
}

// The order matters: prepare_rows must run before the rows are written, as it puts the nodata
// values into them, and the statistics follow last because finish needs the total.
template <class T>
grid_write_status write_grid(const std::string& path, const grid_geometry& g, const grid_domain& domain, T** grid,
                             float** weights, const statistics_finisher& finish) {
    whole_file f;
    if (!open_for_writing(f, path)) return grid_write_status::open_failed;
    float header[kGridHeaderValues];
    GeometryHeader(g, header);
    if (!write_floats(f.get(), header, kGridHeaderValues)) return grid_write_status::write_failed;
    // Values up to one above nodata are left out of the statistics: with nodata -9999 a cell must
    // exceed -9998 to count.
    const double threshold = static_cast<double>(g.nodata) + 1.0;
    const weighted_sums sums = prepare_rows(grid, domain, weights, threshold, g.nrows, g.ncols);
    std::vector<float> converted;
    // Only a grid that is not float needs this row buffer; a float row is written straight from
    // the grid.
    if constexpr (!std::is_same_v<T, float>) converted.resize(static_cast<std::size_t>(g.ncols));
    for (int r = 1; r <= g.nrows; ++r) {
        T* row = grid[r];
        const float* out = nullptr;
        if constexpr (std::is_same_v<T, float>) {
            out = row + 1;
        } else {
            // Columns count from 1 in the grid and from 0 in the buffer.
            for (int c = 1; c <= g.ncols; ++c) converted[c - 1] = static_cast<float>(row[c]);
            out = converted.data();
        }
        if (!write_floats(f.get(), out, static_cast<std::size_t>(g.ncols))) return grid_write_status::write_failed;
        // With 5 rows the event comes after row 2; with a single row 1 / 2 is 0 and there is none.
        if (r == g.nrows / 2) EndWriteEvent();
    }
    float stats[6];
    finish(sums, stats);
    // Six floats of 4 bytes are skipped, so the statistics start at byte 24 and overwrite the
    // zeros written there earlier.
    if (std::fseek(f.get(), 6 * static_cast<long>(sizeof(float)), SEEK_SET) != 0 || !write_floats(f.get(), stats, 6))
        return grid_write_status::write_failed;
    return finish_file(f);
}

}  // namespace

// Everything is zeroed first, so values a caller does not fill in later reach the file as 0.
void GeometryHeader(const grid_geometry& g, float header[kGridHeaderValues]) {
    for (int i = 0; i < kGridHeaderValues; ++i) header[i] = 0.0f;
    header[kHeaderNcols] = static_cast<float>(g.ncols);
    header[kHeaderNrows] = static_cast<float>(g.nrows);
    header[kHeaderXll] = g.xllcorner;
    header[kHeaderYll] = g.yllcorner;
    header[kHeaderCellsize] = g.cellsize;
    header[kHeaderNodata] = g.nodata;
}

grid_write_status WriteGridFile(const std::string& path, const grid_geometry& g, const grid_domain& domain,
                                float** grid, float** weights, const statistics_finisher& finish) {
    return write_grid(path, g, domain, grid, weights, finish);
}

grid_write_status WriteDoubleGridFile(const std::string& path, const grid_geometry& g, const grid_domain& domain,
                                      double** grid, float** weights, const statistics_finisher& finish) {
    return write_grid(path, g, domain, grid, weights, finish);
}

// Each cell's levels lie together in the file, from 0 to last_layer: with last_layer 2 and 4
// columns a row holds 12 floats.
grid_write_status WriteStackGridFile(const std::string& path, const grid_geometry& g, float*** stack,
                                     int last_layer) {
    whole_file f;
    if (!open_for_writing(f, path)) return grid_write_status::open_failed;
    float header[kGridHeaderValues];
    GeometryHeader(g, header);
    // Set after GeometryHeader, which would clear it.
    header[kHeaderLastLayer] = static_cast<float>(last_layer);
    if (!write_floats(f.get(), header, kGridHeaderValues)) return grid_write_status::write_failed;
    // last_layer is an index, not a count, hence the 1 added.
    const std::size_t per_cell = static_cast<std::size_t>(last_layer) + 1;
    std::vector<float> row(per_cell * static_cast<std::size_t>(g.ncols));
    for (int r = 1; r <= g.nrows; ++r) {
        float* v = row.data();
        for (int c = 1; c <= g.ncols; ++c, v += per_cell) {
            const float* cell = stack[r][c];
            for (std::size_t k = 0; k < per_cell; ++k) v[k] = cell[k];
        }
        if (!write_floats(f.get(), row.data(), row.size())) return grid_write_status::write_failed;
        if (r == g.nrows / 2) EndWriteEvent();
    }
    return finish_file(f);
}

}  // namespace fq
