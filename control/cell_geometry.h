#pragma once
// Per-cell sizes, relative areas and lower-left corner coordinates of the
// model raster. The domain is the set of cells whose zone value differs from
// nodata; arithmetic is in single precision.
#include <functional>

#include "framework/zone_record.h"

namespace fq {

// The three cell-size grids and whether each was read (given) or is to be
// derived (created).
struct cell_size_grids {
    float** x = nullptr;    // CellSizeX
    float** y = nullptr;    // CellSizeY
    float** rel = nullptr;  // RelCellArea: x * y / cellsize^2
    bool x_given = false;
    bool y_given = false;
    bool rel_given = false;
};

enum class cell_size_status { ok, zero_x, zero_y };

struct cell_size_fault {
    cell_size_status status = cell_size_status::ok;
    int row = 0;
    int col = 0;
};

// Called for a domain cell where all three grids are given and rel differs
// from x * y / cellsize^2 by more than 0.00001.
using cell_area_warning = std::function<void(int row, int col, float x, float y, float product, float rel)>;

// Cells outside the domain become nodata in all three grids; in the domain
// the created grids are derived from the given ones (neither size given: from
// rel, which is 1 when created too; one size given without rel: the other is
// the nominal cell size). A given x of 0, or a given y of 0 where x is
// created, stops at that cell.
cell_size_fault DeriveCellSizes(float** zones, int nrows, int ncols, float nodata, float cellsize,
                                const cell_size_grids& g, const cell_area_warning& warn);

// Lower-left corners: the regular corners of the raster, then running sums
// of the cell sizes (a size not above nodata counts as the nominal one) from
// the bottom row upward; nodata outside the domain. Row 1 is the top row.
// Without a size grid every cell has the nominal size.
void FillCellCorners(float** zones, const row_extent* extents, int nrows, int ncols, float xllcorner,
                     float yllcorner, float cellsize, float nodata, float** size_x, float** size_y,
                     float** coord_x, float** coord_y);

}  // namespace fq
