// The derived grids: cell sizes and relative cell areas, cell coordinates,
// slope and aspect.
#include "control/defltuzr.h"

#include <string>

#include "control/cell_geometry.h"
#include "control/domain_grids.h"
#include "control/slope_aspect.h"
#include "framework/error_codes.h"
#include "framework/file_extension.h"
#include "framework/grid_labels.h"

// ---- derived grids: cell sizes, coordinates, slope and aspect ----

void defaultini::ClearDerivedGrids() {
    // The pointers alias matrices held by the grid table (or the cell weights), so setting them to
    // null frees nothing. Entry 0 stands for no grid, as the lookups below expect.
    cell_size_x = cell_size_y = rel_cell_area = coord_x = coord_y = slope_angle = slope_aspect = nullptr;
    cell_size_x_entry = cell_size_y_entry = rel_cell_area_entry = 0;
    coord_x_entry = coord_y_entry = slope_angle_entry = slope_aspect_entry = 0;
    cell_size_x_given = cell_size_y_given = rel_cell_area_given = false;
}

// The order matters: a free entry is found by its empty file name, so it counts as taken only once
// RegisterGrid has named it. The matrix is indexed from 1 and sized by nrows and ncols, so the
// zone grid must have been read before. Filling its cells is left to the caller.
int defaultini::RegisterDerivedGrid(const std::string& file_name, const std::string& label,
                                    const std::string& full_message) {
    const int i = FirstFreeEntry(full_message);
    RegisterGrid(i, file_name, nullptr, nullptr, 1, label, 0);
    ++grid_count;
    gridinfo[i].grid = matrix<float>(1, nrows, 1, ncols);
    return i;
}

void defaultini::WriteDerivedGrid(int index) {
    // The grid is registered with write code 0, so the code is raised to 1 for this one call of
    // WriteGridsByCode. It goes back to 0 on the exception path as well, so that the entry does
    // not keep the raised code.
    gridinfo[index].G = 1;
    try {
        WriteGridsByCode(index);
    } catch (...) {
        gridinfo[index].G = 0;
        throw;
    }
    gridinfo[index].G = 0;
}

void defaultini::SetupCellSizes() {
    FirstFreeEntry();  // a full table fails before anything is looked up
    const std::string& zones = gridinfo[1].file_name;
    cell_size_x_entry = FindGridIndex(fq::labels::kCellSizeX);
    cell_size_y_entry = FindGridIndex(fq::labels::kCellSizeY);
    cell_size_x_given = cell_size_x_entry != 0;
    cell_size_y_given = cell_size_y_entry != 0;
    // Only a relative area that weighted the zone table counts as given.
    rel_cell_area_given = cell_weights != nullptr;
    // When the area is given, the grid used is cell_weights itself and the entry serves here only
    // for its file name. The lookup may yield 0, which is why rel_file below can be empty.
    rel_cell_area_entry = rel_cell_area_given ? FindGridIndex(fq::labels::kRelCellArea) : 0;
    if (!cell_size_x_given)
        cell_size_x_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$csx"), fq::labels::kCellSizeX);
    if (!cell_size_y_given)
        cell_size_y_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$csy"), fq::labels::kCellSizeY);
    if (!rel_cell_area_given)
        rel_cell_area_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$rca"), fq::labels::kRelCellArea);
    cell_size_x = gridinfo[cell_size_x_entry].grid;
    cell_size_y = gridinfo[cell_size_y_entry].grid;
    rel_cell_area = rel_cell_area_given ? cell_weights : gridinfo[rel_cell_area_entry].grid;

    *out << "Checking cell sizes for variable Cells...\n";
    const std::string& x_file = gridinfo[cell_size_x_entry].file_name;
    const std::string& y_file = gridinfo[cell_size_y_entry].file_name;
    const std::string rel_file = rel_cell_area_entry != 0 ? gridinfo[rel_cell_area_entry].file_name : "";
    const fq::cell_size_grids g{cell_size_x,       cell_size_y,       rel_cell_area,
                                cell_size_x_given, cell_size_y_given, rel_cell_area_given};
    // The flags in g tell which grids are given. The callback only prints, so a product that
    // differs from the relative area does not stop the run. For example, 50 by 200 with a mean
    // cell area of 10000 gives 1, which agrees with a relative area of 1. A cell size of zero
    // comes back as a fault and does stop it.
    const fq::cell_size_fault fault =
        fq::DeriveCellSizes(zone_grid, nrows, ncols, nodata, cellsize, g,
                            [&](int, int, float x, float y, float product, float rel) {
                                *out << "Cell size Y (" << y << ", from " << y_file << ") times\ncell size X (" << x
                                     << ", from " << x_file << ") \ndivided by the mean cell area is " << product
                                     << " and differs from \nthe relative grid cell size " << rel << " (from "
                                     << rel_file << ") by more than 0.001%\n";
                            });
    if (fault.status != fq::cell_size_status::ok) {
        const bool x = fault.status == fq::cell_size_status::zero_x;
        *out << (x ? "cell size in x direction is zero at row " : "cell size in y direction is zero at row ")
             << fault.row << ", column " << fault.col << ",\nread from file " << (x ? x_file : y_file) << "\n";
        throw fq::kCellSizeZero;
    }
    // Reached only after the check has passed, so no derived file is written from a zero cell
    // size. Given grids are not written back.
    if (!rel_cell_area_given) WriteDerivedGrid(rel_cell_area_entry);
    if (!cell_size_x_given) WriteDerivedGrid(cell_size_x_entry);
    if (!cell_size_y_given) WriteDerivedGrid(cell_size_y_entry);
}

// Both grids are derived with no lookup for given ones. SetupCellSizes and RankZones must have run
// before, because the corners are built from the cell size grids and the row extents.
void defaultini::CreateCoordinateGrids() {
    const std::string& zones = gridinfo[1].file_name;
    coord_x_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$cx"), fq::labels::kCoordX);
    coord_y_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$cy"), fq::labels::kCoordY);
    coord_x = gridinfo[coord_x_entry].grid;
    coord_y = gridinfo[coord_y_entry].grid;
    fq::FillCellCorners(zone_grid, row_extents, nrows, ncols, xllcorner, yllcorner, cellsize, nodata, cell_size_x,
                        cell_size_y, coord_x, coord_y);
    WriteDerivedGrid(coord_x_entry);
    WriteDerivedGrid(coord_y_entry);
}

void defaultini::FillFromNeighbours(int row, int col, float** grid) {
    float mean = 0.0f;
    if (fq::NeighbourMean(grid, row, col, nrows, ncols, nodata, mean)) grid[row][col] = mean;
}

void defaultini::CreateSlopeAspectGrids() {
    // Without the radiation correction or an elevation model, both slope pointers stay as they
    // were, null after ClearDerivedGrids.
    if (radiation_method == 0) return;
    const int dem = FindGridIndex(fq::labels::kElevationModel);
    if (dem == 0) return;
    slope_angle_entry = FindGridIndex(fq::labels::kSlopeAngle);
    slope_aspect_entry = FindGridIndex(fq::labels::kSlopeAspect);
    // Angle and aspect are decided separately: with only the angle given, the aspect alone is
    // registered, computed and written.
    const bool make_angle = slope_angle_entry == 0;
    const bool make_aspect = slope_aspect_entry == 0;
    if (make_angle || make_aspect) {
        const std::string& name = gridinfo[dem].file_name;
        if (make_angle)
            slope_angle_entry = RegisterDerivedGrid(
                fq::ReplaceExtension(name, ".$sl"), fq::labels::kSlopeAngle,
                "no free grid found in memeory (at position " + std::to_string(gridmaxanzahl) + ")\n");
        if (make_aspect)
            slope_aspect_entry = RegisterDerivedGrid(
                fq::ReplaceExtension(name, ".$ex"), fq::labels::kSlopeAspect,
                "Kein freies Grid mehr in <gridinfo> gefunden (an Position " + std::to_string(gridmaxanzahl) + ")\n");
    }
    slope_angle = gridinfo[slope_angle_entry].grid;
    slope_aspect = gridinfo[slope_aspect_entry].grid;
    if (!make_angle && !make_aspect) return;

    *out << "calculating the lokal topography (aspect, slope ...).. \n";
    float** z = gridinfo[dem].grid;
    // A given grid is passed as null, which keeps the two calls below from overwriting values read
    // from a file.
    float** angle = make_angle ? slope_angle : nullptr;
    float** aspect = make_aspect ? slope_aspect : nullptr;
    fq::ComputeSlopeAspect(z, nrows, ncols, cellsize, nodata, angle, aspect);
    // Works on the results of the call above, so it has to follow it and come before the files are
    // written.
    fq::FillSlopeAspectGaps(z, nrows, ncols, nodata, angle, aspect);
    if (make_aspect) WriteDerivedGrid(slope_aspect_entry);
    if (make_angle) WriteDerivedGrid(slope_angle_entry);
}

