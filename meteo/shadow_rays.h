#pragma once
// Terrain shading: from every domain cell a ray runs toward the sun over
// the elevation grid, rising by the tangent of the sun's elevation; a cell
// whose ground rises above the ray shades the cell the ray started from.
// Rows run from 1 (north) to nrows, columns from 1 (west) to ncols.

namespace fq {

struct shadow_ray {
    int column_step = 1;      // +1: the sun is to the east, -1: to the west
    int row_step = 1;         // rows change by -row_step: +1 moves north
    bool along_rows = true;   // one row per move, else one column
    int major = 0;            // line steps along the main axis
    int minor = 0;            // and across it (the line's slope is minor / major)
    double height_step = 0.0; // rise of the ray per move
    // With a low sun (elevation at most 0.3 rad) a blocked ray also shades
    // every cell it passed, which then is not traced again.
    bool low_sun = false;
};

// The ray toward the sun at azimuth (from north through east) and
// elevation, radians.
shadow_ray ShadowRayToward(double azimuth, double elevation, float cellsize, int nrows, int ncols);

struct shading_grids {
    float* const* elevation = nullptr;
    float* const* reference = nullptr;  // domain: not nodata
    float** shape = nullptr;            // 1 shaded, 0 not; nodata outside the domain
    int nrows = 0;
    int ncols = 0;
    float nodata = 0.0f;
    float max_elevation = 0.0f;  // a ray that reaches it cannot be blocked any more
};

// Largest elevation of the domain cells; -1e10 when there are none.
float MaxDomainElevation(float* const* elevation, float* const* reference, int nrows, int ncols, float nodata);

// The ray from the domain cell (row, col); it ends where its next cell
// would leave the grid. With a low sun path_rows and path_cols have room
// for max(nrows, ncols) + 1 cells (else they are not used). A cell already
// shaded is not traced.
void TraceShadowRay(const shading_grids& g, const shadow_ray& ray, int row, int col, int* path_rows,
                    int* path_cols);

// Rays from every domain cell. With a low sun they start at the edge away
// from the sun, so that the cells shaded on the way need no ray of their
// own, the lines across the rays' main axis in turn and each line's cells
// in parallel; with a high sun the rows run in parallel. The result does
// not depend on the number of threads. The shape grid's domain cells must
// hold 0 before.
void CastShadows(const shading_grids& g, const shadow_ray& ray, int* path_rows, int* path_cols);

}  // namespace fq
