#include "meteo/meteoint.h"

#include "framework/console_output.h"
#include "framework/error_codes.h"

meteointerpol::meteointerpol(int& status, std::ostream& os, statistics_registry*, int, const std::string& name_in,
                             float min_to_int_end_in, float, float, float, float, const std::string& control_file,
                             int, int, int, int*, gridinfo_entry* grid_table, int result_index_in, int*,
                             zone_record*, row_extent*, int, int, region_record*, int, int, int*, int, int,
                             std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                             std::int64_t, std::int64_t, landuse_class*, multilayer_landuse_class*)
    : modelobject(fq::PrintBuildLine(os, "meteoint"), control_file), name(name_in), result_index(result_index_in) {
    object_name = "meteointerpol";
    min_to_int_end = min_to_int_end_in;
    gridinfo = grid_table;
    *out << "[" << name << "]: the meteorological variable " << name
         << " (station data interpolation) is not supported yet\n";
    status = fq::kNotSupportedYet;
}

void meteointerpol::SetReportMissingStations(int flag) { report_missing_stations = flag; }

void meteointerpol::SetHourShift(float hours) { hour_shift = hours; }

void meteointerpol::GetDate(long& hour, long& day, long& month, long& year) {
    hour = current_hour;
    day = current_day;
    month = current_month;
    year = current_year;
}

void meteointerpol::InterpolateStep(long, long, long, long) {}

void meteointerpol::ReadNextRecords() {}

bool meteointerpol::IsEndOfData() { return true; }

void meteointerpol::SetEndDateToCurrent() {}

void meteointerpol::FlushStatistics() {}

void meteointerpol::WriteResultGrid() {}

void meteointerpol::Release() { modelobject::Release(); }
