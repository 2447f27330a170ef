#pragma once
// Base of every model component: shared geometry, the grid table, the zone
// table, dates, the weighted statistics accumulator, the log and the
// standard error reports.
#include <cstdio>
#include <string>

#include "framework/date_key.h"
#include "framework/grid_header.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/value_checks.h"
#include "framework/zone_record.h"

namespace fq {
struct output_moments;
}
class landuse_class;
class soil_class;
class multilayer_landuse_class;

class modelobject : public memory_handling {
public:
    modelobject(std::ostream& os, const std::string& control_file_path);

    virtual void WriteLog(const std::string& message);
    virtual void SetEndDate(long year, long month, long day, long hour);
    virtual void SetOutputInterval(int hours);
    virtual int GetOutputInterval();
    virtual float GetHourShift();

    // The six grid values, as one record.
    fq::grid_geometry Geometry() const { return {ncols, nrows, xllcorner, yllcorner, cellsize, nodata}; }
    void SetGeometry(const fq::grid_geometry& g) {
        ncols = g.ncols;
        nrows = g.nrows;
        xllcorner = g.xllcorner;
        yllcorner = g.yllcorner;
        cellsize = g.cellsize;
        nodata = g.nodata;
    }

    // Grid table.
    virtual int FindGridIndex(const std::string& label);
    virtual int GetGridIndex(const std::string& label);
    virtual int GetGridIndex(const std::string& a, const std::string& b, const std::string& c);
    virtual int GetGridIndex(const std::string& a, const std::string& b, const std::string& c,
                             const std::string& d);
    virtual void RegisterGrid(int index, const std::string& file_name, float** grid, float*** stack,
                              int last_layer, const std::string& label, int write_code);
    virtual void UnregisterGrid(int index);

    [[noreturn]] virtual void ControlFileError(const std::string& what, const std::string& where);
    [[noreturn]] virtual void WriteError(const std::string& path, int code);
    [[noreturn]] virtual void ReadError(const std::string& path, int code);
    // A grid written whole that could not take its name (27).
    [[noreturn]] void RenameError(const std::string& path);

    // Weighted statistics of grid values above nodata + 1.
    virtual void ResetStatistics(double nodata_value);
    virtual void AddToStatistics(double value, float weight);
    virtual void GetStatistics(float& count, float& minimum, float& maximum, float& sum, float& mean,
                               float& stddev);

    // ---- grid files and output by write code ----
    // Reads a binary stack matching the model geometry into a new stack
    // stored through stack; returns its last layer index.
    virtual int ReadStackGrid(const std::string& path, float**** stack);
    // Reads a text or binary grid matching the model geometry into *grid
    // (allocated first when allocate is set); fill = 1 replaces the file's
    // nodata and fills holes inside the domain.
    virtual void ReadGrid(const std::string& path, float*** grid, int fill, bool allocate, bool verbose);
    virtual void WriteStackGrid(const std::string& path, float*** stack, int last_layer);
    // Binary grid with nodata outside the row extents (also in the matrix)
    // and the weighted statistics of the cells within them in its header.
    virtual void WriteGrid(const std::string& path, float** grid);
    virtual void WriteDoubleGrid(const std::string& path, double** grid);
    // One output step of a registered grid by its write code.
    virtual void WriteStackGridByCode(int index);
    virtual void WriteGridsByCode(int index);
    // What a step at the end date writes, the grids of write code 3, the
    // minima and maxima and the run's sums and means, owed at the end of
    // every run by each registered grid that no step at the end date
    // wrote: the run's data ended early, or its component computes only
    // every n-th step and the last was not one. Written as of the last
    // step's date.
    void WriteOwedEndOfRunGrids(long hour, long day, long month, long year);
    // The files of entry e due at moments m; without step_grids only those
    // a run's end owes.
    // stack_replaces_grid: the stack follows under the grid's own name.
    void WriteDueFiles(gridinfo_entry& e, const fq::output_moments& m, bool step_grids,
                       bool stack_replaces_grid = false);
    void UpdateGridsByCode(int index, bool stack_replaces_grid);

    // ---- control-file access ----
    // Positions the open control file after the line whose first word is
    // key; a missing required key is error 17.
    virtual bool FindSection(const std::string& key, bool required);
    // One value, then the rest of its line into rest. A value that cannot be
    // read prints the read dump and ends with error 17; so does a word
    // longer than max_length.
    virtual int ReadValue(std::FILE* file, int& target, const std::string& description, std::string& rest);
    virtual int ReadValue(std::FILE* file, long& target, const std::string& description, std::string& rest);
    virtual int ReadValue(std::FILE* file, float& target, const std::string& description, std::string& rest);
    virtual int ReadValue(std::FILE* file, double& target, const std::string& description, std::string& rest);
    virtual int ReadValue(std::FILE* file, std::string& target, const std::string& description,
                          std::string& rest, std::size_t max_length = 1200);
    // A word and an int on one line (a file name and its write code).
    virtual int ReadPair(std::FILE* file, std::string& first, int& second, const std::string& description,
                         std::string& rest, std::size_t max_length = 1200);
    // As ReadValue, and the value must lie in b (a count in low..high):
    // otherwise it is refused with 17, naming the control file, the line,
    // the section (by default "[" + object name + "]") and the entry.
    double ReadInRange(std::FILE* file, double& target, const std::string& description, std::string& rest,
                       const fq::value_bounds& b, const std::string& section = {});
    float ReadInRange(std::FILE* file, float& target, const std::string& description, std::string& rest,
                      const fq::value_bounds& b, const std::string& section = {});
    int ReadCountInRange(std::FILE* file, int& target, const std::string& description, std::string& rest,
                         long low, long high, const std::string& section = {});
    // Where a control-file entry was read: the control file, the line
    // (0: left out), the section and the entry named by its description.
    fq::value_place ControlPlace(const std::string& description, long line = 0,
                                 const std::string& section = {}) const;
    // The line of the entry whose rest of line was just read into rest.
    static long LineOfLastEntry(std::FILE* file, const std::string& rest);


    virtual double Interpolate(double x1, double y1, double x2, double y2, double x);
    virtual void SetState(int s);
    virtual void Release();

    int output_list_count = 0;
    int* output_list = nullptr;  // element 0 holds the count
    float min_to_int_end = 0.0f;
    float hour_shift = 0.0f;
    int days_per_month[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string key_buffer;    // scratch: section keys
    std::string line_buffer;   // scratch: rest of control-file lines
    std::string control_file_path;
    std::FILE* control_file = nullptr;

    // statistics accumulator
    double stat_weight_sum = 0.0;
    double stat_min = 0.0;
    double stat_max = 0.0;
    double stat_sum = 0.0;
    double stat_sum_sq = 0.0;
    double stat_nodata = 0.0;
    bool stat_started = false;

    int ncols = 0;
    int nrows = 0;
    float xllcorner = 0.0f;
    float yllcorner = 0.0f;
    float cellsize = 0.0f;
    float nodata = 0.0f;
    float** cell_weights = nullptr;  // RelCellArea when registered
    float grid_header[12] = {};
    zone_record* zone_table = nullptr;
    int* zone_code_index = nullptr;
    row_extent* row_extents = nullptr;  // rows 1..nrows
    int number_of_zones = 0;
    int largest_zone_code = 0;
    long current_hour = 0, current_day = 0, current_month = 0, current_year = 0;
    long end_hour = 0, end_day = 0, end_month = 0, end_year = 0;
    long date_factor_year = fq::kDateKeyYear;
    long date_factor_month = fq::kDateKeyMonth;
    long date_factor_day = fq::kDateKeyDay;
    long date_factor_hour = 1;
    long end_date_key = 0;
    multilayer_landuse_class* multilayer_table = nullptr;
    landuse_class* landuse_table = nullptr;
    soil_class* soil_table = nullptr;
    gridinfo_entry* gridinfo = nullptr;
    int output_interval = 1;
};
