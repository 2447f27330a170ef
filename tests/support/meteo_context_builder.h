#pragma once
// The one way tests and benchmarks fill a meteorological variable's
// context: the test model's grid and zones, the whole of 2000, the hour
// stamps 60 minutes before the step's end, daily screen output and one
// regression region; a test then sets only what it is about.
#include <string>

#include "meteo/meteo_context.h"
#include "tests/support/model_context_builder.h"

namespace fqtest {

inline meteo_context TestMeteoContext(const std::string& control_file, const zone_data& z, float cellsize,
                                      float nodata, int result_index) {
    meteo_context c;
    c.min_to_int_end = 60.0f;
    c.geometry = {z.ncols, z.nrows, 0.0f, 0.0f, cellsize, nodata};
    c.control_file_path = control_file;
    c.output_interval = 24;
    c.gridinfo = z.table;
    c.result_index = result_index;
    c.zone_code_index = z.code_index;
    c.zone_table = z.zones;
    c.row_extents = z.extents;
    c.number_of_zones = z.number_of_zones;
    c.largest_zone_code = z.largest_zone_code;
    c.number_of_regions = 1;
    c.largest_region_code = 1;
    c.start = {0, 1, 1, 2000};
    c.end = {24, 31, 12, 2000};
    return c;
}

}  // namespace fqtest
