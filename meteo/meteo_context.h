#pragma once
// What a meteorological variable receives at construction: the grid with
// its zones and regression regions, the run's first and last step, the
// screen and statistics output and the land-use tables some methods read.
#include <string>

#include "framework/calendar_date.h"
#include "framework/grid_header.h"
#include "framework/gridinfo_entry.h"
#include "framework/zone_record.h"

class landuse_class;
class multilayer_landuse_class;
struct region_record;

struct meteo_context {
    float min_to_int_end = 0.0f;     // minutes from the data's hour stamp to the end of the step
    fq::grid_geometry geometry;
    std::string control_file_path;   // the compiled control file
    int output_interval = 1;         // screen-output interval, hours
    int output_list_count = 0;
    int* output_list = nullptr;      // zone codes at 1..count; element 0 is set to the count
    gridinfo_entry* gridinfo = nullptr;
    int result_index = 0;            // the grid table entry the result grid takes
    int* zone_code_index = nullptr;
    zone_record* zone_table = nullptr;
    row_extent* row_extents = nullptr;
    int number_of_zones = 0;
    int largest_zone_code = 0;
    region_record* region_table = nullptr;
    int number_of_regions = 0;
    int largest_region_code = 0;
    int* region_code_index = nullptr;  // null: the whole grid is one region
    fq::calendar_date start;           // the first step's date
    fq::calendar_date end;             // the last step's date
    landuse_class* landuse_table = nullptr;
    multilayer_landuse_class* multilayer_table = nullptr;
};
