/*
 * Copies the run's settings into the context structs that the submodels are constructed with. One
 * template fills the fields that both struct types share, and each builder adds its own. The model
 * contexts build on one another: the routing's starts as a zone context, gets the soil model's
 * zones, then other end dates.
 */
#include "app/submodel_contexts.h"

#include "soil/unsatzon.h"

namespace fq {

namespace {

// What a meteorological variable and a submodel take over alike: the grid,
// its zones, the output settings and the tables.
template <class Context>
void TakeGridAndZones(const control_settings& s, gridinfo_entry* table, const std::string& path, Context& c) {
    c.min_to_int_end = s.min_to_int_end;
    c.geometry = s.geometry;
    c.control_file_path = path;
    c.output_interval = s.output_interval;
    c.output_list_count = s.output_list_count;
    c.gridinfo = table;
    c.zone_code_index = s.zone_code_index;
    c.zone_table = s.zone_table;
    c.row_extents = s.row_extents;
    c.number_of_zones = s.number_of_zones;
    c.largest_zone_code = s.largest_zone_code;
    c.landuse_table = s.landuse_table;
    c.multilayer_table = s.multilayer_table;
}

}  // namespace

meteo_context MeteoContext(control_settings& s, gridinfo_entry* table, const std::string& path, int result_index) {
    meteo_context c;
    TakeGridAndZones(s, table, path, c);
    // Points into the settings' own list rather than copying it, so the settings must outlive the
    // context and the list must not be reallocated meanwhile. An empty list gives null.
    c.output_list = s.output_list.empty() ? nullptr : s.output_list.data();
    c.result_index = result_index;
    c.region_table = s.region_table;
    c.number_of_regions = s.number_of_regions;
    c.largest_region_code = s.largest_region_code;
    c.region_code_index = s.region_code_index;
    c.start = {s.start_hour, s.start_day, s.start_month, s.start_year};
    c.end = {s.end_hour, s.end_day, s.end_month, s.end_year};
    return c;
}

model_context ZoneContext(const control_settings& s, gridinfo_entry* table, const std::string& path) {
    model_context c;
    TakeGridAndZones(s, table, path, c);
    c.latitude = s.latitude;
    c.longitude = s.longitude;
    c.reference_meridian = s.reference_meridian;
    c.output_list = s.output_list.empty() ? nullptr : s.output_list.data();
    c.end_hour = s.end_hour;
    c.end_day = s.end_day;
    c.end_month = s.end_month;
    c.end_year = s.end_year;
    c.local_time_shift = s.time_shift;
    c.soil_table = s.soil_table;
    return c;
}

// Takes the context by value, so the caller's zone context stays as it was. Only the four zone
// fields change; grid, output and land-use fields are kept. The soil model must already have its
// zone table.
model_context SubbasinContext(model_context c, const unsatzonmodellklasse& soil) {
    c.zone_code_index = soil.zone_code_index;
    c.zone_table = soil.zone_table;
    c.number_of_zones = soil.number_of_zones;
    c.largest_zone_code = soil.largest_zone_code;
    return c;
}

model_context RoutingContext(const control_settings& s, gridinfo_entry* table, const std::string& path,
                             const unsatzonmodellklasse& soil) {
    model_context c = SubbasinContext(ZoneContext(s, table, path), soil);
    // Overwrites the end date that ZoneContext has just filled in, so these lines must follow that
    // call.
    c.end_hour = s.start_hour;
    c.end_day = s.start_day;
    c.end_month = s.start_month;
    c.end_year = s.start_year;
    return c;
}

}  // namespace fq
