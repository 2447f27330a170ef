#pragma once
// Parallel loops over the rows of a grid for per-cell work that runs every
// step: the domain cells row by row, and rows whose cells may print
// messages or fail, with the output and the error of a loop on one thread.
#include <atomic>
#include <climits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/capture_status.h"
#include "framework/grid_view.h"
#include "framework/parallel_errors.h"
#include "framework/row_blocks.h"

namespace fq {

// body(row, col) for every domain cell; rows in parallel.
template <class Body>
void ParallelForEachDomainCell(const grid_domain& d, Body&& body) {
    ParallelFor(1, d.nrows, d.ncols, [&](long row) { ForEachDomainCellInRow(d, static_cast<int>(row), body); });
}

// body(block, row, col) for every domain cell, the blocks of rows in
// parallel and the cells of a block in row order on one thread: for sums
// added block by block afterwards (see row_blocks).
template <class Body>
void ParallelForEachDomainCellInBlocks(const grid_domain& d, const row_blocks& blocks, Body&& body) {
    ParallelForRowBlocks(blocks, d.ncols, [&](int block, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            ForEachDomainCellInRow(d, r, [&](int rr, int c) { body(block, rr, c); });
    });
}

// body(row, row_out) for rows first..last in parallel. Each row prints into
// its own buffer; after the loop the buffers go to out in row order, up to
// the first row that failed, and that row's error is thrown (an int as it
// is, anything else as 103). Rows after a failed one are skipped or their
// output dropped, so out sees what a loop on one thread would print. A row
// is worth cells_per_row cells of cheap work (see ParallelFor).
template <class Body>
void ParallelRowsInOrder(std::ostream& out, int first, int last, long cells_per_row, Body&& body) {
    if (last < first) return;
    const std::size_t count = static_cast<std::size_t>(last - first) + 1;
    std::vector<std::string> text(count);
    std::vector<int> code(count, 0);
    std::atomic<int> failed_row{INT_MAX};
    ParallelFor(first, last, cells_per_row, [&](long row) {
        const int r = static_cast<int>(row);
        if (r > failed_row.load(std::memory_order_relaxed)) return;
        const std::size_t i = static_cast<std::size_t>(r - first);
        std::ostringstream row_out;
        const std::optional<int> failure = FailureCode([&] { body(r, static_cast<std::ostream&>(row_out)); });
        text[i] = row_out.str();
        if (!failure) return;
        code[i] = *failure;
        int seen = failed_row.load();
        while (r < seen && !failed_row.compare_exchange_weak(seen, r)) {
        }
    });
    const int stop = failed_row.load();
    bool printed = false;
    for (int r = first; r <= last && r <= stop; ++r) {
        const std::string& t = text[static_cast<std::size_t>(r - first)];
        if (!t.empty()) {
            out << t;
            printed = true;
        }
    }
    if (printed) out.flush();
    if (stop != INT_MAX) throw code[static_cast<std::size_t>(stop - first)];
}

}  // namespace fq
