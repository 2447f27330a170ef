// The radiation correction's part of the storage content file. Computed
// only every n-th step, the correction, corrected temperature and shadow
// of the last computed step stand until the next one: a restart between
// two computed steps takes them and the steps counted since, so that it
// goes on as the uninterrupted run would.
#include <cstdio>
#include <string>
#include <vector>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/grid_view.h"
#include "framework/restart_file_checks.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "meteo/expokorr.h"

namespace {

constexpr const char* kSection = "[radiation_correction]";

// The temperature shifted by the exposure (at most 10 x ln 5 K, see
// ExposureTemperature): no temperature the model is given lies below
// absolute zero or near 1000 degrees C.
constexpr fq::value_bounds kHeldTemperature = fq::Between(-273.15, 1000.0);

}  // namespace

bool expokorrklasse::HoldsBetweenSteps() const { return method != 0 && exkorr_grid != nullptr && step_interval > 1; }

fq::grid_domain expokorrklasse::HeldCells() const {
    return fq::DataCellsOf({reference_grid, nrows, ncols, nodata}, row_extents);
}

void expokorrklasse::ReadStorageContent(const std::optional<std::string>& file_name, bool restart) {
    storage_file_name_ = file_name.value_or(std::string());
    if (!restart || !HoldsBetweenSteps() || storage_file_name_.empty()) return;
    fq::ReadStorageSection(storage_file_name_, kSection, object_name, "the first step computes the correction", *out,
                           [&](const fq::storage_section& s) {
        std::FILE* f = s.get();
        std::string rest;
        int counted = 0, interval = 0;
        if (std::fscanf(f, "%d %d", &counted, &interval) != 2 || interval != step_interval || counted < 1 ||
            counted > interval || !fq::NoMoreValuesInLine(f))
            s.Refuse("the steps since the last correction, 1 to " + std::to_string(step_interval) + " of every " +
                     std::to_string(step_interval) + ",");
        fq::ReadRestOfLine(f, rest);
        // A factor, a shadow of 0 or 1, a temperature.
        std::vector<fq::cell_grid> held{{exkorr_grid, fq::kNonNegative, ""}, {shape_grid, fq::kNonNegative, ""}};
        if (tkorr_grid != nullptr) held.push_back({tkorr_grid, kHeldTemperature, "corrected temperature"});
        if (counted < interval) s.ReadCellValues(HeldCells(), fq::cell_rows::domain_cells, held, "the held correction");
        step_counter = counted;
    });
}

void expokorrklasse::WriteStorageContent() {
    if (!HoldsBetweenSteps() || state == 0 || storage_file_name_.empty()) return;
    // Behind the other submodels' sections.
    fq::AppendStorageSection(storage_file_name_, kSection, *out, [&](std::FILE* f) {
        std::fprintf(f, "%d %d (steps since the last correction, every n-th step computed)\n", step_counter,
                     step_interval);
        // The next step computes anew: nothing it would take is held.
        if (step_counter < step_interval) {
            std::vector<const float* const*> held{exkorr_grid, shape_grid};
            if (tkorr_grid != nullptr) held.push_back(tkorr_grid);
            const std::string text = std::string("domain cells: correction, shadow") +
                                     (tkorr_grid != nullptr ? ", corrected temperature" : "");
            std::fputs(fq::CellValuesText(HeldCells(), fq::cell_rows::domain_cells, held, text).c_str(), f);
        }
    });
}
