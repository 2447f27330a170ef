// The radiation correction's part of the storage content file. Computed
// only every n-th step, the correction, corrected temperature and shadow
// of the last computed step stand until the next one: a restart between
// two computed steps takes them and the steps counted since, so that it
// goes on as the uninterrupted run would.
#include <cstdio>
#include <string>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/grid_domain.h"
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

long expokorrklasse::DomainCells() const {
    long cells = 0;
    for (int r = 1; r <= nrows; ++r) {
        int first, last;
        if (!RowColumns(r, first, last)) continue;
        for (int c = first; c <= last; ++c) cells += fq::IsDataCell(reference_grid, r, c, nodata) ? 1 : 0;
    }
    return cells;
}

void expokorrklasse::ReadStorageContent(const std::optional<std::string>& file_name, bool restart) {
    storage_file_name_ = file_name.value_or(std::string());
    if (!restart || !HoldsBetweenSteps() || storage_file_name_.empty()) return;
    const fq::restart_file_reading file = fq::OpenStorageSection(storage_file_name_, kSection, object_name,
                                                                 "the first step computes the correction", *out);
    std::FILE* f = file.get();
    if (f == nullptr) return;
    const auto fail = [&](const std::string& what) { fq::RefuseStorageValue(f, storage_file_name_, what, *out); };
    std::string rest;
    int counted = 0, interval = 0;
    if (std::fscanf(f, "%d %d", &counted, &interval) != 2 || interval != step_interval || counted < 1 ||
        counted > interval || !fq::NoMoreValuesInLine(f))
        fail("the steps since the last correction, 1 to " + std::to_string(step_interval) + " of every " +
             std::to_string(step_interval) + ",");
    fq::ReadRestOfLine(f, rest);
    if (counted < interval) {
        long cells = -1;
        if (std::fscanf(f, "%ld", &cells) != 1 || cells != DomainCells() || !fq::NoMoreValuesInLine(f))
            fail("the number of domain cells");
        fq::ReadRestOfLine(f, rest);
        for (int r = 1; r <= nrows; ++r) {
            int first, last;
            if (!RowColumns(r, first, last)) continue;
            for (int c = first; c <= last; ++c) {
                if (!fq::IsDataCell(reference_grid, r, c, nodata)) continue;
                float e = 0.0f, s = 0.0f, t = 0.0f;
                const bool read = std::fscanf(f, "%f %f", &e, &s) == 2 &&
                                  (tkorr_grid == nullptr || std::fscanf(f, "%f", &t) == 1);
                // A factor, a shadow of 0 or 1, a temperature.
                if (!read || !fq::InBounds(e, fq::kNonNegative) || !fq::InBounds(s, fq::kNonNegative) ||
                    !fq::InBounds(t, fq::kAnyFinite))
                    fail("the held correction of row " + std::to_string(r) + ", column " + std::to_string(c));
                if (tkorr_grid != nullptr && !fq::InBounds(t, kHeldTemperature)) {
                    fq::value_place p;
                    p.file = storage_file_name_;
                    p.line = fq::CurrentLine(f);
                    p.section = kSection;
                    p.name = "corrected temperature";
                    p.row = r, p.col = c;
                    fq::CheckValue(*out, t, kHeldTemperature, p, fq::kRestartFileRefused);
                }
                exkorr_grid[r][c] = e;
                shape_grid[r][c] = s;
                if (tkorr_grid != nullptr) tkorr_grid[r][c] = t;
            }
        }
        fq::ReadRestOfLine(f, rest);
        if (rest.find_first_not_of(" \t\r\n") != std::string::npos) fail("more held values than domain cells");
    }
    // A file of another set-up holds more than this one asks for.
    fq::CheckSectionEnd(f, storage_file_name_, kSection, *out, fq::kRestartFileRefused);
    step_counter = counted;
}

void expokorrklasse::WriteStorageContent() {
    if (!HoldsBetweenSteps() || state == 0 || storage_file_name_.empty()) return;
    // Behind the other submodels' sections.
    fq::AppendStorageSection(storage_file_name_, kSection, *out, [&](std::FILE* f) {
        std::fprintf(f, "%d %d (steps since the last correction, every n-th step computed)\n", step_counter,
                     step_interval);
        // The next step computes anew: nothing it would take is held.
        if (step_counter < step_interval) {
            std::fprintf(f, "%ld (domain cells: correction, shadow%s)\n", DomainCells(),
                         tkorr_grid != nullptr ? ", corrected temperature" : "");
            for (int r = 1; r <= nrows; ++r) {
                int first, last;
                if (!RowColumns(r, first, last)) continue;
                bool any = false;
                for (int c = first; c <= last; ++c) {
                    if (!fq::IsDataCell(reference_grid, r, c, nodata)) continue;
                    std::fprintf(f, any ? " %.9g %.9g" : "%.9g %.9g", exkorr_grid[r][c], shape_grid[r][c]);
                    if (tkorr_grid != nullptr) std::fprintf(f, " %.9g", tkorr_grid[r][c]);
                    any = true;
                }
                if (any) std::fputc('\n', f);
            }
        }
    });
}
