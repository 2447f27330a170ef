#pragma once
// The grids of the groundwater model that its kernels share: per aquifer
// layer the looked-up parameters and the owned state, the grids of other
// components it reads and writes, and the cell geometry.
#include <vector>

#include "framework/grid_domain.h"
#include "framework/zone_record.h"

namespace fq {

// One aquifer layer; the looked-up grids belong to other components.
struct gw_layer {
    float** fixed_head = nullptr;  // looked up; a cell is fixed where it is not nodata
    float** fixed_flux = nullptr;  // looked up [m/s]; counts where above nodata
    float** head = nullptr;        // owned [m]
    float** head_old = nullptr;    // owned: heads at the start of the step
    float** head_prev = nullptr;   // owned: heads before the last sweep
    float** thickness = nullptr;   // looked up [m]
    float** kx = nullptr;          // looked up [m/s]
    float** ky = nullptr;          // looked up [m/s]
    float** tx = nullptr;          // owned: face to the east [m2/s]
    float** ty = nullptr;          // owned: face to the south [m2/s]
    float** flow_x = nullptr;      // owned [m/s], positive to the east
    float** flow_y = nullptr;      // owned [m/s], positive to the south
    float** storage = nullptr;     // looked up [-]
    float** leakage = nullptr;     // owned: to the next lower layer [m/s], positive upwards
    float** upper_limit = nullptr; // owned: top of the layer [m]
    float** kolmation = nullptr;   // looked up, layers above the lowest [1/s]
    float** head_old_old = nullptr;  // owned: heads at the start of the previous step
};

// The grid of domain cells and their sizes: the model cell size, or per
// cell the cell size grids of a grid with varying cell areas.
struct gw_geometry {
    int nrows = 0;
    int ncols = 0;
    float nodata = 0.0f;
    float** reference = nullptr;          // the zone grid; domain cells above nodata
    const row_extent* extents = nullptr;  // rows 1..nrows
    double cellsize = 0.0;
    float** cell_x = nullptr;  // null: the model cell size
    float** cell_y = nullptr;

    bool Inside(int r, int c) const {
        return r >= 1 && r <= nrows && c >= 1 && c <= ncols && InDomain(reference, r, c, nodata);
    }
    double Dx(int r, int c) const { return cell_x != nullptr ? cell_x[r][c] : cellsize; }
    double Dy(int r, int c) const { return cell_y != nullptr ? cell_y[r][c] : cellsize; }
    // The columns of row r within the extents; false when there are none.
    bool Columns(int r, int& first, int& last) const {
        first = extents != nullptr ? (extents[r].first < 1 ? 1 : extents[r].first) : 1;
        last = extents != nullptr ? (extents[r].last > ncols ? ncols : extents[r].last) : ncols;
        return first <= last;
    }
};

}  // namespace fq
