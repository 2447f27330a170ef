#pragma once
// The zone table of a zone grid: one record per zone code that occurs,
// ascending by code, the index from code to record and the first and last
// domain column of every row. Domain cells are those whose value differs
// from nodata.
#include <vector>

#include "framework/zone_record.h"

namespace fq {

inline constexpr int kLargestZoneCode = 32767;
inline constexpr int kMaxZones = 16000;

// The code of a zone-grid value: only whole numbers 0..32767 are codes.
inline bool ZoneCodeOf(float value, int& code) {
    if (!(value >= 0.0f && value <= static_cast<float>(kLargestZoneCode))) return false;
    code = static_cast<int>(value);
    return static_cast<float>(code) == value;
}

struct zone_ranking {
    // Record 0 holds no zone; its rel is the domain area, total weight x
    // cell size^2 / 1e6.
    std::vector<zone_record> table;
    std::vector<int> code_index;      // codes 0..largest_code; 0: no zone
    std::vector<row_extent> extents;  // rows 0..nrows; row 0 unused
    int number_of_zones = 0;
    int largest_code = 0;
};

enum class zone_ranking_status { ok, invalid_code, too_many_zones, no_zones };

// The cell that stopped the ranking.
struct zone_ranking_fault {
    int row = 0;
    int col = 0;
    float value = 0.0f;
};

// Ranks the zones of rows 1..nrows, columns 1..ncols. Each domain cell
// weighs its weights value (1 without weights). The extents are filled
// even when no zone is found; on invalid_code and too_many_zones the rest of
// result is unspecified.
zone_ranking_status RankZoneCells(float** zones, float** weights, int nrows, int ncols, float nodata,
                                  float cellsize, zone_ranking& result, zone_ranking_fault& fault);

}  // namespace fq
