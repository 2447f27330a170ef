#pragma once
// The mesh corners (NE, NW, SW, SE station indices) of every cell of the
// model grid, rows 1..nrows and columns 1..ncols; none outside the domain.
#include <vector>

#include "meteo/bilinear_interpolation.h"

namespace fq {

class lookup_grids {
public:
    lookup_grids() = default;
    lookup_grids(int nrows, int ncols);

    mesh_corners& at(int row, int col) { return cells_[Index(row, col)]; }
    const mesh_corners& at(int row, int col) const { return cells_[Index(row, col)]; }
    int nrows() const { return nrows_; }
    int ncols() const { return ncols_; }
    bool empty() const { return cells_.empty(); }

private:
    std::size_t Index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(ncols_ + 1) + static_cast<std::size_t>(col);
    }
    int nrows_ = 0;
    int ncols_ = 0;
    std::vector<mesh_corners> cells_;
};

}  // namespace fq
