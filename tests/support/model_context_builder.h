#pragma once
// The one way tests fill a model_context: the zone data of a test model and
// its control file, then only the settings a test is about.
#include <string>

#include "framework/gridinfo_entry.h"
#include "framework/model_context.h"
#include "framework/zone_record.h"

namespace fqtest {

// The grid table and zone data of a test model (not owned).
struct zone_data {
    gridinfo_entry* table = nullptr;
    int* code_index = nullptr;
    zone_record* zones = nullptr;
    row_extent* extents = nullptr;
    int number_of_zones = 0;
    int largest_zone_code = 0;
    int nrows = 0;
    int ncols = 0;
};

class context_builder {
public:
    context_builder(const std::string& control_file, const zone_data& z, float nodata = -9999.0f) {
        c_.control_file_path = control_file;
        c_.geometry.nodata = nodata;
        c_.gridinfo = z.table;
        c_.zone_code_index = z.code_index;
        c_.zone_table = z.zones;
        c_.row_extents = z.extents;
        c_.number_of_zones = z.number_of_zones;
        c_.largest_zone_code = z.largest_zone_code;
        c_.geometry.nrows = z.nrows;
        c_.geometry.ncols = z.ncols;
    }
    context_builder& Position(float latitude, float longitude, float reference_meridian) {
        c_.latitude = latitude;
        c_.longitude = longitude;
        c_.reference_meridian = reference_meridian;
        return *this;
    }
    context_builder& Cellsize(float size) {
        c_.geometry.cellsize = size;
        return *this;
    }
    context_builder& OutputInterval(int hours) {
        c_.output_interval = hours;
        return *this;
    }
    // Zone codes at list[1..count].
    context_builder& OutputList(const int* list, int count) {
        c_.output_list = list;
        c_.output_list_count = count;
        return *this;
    }
    context_builder& EndDate(long year, long month, long day, long hour) {
        c_.end_year = year;
        c_.end_month = month;
        c_.end_day = day;
        c_.end_hour = hour;
        return *this;
    }
    context_builder& LocalTimeShift(float hours) {
        c_.local_time_shift = hours;
        return *this;
    }
    operator model_context() const { return c_; }

private:
    model_context c_;
};

}  // namespace fqtest
