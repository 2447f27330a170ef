#pragma once
// Where the surface water of one cell flows: the cell's type, its steepest
// descent and exposure, the flow weights toward its eight neighbours and the
// plan curvature that decides whether the flow spreads to the side cells.
// Directions 1..8 run clockwise from north (N, NE, E, SE, S, SW, W, NW).
namespace fq {

enum surface_cell_type : int { kNoCellType = 0, kRiverCell = 1, kInteriorCell = 2, kBorderCell = 3 };

// Row and column offsets of directions 1..8 (element 0 unused).
inline constexpr int kDirRow[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr int kDirCol[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr bool IsDiagonal(int d) { return d % 2 == 0; }
// The direction from the neighbour in direction d back to the cell.
inline constexpr int Opposite(int d) { return (d + 3) % 8 + 1; }

// The levels around one cell. A level is the elevation, plus the water depth
// when the flow follows the water surface; a neighbour outside the grid or
// with a zone value of 0 or less has no depth.
struct surface_cell_levels {
    double L = 1.0;         // cell size [m]
    float own = 0.0f;       // level of the cell
    float level[9] = {};    // levels of neighbours 1..8
    float ground[9] = {};   // their elevations without water
    bool counts[9] = {};    // inside the grid with a zone value above 0
    bool same_zone[9] = {}; // inside the grid in the cell's own zone
    bool river = false;     // river width and depth both above 0
    bool interior = false;  // not on the grid's edge and every neighbour counts
};

struct slope_aspect {
    double slope = 0.0;   // greatest drop per metre (border ties: degrees)
    double aspect = 0.0;  // degrees clockwise from north
    int cell_type = kNoCellType;
};

slope_aspect SlopeAspect(const surface_cell_levels& c);

struct flow_weight_input {
    const surface_cell_levels* levels = nullptr;
    slope_aspect sa;
    float plan_curvature = 0.0f;
    bool single_direction = false;  // flow path methods 2 and 4
};

struct flow_weights {
    float w[9] = {};  // weights 1..8, summing to 1 or all 0
    int main_direction = 0;
    int cell_type = kNoCellType;
};

// The weights of a land cell: along the aspect and its two side directions
// on interior cells, else by the drops toward lower neighbours of the zone.
// Water never goes to a higher neighbour nor to one of another zone.
flow_weights FlowWeights(const flow_weight_input& in);

// The number of directions whose weight moved by at most 0.01.
int UnchangedWeights(const float* old_w, const float* new_w);

// The plan curvature at the centre of a 3x3 elevation window (row by row
// from NW to SE); nodata when any of the nine is nodata.
float PlanCurvature(const float* window, double L, float nodata);

// The plan curvature of a whole grid (rows 1..nrows, columns 1..ncols): the
// outer rows and columns and cells next to nodata are filled, in row order,
// by the mean of their valid neighbours wherever the elevation is valid.
void PlanCurvatureGrid(float** elevation, float** curvature, int nrows, int ncols, double L, float nodata);

// The mean of the valid values among the neighbours of (r, c) inside the
// grid, written to the cell; without any the cell keeps its value.
void FillFromNeighbours(float** grid, int nrows, int ncols, int r, int c, float nodata);

}  // namespace fq
