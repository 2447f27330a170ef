#pragma once
// What the control-file reader hands to the application once every reading
// stage is done. The meteorological names and the output list are copies
// the application keeps; every pointer stays owned by the reader, which
// frees it in its release.
#include <string>
#include <vector>

#include "framework/grid_header.h"
#include "framework/zone_record.h"

class landuse_class;
class soil_class;
class multilayer_landuse_class;
class irrigation_type_class;
struct region_record;

struct control_settings {
    std::string compiled_control_file_path;  // every component reads this file

    // [output_interval]
    int output_interval = 0;  // screen-output interval, hours
    int report_missing_stations = 0;
    int third_flag = 0;
    float min_to_int_end = 0.0f;  // minutes

    // [meteo_data_count], [coordinates], [meteo_names]
    int meteo_count = 0;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float reference_meridian = 0.0f;
    float time_shift = 0.0f;  // data time to local time, hours
    std::vector<std::string> meteo_names;  // elements 1..meteo_count

    // [output_list]: element 0 holds the count, 1..n the codes; empty for none.
    int output_list_count = 0;
    std::vector<int> output_list;

    int grid_count = 0;  // grids the reader entered after entries 1 and 2

    int* zone_code_index = nullptr;
    zone_record* zone_table = nullptr;
    row_extent* row_extents = nullptr;
    int number_of_zones = 0;
    int largest_zone_code = 0;

    region_record* region_table = nullptr;
    int number_of_regions = 0;
    int largest_region_code = 0;
    int* region_code_index = nullptr;

    fq::grid_geometry geometry;

    long start_hour = 0, start_day = 0, start_month = 0, start_year = 0;
    long end_hour = 0, end_day = 0, end_month = 0, end_year = 0;

    landuse_class* landuse_table = nullptr;
    soil_class* soil_table = nullptr;
    irrigation_type_class* irrigation_table = nullptr;  // model variant 2 with irrigation only
    multilayer_landuse_class* multilayer_table = nullptr;  // none without [multilayer_landuse]
};
