#pragma once
// The settings every time-step submodel receives at construction, in the
// order the submodel base takes them over. Submodels that work on the soil
// model's subbasins get the subbasin table, its code index and counts in the
// zone fields; discharge routing gets the start date in the end-date fields.
#include <string>

#include "framework/grid_header.h"
#include "framework/gridinfo_entry.h"
#include "framework/zone_record.h"

class landuse_class;
class soil_class;
class multilayer_landuse_class;

struct model_context {
    float latitude = 0.0f;            // degrees, north positive
    float longitude = 0.0f;           // degrees, east positive
    float reference_meridian = 0.0f;  // longitude of the data's time zone
    float min_to_int_end = 0.0f;      // minutes from the data's hour stamp to the end of the step
    fq::grid_geometry geometry;
    std::string control_file_path;    // the compiled control file
    int output_interval = 1;          // screen-output interval, hours
    int output_list_count = 0;
    const int* output_list = nullptr;  // zone codes at 1..count; element 0 is not read
    gridinfo_entry* gridinfo = nullptr;
    int* zone_code_index = nullptr;    // null: the submodel takes over nothing and stays off
    zone_record* zone_table = nullptr;
    row_extent* row_extents = nullptr;
    int number_of_zones = 0;
    int largest_zone_code = 0;
    long end_hour = 0;
    long end_day = 0;
    long end_month = 0;
    long end_year = 0;
    float local_time_shift = 0.0f;    // hours from data time to local time
    landuse_class* landuse_table = nullptr;
    soil_class* soil_table = nullptr;
    multilayer_landuse_class* multilayer_table = nullptr;
};
