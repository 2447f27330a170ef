#pragma once
// Regression regions: the ranking of a region grid and the weights that
// blend the regressions of neighbouring regions near their borders.
#include <vector>

#include "framework/region_record.h"
#include "framework/zone_record.h"

namespace fq {

inline constexpr int kLargestRegionCode = 32767;
inline constexpr int kMaxRegions = 30;

struct region_ranking {
    std::vector<region_record> table;  // 0..n; record 0 unused
    std::vector<int> code_index;       // codes 0..largest_code; 0: no region
    int number_of_regions = 0;
    int largest_code = 0;
};

enum class region_ranking_status { ok, invalid_code, too_many_regions };

// Ranks the regions of the domain cells (zone value not nodata) of rows
// 1..nrows, columns 1..ncols; on failure fault_row/fault_col name the cell.
region_ranking_status RankRegionCells(float** regions, float** zones, int nrows, int ncols, float nodata,
                                      region_ranking& result, int& fault_row, int& fault_col);

// The blending grids; second and third may be null (fewer regions).
struct region_weight_grids {
    float** weights1 = nullptr;
    float** regions2 = nullptr;
    float** weights2 = nullptr;
    float** regions3 = nullptr;
    float** weights3 = nullptr;
};

// Every cell of the region grid whose zone value is not above nodata
// becomes nodata; every cell of the blending grids becomes nodata, to be
// filled row by row.
void ClearRegionsOutsideDomain(float** regions, float** zones, int nrows, int ncols, float nodata,
                               const region_weight_grids& g);

// The blending grids of row i for number_of_regions regions with the
// transition radius r in cells (r > 0).
void FillRegionWeightRow(int i, float** regions, float** zones, const row_extent* extents, int nrows, int ncols,
                         float nodata, int number_of_regions, double r, const region_weight_grids& g);

// The weights of one cell with three or more regions, from the weight w1 of
// its own region (already blended as for two regions) and the distances d2
// and d3 in cells to the nearest cells of the second and third region.
void ThreeRegionWeights(double r, double d2, double d3, double& w1, double& w2, double& w3);

}  // namespace fq
