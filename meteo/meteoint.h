#pragma once
// One meteorological input variable: its station data interpolated onto
// the grid every time step. The interpolation is not built yet: a control
// file that names a variable is refused at construction, naming the
// variable's section, so that no run goes on without its input.
#include <cstdint>
#include <ostream>
#include <string>

#include "framework/gridinfo_entry.h"
#include "framework/modelobject.h"
#include "framework/statistics_registry.h"
#include "framework/zone_record.h"

struct region_record;

class meteointerpol : public modelobject {
public:
    // status: 0, or the code of the failure (104 while the interpolation
    // is not built).
    meteointerpol(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                  const std::string& name, float min_to_int_end, float xllcorner, float yllcorner,
                  float cellsize, float nodata, const std::string& control_file_path, int unused,
                  int output_interval, int output_list_count, int* output_list, gridinfo_entry* grid_table,
                  int result_index, int* zone_code_index, zone_record* zone_table, row_extent* row_extents,
                  int number_of_zones, int largest_zone_code, region_record* region_table,
                  int number_of_regions, int largest_region_code, int* region_code_index, int ncols,
                  int nrows, std::int64_t start_hour, std::int64_t start_day, std::int64_t start_month,
                  std::int64_t start_year, std::int64_t end_hour, std::int64_t end_day,
                  std::int64_t end_month, std::int64_t end_year, landuse_class* landuse,
                  multilayer_landuse_class* multilayer);

    virtual void SetReportMissingStations(int flag);
    virtual void SetHourShift(float hours);
    virtual void GetDate(long& hour, long& day, long& month, long& year);
    virtual void InterpolateStep(long hour, long day, long month, long year);
    virtual void ReadNextRecords();
    virtual bool IsEndOfData();
    virtual void SetEndDateToCurrent();
    virtual void FlushStatistics();
    virtual void WriteResultGrid();
    void Release() override;

    std::string name;
    int report_missing_stations = 0;
    int result_index = 0;
};
