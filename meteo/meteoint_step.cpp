// One step of a meteorological variable: the date check, the progress
// line, the month's scenario, the grid read or splined for the step, the
// rows and the zone statistics.
#include "meteo/meteoint.h"

#include <string>

#include "framework/console_output.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/grid_view.h"
#include "meteo/meteo_methods.h"
#include "meteo/scenario_values.h"
#include "meteo/text_format.h"

// Carries a variable through one time step. InterpolateStep first demands that the variable's
// current record has the caller's date, then brings the scenario up to date, since the rows are
// interpolated after it. Depending on the method, a spline step or a grid read from file comes
// before InterpolateRows. The finished result grid goes to the zone statistics between StartStep
// and EndStep, and at the first step it must be free of gaps before that.
void meteointerpol::InterpolateStep(long hour, long day, long month, long year) {
    if (year != current_year || month != current_month || day != current_day || hour != current_hour) {
        *out << "-----------------------------------------------------------------------------\nerror in date "
                "columns of "
             << name << "\n\nfirst Meteo data set (this is the set from which data is get:\n"
             << day << "." << month << "." << year << " " << hour << ". h\n\nbut in " << name << ":\n"
             << current_day << "." << current_month << "." << current_year << " " << current_hour
             << ". h\n\n-----------------------------------------------------------------------------\n";
        throw fq::kRegressionDatesDiffer;
    }
    if (fq::ProgressLineDue(output_interval, hour, hour_shift)) {
        // Names are right-aligned to 20 columns: a name of 12 characters gets 8 leading spaces,
        // and a longer one is printed in full.
        std::string line = name.size() < 20 ? std::string(20 - name.size(), ' ') : std::string();
        line.append(name).append(fq::FormatText(" %ld.%ld.%ld %ld. h ", day, month, year, hour));
        if (SzenUse == 1) line += "using scenarios!";
        fq::WriteLocked(*out, line + "\n");
    }
    if (SzenUse == 1) {
        if (fq::UsesScenarioGrids(SzenMeth)) {
            // Months beyond 12 wrap around: 13 becomes 1 and 24 becomes 12. A month below 1 is not
            // wrapped and leaves the loaded grid in place.
            const int m = static_cast<int>(current_month > 12 ? (current_month - 1) % 12 + 1 : current_month);
            if (m != scenario_month && m >= 1) {
                scenario_month = m;
                result_grids_.Free(*this, scenario_grid);
                // Cleared before the read, so that a read that throws leaves no pointer to the
                // freed grid.
                scenario_grid = nullptr;
                ReadScenarioGrid(m);
            }
        } else {
            UpdateScenarioPointValues();
        }
    }
    if (fq::UsesSplineMesh(method)) SplineStep();
    if (method == fq::kReadGrids) {
        ResetCtrlCHandler();
        try {
            ReadGrid(grid_list->grid_file_name(), &result_grid, 1, false, false);
        } catch (...) {
            // The handler is armed again on the failing path too, before the error travels on.
            ArmCtrlCHandler();
            throw;
        }
        ArmCtrlCHandler();
        // A nan would pass the limits into every submodel.
        CheckDomainValues(result_grid, grid_list->grid_file_name(), name);
    }
    zone_statistics->StartStep();
    InterpolateRows();
    // Only the first step is tested, because later a cell without valid data can keep its earlier
    // value.
    if (!first_step_done_) {
        CheckFirstStepFormed();
        first_step_done_ = true;
    }
    zone_statistics->AddGrid(result_grid, reference_grid, row_extents, nodata, zone_code_index);
    zone_statistics->EndStep(current_year, current_month, current_day, current_hour);
}

// Throws at the first domain cell that still holds nodata. Without a reference grid or row extents
// there is no domain to walk, and nothing is checked.
void meteointerpol::CheckFirstStepFormed() const {
    if (reference_grid == nullptr || row_extents == nullptr) return;
    fq::ForEachDomainCell(fq::DataCellsOf({reference_grid, nrows, ncols, nodata}, row_extents), [&](int r, int c) {
        if (result_grid[r][c] != nodata) return;
        *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
             << name << ": no value for the cell in row " << r << ", column " << c << " at the first step, "
             << current_day << "." << current_month << "." << current_year << " " << current_hour
             << " h: no station or regression of the record holds a valid value there,\n"
             << "and the cell has no earlier value to keep; start the run at a record with data\n"
             << "------- Program terminated due to input data error ---------\n\n";
        throw fq::kBadStationRecord;
    });
}

// Puts the value for the current day into column 15 of each scenario point, replacing that of the
// step before. The row pointer is moved by 2, so that element 1 is column 3 and element 12 is
// column 14, the last column read from the control file.
void meteointerpol::UpdateScenarioPointValues() {
    if (scenario_points == nullptr) return;
    const int m = static_cast<int>(current_month >= 1 ? (current_month - 1) % 12 + 1 : 1);
    for (int k = 1; k <= SzenNum; ++k)
        scenario_points[k][15] =
            fq::ScenarioDayValue(scenario_points[k] + 2, static_cast<int>(current_day), m, days_per_month);
}
