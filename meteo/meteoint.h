#pragma once
// One meteorological input variable: its own control-file section, its
// station, regression or grid list files and its result grid, filled every
// step by a parallel loop over the grid rows.
#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/modelobject.h"
#include "framework/owned_grids.h"
#include "framework/row_messages.h"
#include "framework/statistics_registry.h"
#include "framework/tsplines.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_record.h"
#include "meteo/idw_interpolation.h"
#include "meteo/lookup_grids.h"
#include "meteo/meteo_context.h"
#include "meteo/grid_list_file.h"
#include "meteo/regression_file.h"
#include "meteo/station_file.h"

struct region_record;

// needs: fq::labels::kRelCellArea, kCoordX, kCoordY; when present
//        kRegressionRegions, kRegressionRegions2, kRegressionRegions3
//        and kRegressionWeights1..3.
// provides: its variable under the section's name (kTemperature,
//        kPrecipitation, ...); kScalingGridPrefix + name for the scenario
//        grids; kCoordXRotPrefix, kCoordYRotPrefix + name with anisotropy.
class meteointerpol : public modelobject {
public:
    // status: 0, or the code of the failure (also thrown).
    meteointerpol(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                  const std::string& name, const meteo_context& ctx);

    virtual void SetReportMissingStations(int flag);
    virtual void SetHourShift(float hours);
    virtual void GetDate(long& hour, long& day, long& month, long& year);
    virtual void InterpolateStep(long hour, long day, long month, long year);
    virtual void ReadNextRecords();
    virtual bool IsEndOfData();
    virtual void SetEndDateToCurrent();
    virtual void FlushStatistics();
    virtual void ReadControlFile();
    virtual void DetectMeshOrientation();
    virtual void MakeRotatedCoordGrids();
    virtual void CheckAnisotropy();
    virtual void AverageStationDistances();
    // Station mesh of methods 5-8 (station file 0, rotated coordinates).
    virtual void ChooseLookupStations(int number_of_files);
    virtual int FindStationInWindow(double px, double py, double dx_lo, double dx_hi, double dy_lo, double dy_hi);
    virtual float BilinearValue(int f, int row, int col, double* scratch, double x, double y);
    virtual void BuildSplineMesh(int f);
    virtual int AnyNonZero(int* a, int n);
    virtual void WriteResultGrid();
    void Release() override;

    // The value routines for one point; scratch holds at least the stations
    // of file 0 + 1 doubles. The row loop calls the same arithmetic without
    // dispatch.
    virtual float IdwValue(int f, double* scratch, double x, double y);
    virtual float IdwValueAnisotropic(int f, double* scratch, double x, double y);
    virtual float ThiessenValue(int f, double* scratch, double x, double y);
    virtual float RegressionValue(int row, int col, double x, double y, double z);
    virtual float ScenarioValue(int row, int col, double x, double y);
    virtual void UpdateScenarioPointValues();
    // Fills result_grid for every domain cell (the body of the step).
    virtual void InterpolateRows();
    // The variable at map point (x, y) of altitude z, scaled, limited and
    // scenario-adjusted; the missing marker when no value can be formed.
    virtual float InterpolatePoint(double* scratch, float x, float y, float z);

    // Current record of station file f (values 1..n, writable, e.g. by the
    // precipitation correction) and whether all its valid values are equal.
    std::vector<std::vector<double>> station_values;
    std::vector<int> all_values_equal;
    void RecomputeAllValuesEqual(int f);

    // Segment bounds, constants and slopes (elements 1..3) of region r's
    // current record; the missing marker everywhere without regression.
    void GetRegressionParams(int r, float& z1, float& z2, float* c, float* s);
    // At set-up, before the first record is read on: the interval of every
    // station file's records must serve the step (minutes, of section);
    // code 17 otherwise.
    void CheckRecordInterval(float step, const std::string& section) const;
    void SetRegressionParams(int r, const float* c, const float* s, float z2);

    std::string name;  // the section key: the variable name up to its first blank
    int report_missing_stations = 0;
    int result_index = 0;

    // the section
    int method = 0;
    std::vector<std::string> station_file_names, station_file_lines;
    std::vector<int> additional_columns;
    std::vector<std::string> regression_file_names;  // 1..region_count
    std::string result_grid_name;
    int result_write_code = 0;
    float scaling_factor = 1.0f;
    std::string statistics_file_name;
    int statistics_code = 0;
    float nodata_value = 0.0f;
    int nodata_int = 0;
    float idw_weight = 0.0f;
    int idw_weight_code = 0;
    float fraction_of_idw = 0.0f;
    float maximum_distance = 0.0f;        // squared when the weighting uses squared distances
    float maximum_distance_given = 0.0f;  // as the section gives it
    float anisotropy_slope = 0.0f;        // degrees as read, radians after set-up
    float anisotropy_ratio = 1.0f;
    float lower_limit = 0.0f, upper_limit = 0.0f, lower_replacement = 0.0f, upper_replacement = 0.0f;
    int SzenUse = 0, SzenMeth = 0, SzenNum = 0;
    float** scenario_points = nullptr;  // rows 1..SzenNum, columns 1..15
    std::vector<std::string> scenario_grid_names;  // 1..12
    float** scenario_grid = nullptr;
    int scenario_grid_index = 0;
    int scenario_month = 0;

    // set-up
    int station_file_count = 1;
    int region_count = 1;
    int largest_region_code = 0;
    int* region_code_index = nullptr;
    region_record* region_table = nullptr;
    int region_grid_index[4] = {};
    int region_weight_index[4] = {};
    float** region_grids[4] = {};
    float** region_weight_grids[4] = {};
    float** result_grid = nullptr;
    float** coord_x_grid = nullptr;
    float** coord_y_grid = nullptr;
    float** map_x_grid = nullptr;  // "CoordX" and "CoordY", never rotated
    float** map_y_grid = nullptr;
    float** coord_x_rot = nullptr;
    float** coord_y_rot = nullptr;
    int rotated_grid_index[2] = {-1, -1};
    float** elevation_grid = nullptr;
    float** reference_grid = nullptr;
    fq::calendar_date start_date;
    std::vector<fq::station_header> stations;        // per station file
    std::vector<std::vector<double>> rotated_x, rotated_y, station_radius;
    std::vector<std::unique_ptr<fq::station_file>> station_files;
    std::vector<std::unique_ptr<fq::regression_file>> regression_files;  // 1..region_count
    std::unique_ptr<fq::grid_list_file> grid_list;
    std::vector<fq::regression_params> regression;  // current record per region 1..region_count
    std::vector<double> region_mean_row, region_mean_col;  // 1..region_count
    fq::idw_settings idw;
    double avg_horizontal_distance = -9999.0, avg_vertical_distance = -9999.0;
    double lookup_tolerance = 0.25;
    // methods 5 and 6: the corners of every cell (both files share file 0's)
    std::vector<fq::lookup_grids> lookup_grids;
    // methods 7 and 8: the mesh [1..mesh_rows][1..mesh_columns], row 1 north
    static constexpr float kSplineMarker = -9999.0f;  // missing node values of the splines
    int mesh_rows = 0, mesh_columns = 0;
    float** mesh_station_index = nullptr;
    float** mesh_x = nullptr;
    float** mesh_y = nullptr;
    float** mesh_values = nullptr;
    float** mesh_second_derivatives = nullptr;
    float** gradient_spline_grid = nullptr;  // method 8: the splined gradients of file 1
    float** spline_grid = nullptr;           // methods 7 and 8: the step's spline of file 0
    std::unique_ptr<TSplines> splines;
    int end_of_data = 0;
    std::string header_text;
    std::unique_ptr<zonalstatistic> zone_statistics;
    statistics_registry* registry = nullptr;
    int registry_capacity = 0;

private:
    void InterpolateRow(int row);
    // The row's set-up and the value of its cell j before scaling, false
    // where the cell keeps its content; defined beside the row loop, which
    // inlines them.
    struct row_inputs;
    row_inputs RowInputs(int row) const;
    inline bool CellValue(const row_inputs& in, int row, int j, float& v) const;
    inline bool GradientCellValue(const row_inputs& in, int row, int j, float& v) const;
    // After the first step: a domain cell that kept the grid nodata had no
    // value to form and none to keep. Code 73.
    void CheckFirstStepFormed() const;
    // A header of station file f that names no station (but for method 3)
    // or a station at the grid nodata. Code 49.
    void CheckStationHeader(int f) const;
    bool first_step_done_ = false;
    // Methods 7 and 8: the step's spline grids from the current records.
    void SplineStep();
    void SplineOf(int f, float** grid);
    // Methods 5 and 6: the bilinear value of station file f at cell (row, col).
    float BilinearAt(int f, int row, int col, double x, double y) const;
    // Methods 7 and 8: a cell's spline value, or where it has none the idw
    // of station file f.
    float SplineTermAt(int f, float spline_value, double x, double y) const;
    void ReleaseMesh();
    // Region index of the cell's layer-1 region (its nearest region outside
    // every region), and the cell whose layers stand for it.
    int LayerOneRegion(int& row, int& col) const;
    // The regression estimate; layer_one_valid tells whether the region
    // the cell's layers stand for has a valid c1.
    float RegressionAt(int row, int col, double x, double y, double z, bool* layer_one_valid = nullptr) const;
    float IdwAt(const double* values, double x, double y) const;
    float ScenarioAt(int row, int col, double x, double y) const;
    // The cell whose scenario grid value a point takes: its own, or the
    // nearest domain cell where the grid holds no value (outside the
    // domain), kept per cell once found.
    void ScenarioCellOfPoint(int& row, int& col);
    std::unordered_map<long, std::pair<int, int>> point_scenario_cells_;
    // Scaling, limits and scenario of a formed value.
    float Finish(float v, int row, int col, double x, double y) const;
    void TakeStationRecords();
    // Every such cell with the report flag set, otherwise the first one only.
    void ReportNoStation(int row, const char* prefix, double x, double y) const;
    mutable std::atomic<bool> no_station_reported_{false};
    mutable fq::row_messages row_notes_{1, 0};  // per row 1..nrows, of the step in progress
    fq::owned_grids rotated_grids_;       // coord_x_rot and coord_y_rot
    fq::owned_grids result_grids_;        // result_grid and the month's scenario_grid
    // The section in its parts: the station file lines, and with SzenUse 1
    // the scenario's method and its grid names or its point rows.
    void ReadSection();
    void ReadStationFileLines();
    void ReadScenarioPart();
    void ReadScenarioGridNames();
    // A month's name that is the next section's header or no file is
    // refused at the set-up, naming the control-file line.
    void CheckScenarioGridName(int month, long line) const;
    void ReadScenarioPoints();
    // Set-up steps of the constructor, in its order.
    // The zone, elevation, cell weight and coordinate grids; code 74
    // without the cell weights.
    void FindInputGrids();
    void FindRegionGrids(int number_of_regions);
    void RegisterResultGrids();
    void ReadScenarioGrid(int month);
    // Every domain cell of a grid read for the field holds a finite number;
    // the first that does not is refused with 22.
    void CheckDomainValues(float** grid, const std::string& file, const std::string& label) const;
    // The cells whose values CheckDomainValues checks.
    bool Checked(long r, long c) const;
    void StartInputFiles();
    // The statistics' header composed and written.
    void StartZoneStatistics();
    void ComposeHeader();
    void StartStationFiles();
    void SetCurrent(const fq::calendar_date& d);
    void TakeRegressionRecords();
    void ReleaseGrids();
    // Frees what a failing constructor built before it throws.
    void DiscardBuilt();
};
