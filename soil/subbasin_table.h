#pragma once
// The subbasins of the soil model: the zones of its own zone grid
// "zonegrid_soilmodel", ascending by code. Every array per subbasin that
// the soil model hands to irrigation, groundwater and routing is indexed by
// this table.
#include <vector>

#include "framework/zone_record.h"

namespace fq {

inline constexpr int kLargestSubbasinCode = 32767;
inline constexpr int kMaxRankedCodes = 16000;
inline constexpr int kMaxSubbasins = 8000;

// Records 0..N: per subbasin n and RelCellSum the summed cell weights, sx
// the cell count, zonenwert the code and rel the share of the total weight;
// record 0 holds zonenwert 1 and in rel the area of all subbasins [km2].
struct subbasin_table {
    std::vector<zone_record> records;
    std::vector<int> code_index;  // codes 0..largest_code; 0: no subbasin
    int number = 0;
    int largest_code = 0;
};

enum class subbasin_code { ok, out_of_range, not_whole, zero };

// The code of a cell value. Codes are whole numbers 1..32767: the range is
// judged on the value rounded to the nearest integer; 0 is no subbasin.
subbasin_code SubbasinCodeOf(float value, int& code);

struct subbasin_fault {
    subbasin_code reason = subbasin_code::ok;  // ok: too many codes
    float value = 0.0f;
};

// The codes of the grid's cells within the row extents (rows 1..nrows)
// that are not nodata, one record each ascending by code, weights still
// zero. False at the first code refused or beyond 16000 codes.
bool RankSubbasinCodes(float** grid, const row_extent* extents, int nrows, float nodata, subbasin_table& table,
                       subbasin_fault& fault);

enum class subbasin_completion { ok, no_subbasins, too_many_subbasins };

// Counts the cells and weights (weights null: 1 per cell) of the same
// cells as RankSubbasinCodes into the records and sets the shares and the
// area.
subbasin_completion CompleteSubbasins(float** grid, float** weights, const row_extent* extents, int nrows,
                                      float nodata, float cellsize, subbasin_table& table);

}  // namespace fq
