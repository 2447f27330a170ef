#pragma once
// Bicubic spline interpolation of the values at the nodes of a mesh of R
// rows and C columns onto the model grid: natural cubic splines down every
// mesh column are sampled on the rows of a raster with the model's cell size,
// splines along every raster row then give the raster nodes that model cells
// need, and every model cell takes the value of its raster node. There is no
// extrapolation: beyond the mesh the cells get the grid nodata or the missing
// marker.
#include <vector>

#include "framework/grid_header.h"
#include "framework/memory_handling.h"

class TSplines : public memory_handling {
public:
    // X, Y: node coordinates [1..R][1..C], row 1 the northernmost node of each
    // column, column 1 the westernmost. cell_x, cell_y: the coordinates of the
    // model cells on grid. (x0, y0): node (R, 1). H, V: mean node spacings.
    // M: the missing marker of the node values. zone_grid may be null (every
    // cell counts). The caller keeps ownership of every matrix handed in.
    TSplines(float** X, float** Y, float** cell_x, float** cell_y, int R, int C, const fq::grid_geometry& grid,
             float x0, float y0, float H, float V, float M, float angle, float refinement, int extension,
             float** zone_grid);
    ~TSplines() override;
    TSplines(const TSplines&) = delete;
    TSplines& operator=(const TSplines&) = delete;

    // Rotates (px, py) in place about the lower-left corner by -angle.
    virtual void Rotate(double& px, double& py);
    // Second derivatives y2[lo..hi] of the cubic spline through (x[i], y[i]);
    // a slope above 9.9e29 makes its end natural. Equal abscissas: 82.
    virtual void SecondDerivatives(const double* x, const float* y, int lo, int hi, double* y2, double slope_lo,
                                   double slope_hi);
    // The spline through x[1..n] (increasing; entry n + 1 a missing
    // sentinel) at xv, searching the bracket from klo. Values and second
    // derivatives below t + 0.01 (and values equal to the grid nodata) are
    // missing; outside the nodes or next to a missing node the result is d.
    // The result is also stored in cell.
    virtual float EvaluateSpline(const double* x, const float* y, int& klo, int& khi, const double* y2, double xv,
                                 float t, float d, int n, float& cell);
    // D2[1..R][1..C]: second derivatives down every column of V, per run of
    // valid values; the grid nodata at missing nodes.
    virtual void ColumnSecondDerivatives(float** values, float** D2);
    // Fills grid (model size) from the node values and their second derivatives.
    virtual void BuildColumns(float** values, float** D2, float** grid);
    virtual void SetupRaster();
    virtual void InterpolateToGrid(float** grid);
    virtual void MarkNeededNodes();

    // A node value, sample or cell value that carries no spline value.
    bool IsMissing(double v) const { return v < missing + 0.01 || v == grid_nodata; }

    // geometry, as handed in and derived
    float** node_x;
    float** node_y;
    float** cell_x;
    float** cell_y;
    float** zone_grid;
    int R, C, nrows, ncols;
    float x0, y0, H, V;
    float missing;
    float xllcorner, yllcorner, cellsize, grid_nodata, angle, refinement;
    int extension;
    double cos_angle = 1.0, sin_angle = 0.0;
    double x0_rotated = 0.0, y0_rotated = 0.0;
    double delta = 0.0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    int S = 0, T = 0;                          // raster rows and columns
    int kmin = 0, kmax = -1, emin = 0, emax = -1;  // needed window; empty while kmin > kmax

    // Raster index of (x, y); false when it lies off the raster.
    bool RasterIndex(double x, double y, int& k, int& e) const;
    bool InWindow(int k, int e) const { return k >= kmin && k <= kmax && e >= emin && e <= emax; }
    // The node value at raster index (k, e) inside the window.
    float Node(int k, int e) const { return raster[k - kmin + 1][e - emin + 1]; }

private:
    bool CountsForWindow(int r, int c) const;
    bool IsDomainCell(int r, int c) const;
    void ReportEqual(double a, int ia, double b, int ib);
    void RunSecondDerivatives(const double* x, const float* y, int n, double* y2);
    // One raster row k of the row stage, with the thread's work arrays.
    void RasterRow(int k);

    float** raster = nullptr;          // window rows 0..kmax-kmin+2, columns 0..emax-emin+2
    int raster_rows = 0, raster_cols = 0;
    std::vector<unsigned char> needed;  // same layout as raster
    float** sample_value = nullptr;    // [raster row 1..S][mesh column 1..C]
    float** sample_y = nullptr;
    float** sample_x = nullptr;
    std::vector<double> work_x, work_y2, work_nx;
    std::vector<float> work_v;
};
