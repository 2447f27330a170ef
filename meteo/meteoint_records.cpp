// The records of the input files: read on to the next step's, checked for
// their dates and taken as the current values and regression parameters.
#include "meteo/meteoint.h"

#include <vector>

#include "meteo/meteo_methods.h"

// Moves the input files on by one record and copies the result into the members the row loop
// reads. ReadNextRecords drives this: station files first, then regression files, then the grid
// list, as far as the method uses them, and it stops as soon as end_of_data is set. The current
// date comes from station file 0, or from region 1 or the grid list where there are no stations.
// The copies may be changed afterwards, through station_values or SetRegressionParams, until the
// next record replaces them.
void meteointerpol::TakeStationRecords() {
    station_values.resize(station_files.size());
    all_values_equal.resize(station_files.size());
    for (std::size_t f = 0; f < station_files.size(); ++f) {
        station_values[f] = station_files[f]->values();
        all_values_equal[f] = station_files[f]->all_values_equal();
    }
}

// Must follow any change to station_values: a stale flag lets the row loop give every cell the
// first valid value. A record 0, 0, 0 corrected to 0, 0.2, 0 has to lose its flag. An f out of
// range is ignored.
void meteointerpol::RecomputeAllValuesEqual(int f) {
    if (f < 0 || f >= static_cast<int>(station_values.size())) return;
    const std::size_t i = static_cast<std::size_t>(f);
    all_values_equal[i] = fq::AllValidValuesEqual(station_values[i], stations[i].count, nodata_value) ? 1 : 0;
}

void meteointerpol::ReadNextRecords() {
    if (end_of_data) return;
    if (fq::UsesStationFiles(method)) {
        station_files[0]->NextRecord(*out, end_date_key, end_of_data);
        if (end_of_data) return;
        SetCurrent(station_files[0]->date());
        std::vector<const fq::station_file*> files;
        for (std::size_t f = 1; f < station_files.size(); ++f) {
            station_files[f]->NextRecord(*out, end_date_key, end_of_data);
            // Returns before the copy, so station_values keep the previous record until all files
            // have read on and their dates were checked.
            if (end_of_data) return;
        }
        for (const auto& f : station_files) files.push_back(f.get());
        fq::CheckStationDates(*out, files, station_files[0]->date());
        TakeStationRecords();
    }
    if (fq::UsesRegressionFiles(method)) {
        // Without stations region 1's dates end the data at the end date.
        if (method == fq::kRegression && fq::date_key(current_year, current_month, current_day, current_hour) >=
                                             end_date_key) {
            end_of_data = 1;
            return;
        }
        for (int r = 1; r <= region_count; ++r) {
            regression_files[r]->NextRecord(*out, end_of_data);
            if (end_of_data) return;
        }
        const bool m3 = method == fq::kIdwAndRegression;
        const fq::calendar_date reference = m3 ? station_files[0]->date() : regression_files[1]->date();
        // With stations, every region is compared with station file 0; without them region 1 is
        // itself the reference and the comparison starts at region 2.
        for (int r = m3 ? 1 : 2; r <= region_count; ++r)
            fq::CheckRegressionDate(*out, name, m3 ? station_file_names[0] : regression_file_names[r], reference,
                                    regression_file_names[r], regression_files[r]->date());
        if (!m3) SetCurrent(reference);
        TakeRegressionRecords();
    }
    if (method == fq::kReadGrids) {
        grid_list->NextRecord(*out, end_date_key, end_of_data);
        if (!end_of_data) SetCurrent(grid_list->date());
    }
}

void meteointerpol::TakeRegressionRecords() {
    // Element 0 stays unused, so region numbers index the vector directly.
    regression.assign(static_cast<std::size_t>(region_count) + 1, {});
    for (int r = 1; r <= region_count; ++r) {
        regression_files[r]->CheckParams(*out, nodata_value);
        regression[r] = regression_files[r]->params();
    }
}

// Record layout: c1 s1 z1 c2 s2 z2 c3 s3 A bx by.
void meteointerpol::GetRegressionParams(int r, float& z1, float& z2, float* c, float* s) {
    // With nodata_value -9999 this gives 9998. The loop below also sets element 0, so c and s need
    // room for four floats.
    const float missing = -nodata_value - 1.0f;
    for (int k = 0; k <= 3; ++k) c[k] = s[k] = missing;
    z1 = z2 = missing;
    if (!fq::UsesRegressionFiles(method) || r < 1 || r >= static_cast<int>(regression.size())) return;
    const fq::regression_params& p = regression[static_cast<std::size_t>(r)];
    for (int k = 1; k <= 3; ++k) {
        // For k = 2 this reads p[3] and p[4], which are c2 and s2 in the record layout.
        c[k] = p[static_cast<std::size_t>(3 * (k - 1))];
        s[k] = p[static_cast<std::size_t>(3 * (k - 1) + 1)];
    }
    z1 = p[2];
    z2 = p[5];
}

// Leaves z1 and the last three elements of the record as read. A region out of range is ignored.
void meteointerpol::SetRegressionParams(int r, const float* c, const float* s, float z2) {
    if (r < 1 || r >= static_cast<int>(regression.size())) return;
    fq::regression_params& p = regression[static_cast<std::size_t>(r)];
    for (int k = 1; k <= 3; ++k) {
        p[static_cast<std::size_t>(3 * (k - 1))] = c[k];
        p[static_cast<std::size_t>(3 * (k - 1) + 1)] = s[k];
    }
    p[5] = z2;
}
