// The station meshes of methods 5-8: the look-up stations of every cell,
// the bicubic splines and the values they give a cell.
#include "meteo/meteoint.h"

#include "meteo/bilinear_interpolation.h"
#include "meteo/meteo_methods.h"
#include "meteo/spline_mesh.h"
#include "meteo/station_mesh.h"

// Prepares and evaluates the station meshes. At set-up the bilinear methods get their corner
// stations per cell from ChooseLookupStations, the spline methods a mesh of station indices and a
// TSplines from BuildSplineMesh. SplineStep then has to run on the step's station_values before
// the rows read the spline grids, while BilinearAt takes the station values directly. One mesh
// serves both station files, so a gradient file must list the same stations in the same order as
// file 0. ReleaseMesh frees the matrices, which are owned by hand.
void meteointerpol::ChooseLookupStations(int number_of_files) {
    *out << "choosing look-up-stations...";
    // Built once from file 0 and used for each f, whereas nearest below follows the file being
    // filled.
    const fq::station_points windows{rotated_x[0].data(), rotated_y[0].data(), stations[0].count};
    const fq::mesh_spacing spacing{avg_horizontal_distance, avg_vertical_distance, lookup_tolerance};
    lookup_grids.assign(static_cast<std::size_t>(number_of_files), {});
    for (std::size_t f = 0; f < lookup_grids.size(); ++f) {
        const fq::station_points nearest{rotated_x[f].data(), rotated_y[f].data(), stations[f].count};
        fq::ChooseLookupStations(*out, windows, nearest, spacing, coord_x_grid, coord_y_grid, reference_grid, nodata,
                                 row_extents, nrows, ncols, lookup_grids[f]);
    }
}

int meteointerpol::FindStationInWindow(double px, double py, double dx_lo, double dx_hi, double dy_lo,
                                       double dy_hi) {
    return fq::FindStationInWindow({rotated_x[0].data(), rotated_y[0].data(), stations[0].count}, px, py, dx_lo,
                                   dx_hi, dy_lo, dy_hi);
}

int meteointerpol::AnyNonZero(int* a, int n) { return fq::AnyNonZero(a, n); }

void meteointerpol::BuildSplineMesh(int f) {
    const std::size_t i = static_cast<std::size_t>(f);
    const fq::spline_mesh_columns mesh =
        fq::BuildSplineColumns(*out, {rotated_x[i].data(), rotated_y[i].data(), stations[i].count},
                               {avg_horizontal_distance, avg_vertical_distance, lookup_tolerance});
    mesh_rows = mesh.rows;
    mesh_columns = static_cast<int>(mesh.columns.size());
    mesh_station_index = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_x = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_y = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_values = matrix<float>(1, mesh_rows, 1, mesh_columns);
    mesh_second_derivatives = matrix<float>(1, mesh_rows, 1, mesh_columns);
    for (int c = 1; c <= mesh_columns; ++c)
        for (int r = 1; r <= mesh_rows; ++r) {
            // The mesh columns are 0-based vectors but the matrices start at 1, hence the shifts:
            // matrix element [1][1] is columns[0][0].
            const int s = mesh.columns[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)];
            // The matrix holds floats, which represent station numbers exactly up to 16777216.
            mesh_station_index[r][c] = static_cast<float>(s);
            mesh_x[r][c] = static_cast<float>(rotated_x[i][static_cast<std::size_t>(s)]);
            mesh_y[r][c] = static_cast<float>(rotated_y[i][static_cast<std::size_t>(s)]);
        }
    // The step's spline lies in a grid of its own, so that a cell without a
    // value keeps its last result rather than the raw spline.
    spline_grid = matrix<float>(1, nrows, 1, ncols);
    if (method == fq::kSplineGradients) gradient_spline_grid = matrix<float>(1, nrows, 1, ncols);
    // Row 1 is the north, so [mesh_rows][1] is the first station of the southernmost row, handed
    // over as the mesh's corner.
    splines = std::make_unique<TSplines>(mesh_x, mesh_y, coord_x_grid, coord_y_grid, mesh_rows, mesh_columns,
                                         Geometry(), mesh_x[mesh_rows][1], mesh_y[mesh_rows][1],
                                         static_cast<float>(avg_horizontal_distance),
                                         static_cast<float>(avg_vertical_distance), kSplineMarker,
                                         anisotropy_slope, 1.0f, 0, reference_grid);
    splines->out = out;
}

void meteointerpol::SplineOf(int f, float** grid) {
    // mesh_values and mesh_second_derivatives are work space shared by both files: the call for
    // file 1 overwrites what file 0 left, so each spline must be finished into its own grid before
    // the next begins.
    fq::FillMeshValues(mesh_station_index, station_values[static_cast<std::size_t>(f)].data(), mesh_rows,
                       mesh_columns, nodata_value, kSplineMarker, mesh_values);
    splines->ColumnSecondDerivatives(mesh_values, mesh_second_derivatives);
    splines->BuildColumns(mesh_values, mesh_second_derivatives, grid);
}

void meteointerpol::SplineStep() {
    SplineOf(0, spline_grid);
    if (method == fq::kSplineGradients) SplineOf(1, gradient_spline_grid);
}

float meteointerpol::BilinearAt(int f, int row, int col, double x, double y) const {
    const std::size_t i = static_cast<std::size_t>(f);
    // The corners are file 0's whatever f is; they index the coordinates and values of file f.
    const fq::mesh_corners c = lookup_grids.empty() ? fq::mesh_corners{} : lookup_grids[0].at(row, col);
    return fq::BilinearValue(c, rotated_x[i].data(), rotated_y[i].data(), station_values[i].data(), stations[i].count,
                             x, y, anisotropy_ratio, idw);
}

float meteointerpol::BilinearValue(int f, int row, int col, double*, double x, double y) {
    return BilinearAt(f, row, col, x, y);
}

float meteointerpol::SplineTermAt(int f, float spline_value, double x, double y) const {
    if (!splines->IsMissing(spline_value)) return spline_value;
    // IdwAt takes the station positions of file 0 and only the values of file f, so (x, y) must be
    // rotated whenever anisotropy is on.
    return IdwAt(station_values[static_cast<std::size_t>(f)].data(), x, y);
}

void meteointerpol::ReleaseMesh() {
    // The splines go before the matrices they were built on. The frees below need mesh_rows and
    // mesh_columns as they were at allocation.
    splines.reset();
    for (float** m : {mesh_station_index, mesh_x, mesh_y, mesh_values, mesh_second_derivatives})
        if (m != nullptr) FreeMatrix(m, 1, mesh_rows, 1, mesh_columns);
    // Null pointers make a repeated call find nothing to free, and RowInputs takes a null spline
    // grid as not in use.
    mesh_station_index = mesh_x = mesh_y = mesh_values = mesh_second_derivatives = nullptr;
    if (gradient_spline_grid != nullptr) FreeMatrix(gradient_spline_grid, 1, nrows, 1, ncols);
    gradient_spline_grid = nullptr;
    if (spline_grid != nullptr) FreeMatrix(spline_grid, 1, nrows, 1, ncols);
    spline_grid = nullptr;
    lookup_grids.clear();
}
