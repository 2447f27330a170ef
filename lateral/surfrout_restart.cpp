// The surface routing's part of the storage content file: the runoff
// waiting in its travel-time zones and its two linear storages, per tracer
// row, so that a restart loses none of it. The numbers are written with all
// their digits; a file from before this section starts the storages empty.
#include <cstdio>
#include <string>

#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/grid_value_bounds.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "lateral/surfrout.h"

namespace {

constexpr const char* kSection = "[SurfaceRoutingModel]";

// Runoff waiting in mm (summed over a zone's cells in the travel-time
// zones): a step's runoff from the soil and the land, never below 0, over
// the cells of a basin stays far below 10^10 mm.
constexpr fq::value_bounds kHeldWater = fq::Between(0.0, 1e10);

}  // namespace

std::string surfaceroutingclass::StorageSection() const {
    std::string s = std::string(kSection) + "\n";
    char line[512];
    const auto add = [&](const char* format, auto... v) {
        std::snprintf(line, sizeof line, format, v...);
        s += line;
    };
    const int N = number_of_zones;
    add("%d (number of zones)\n%d (number of tracers)\n", N, tracer_count);
    for (int t = 0; t <= tracer_count; ++t) {
        add("%d (0=runoff, 1...9 = tracers)\n", t);
        for (int i = 1; i <= N; ++i) {
            const int last = zoneFZT_QD.Intervals(i);
            add("%d %d (zone %d and maxzeit)\n", i, last, i);
            for (const travel_time_zones* z : {&zoneFZT_QD, &zoneFZT_QI}) {
                const zone_record* e = z->Entries(t, i);
                for (int m = 1; m <= last; ++m)
                    add("%.17g %.17g %.17g %.17g %.17g\n", e[m].n, e[m].sx, e[m].zonenwert, e[m].rel, e[m].RelCellSum);
            }
            add("%.9g %.9g (QDd and QIi)\n", static_cast<double>(QDd[t][i]), static_cast<double>(QIi[t][i]));
        }
    }
    // The water held on the land, which the silting-up model's next step
    // starts from.
    if (inputs.surface_storage != nullptr) {
        s += fq::CellValuesText(LandCells(), fq::cell_rows::whole_grid, {inputs.surface_storage},
                                "rows and columns of the water held on the land in mm");
    }
    return s + "\n";
}

fq::grid_domain surfaceroutingclass::LandCells() const {
    return fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
}

void surfaceroutingclass::KeepStorageSection() {
    storage_section_.clear();
    if (method == 0 || state == 0 || storage_file_name_.empty() || QDd == nullptr || QIi == nullptr) return;
    storage_section_ = StorageSection();
}

void surfaceroutingclass::WriteStorageContent() {
    if (storage_section_.empty()) return;
    // Behind the sections of the routing and the soil model.
    fq::IgnoreCtrlC();
    std::FILE* f = fq::BeginSection(storage_file_name_, false);
    if (f != nullptr) std::fputs(storage_section_.c_str(), f);
    const bool written = f != nullptr && fq::EndSection(storage_file_name_);
    ArmCtrlCHandler();
    storage_section_.clear();
    if (!written) {
        *out << "error writing storage content file " << storage_file_name_ << "\n";
        throw fq::kResultFileFailed;
    }
}

void surfaceroutingclass::StorageMismatch(std::FILE* f, const std::string& what, long expected, long found) const {
    fq::StoredValueDisagrees(*out, what, std::to_string(expected), std::to_string(found), storage_file_name_, f);
}

void surfaceroutingclass::CheckStoredValue(std::FILE* f, double v, const fq::value_bounds& b,
                                           const std::string& what) const {
    fq::storage_section(f, storage_file_name_, kSection, *out).Checked(v, b, what);
}

void surfaceroutingclass::LineEnds(std::FILE* f, const std::string& what) const {
    if (fq::NoMoreValuesInLine(f)) return;
    *out << "error in storage file " << storage_file_name_ << ", line " << fq::CurrentLine(f) << ", " << kSection
         << ", " << what << ": more values than the current set-up asks for\n";
    throw fq::kRestartFileRefused;
}

void surfaceroutingclass::ReadSurfaceStorage(std::FILE* f) {
    if (inputs.surface_storage == nullptr) return;
    // A file of an earlier version ends its section here.
    if (fq::NextLineIsEmpty(f)) {
        *out << "[" << object_name << "]: no water held on the land in " << storage_file_name_
             << "; the restart takes it from its grid\n";
        return;
    }
    // Water on the land: the range of the grid it stands in, the same as at
    // the set-up.
    fq::storage_section(f, storage_file_name_, kSection, *out)
        .ReadCellValues(LandCells(), fq::cell_rows::whole_grid,
                        {{inputs.surface_storage, fq::GridValueBounds(fq::labels::kSurfStorSiltingUp),
                          "water held on the land"}},
                        "the water held on the land");
}

void surfaceroutingclass::ReadStorageContent(const std::optional<std::string>& file_name) {
    storage_file_name_ = file_name.value_or(std::string());
    if (method == 0 || readgrid != 1 || storage_file_name_.empty()) return;
    std::FILE* f = std::fopen(storage_file_name_.c_str(), "r");
    if (f == nullptr) {
        *out << "error opening storage content file " << storage_file_name_ << "\n";
        throw fq::kResultFileFailed;
    }
    const fq::restart_file_reading file(f);
    fq::CheckRestartFileWhole(f, storage_file_name_, *out, fq::kRestartFileRefused);
    if (!fq::SeekSection(f, kSection)) {
        *out << "[" << object_name << "]: no section " << kSection << " in " << storage_file_name_
             << "; the restart starts its travel-time zones and linear storages empty\n";
        return;
    }
    const auto read_int = [&](const std::string& what, long expected) {
        long v = -1;
        if (std::fscanf(f, "%ld", &v) != 1 || v != expected) StorageMismatch(f, what, expected, v);
    };
    const int N = number_of_zones;
    read_int("number of zones", N);
    fq::SkipRestOfLine(f);
    read_int("number of tracers", tracer_count);
    fq::SkipRestOfLine(f);
    for (int t = 0; t <= tracer_count; ++t) {
        read_int("actual tracers(0=runoff)", t);
        fq::SkipRestOfLine(f);
        // The runoff row holds water, the tracer rows what it carries.
        const fq::value_bounds held = t == 0 ? kHeldWater : fq::kNonNegative;
        for (int i = 1; i <= N; ++i) {
            const int last = zoneFZT_QD.Intervals(i);
            read_int("actual zone", i);
            read_int("maxzeit of actual zone", last);
            fq::SkipRestOfLine(f);
            for (travel_time_zones* z : {&zoneFZT_QD, &zoneFZT_QI}) {
                zone_record* e = z->Entries(t, i);
                for (int m = 1; m <= last; ++m) {
                    const int read = std::fscanf(f, "%lf %lf %lf %lf %lf", &e[m].n, &e[m].sx, &e[m].zonenwert,
                                                 &e[m].rel, &e[m].RelCellSum);
                    if (read != 5)
                        StorageMismatch(f, "number of fields of a travel-time zone", 5, read < 0 ? 0 : read);
                    // Its weight and what it holds cannot be negative.
                    CheckStoredValue(f, e[m].n, fq::kNonNegative, "travel-time zone of zone " + std::to_string(i));
                    CheckStoredValue(f, e[m].sx, held, "travel-time zone of zone " + std::to_string(i));
                    for (double v : {e[m].zonenwert, e[m].rel, e[m].RelCellSum})
                        CheckStoredValue(f, v, fq::kAnyFinite, "travel-time zone of zone " + std::to_string(i));
                    LineEnds(f, "travel-time zone of zone " + std::to_string(i));
                    fq::SkipRestOfLine(f);
                }
            }
            if (std::fscanf(f, "%f %f", &QDd[t][i], &QIi[t][i]) != 2)
                StorageMismatch(f, "number of linear storages", 2, 0);
            CheckStoredValue(f, QDd[t][i], held, "QDd of zone " + std::to_string(i));
            CheckStoredValue(f, QIi[t][i], held, "QIi of zone " + std::to_string(i));
            LineEnds(f, "QDd and QIi of zone " + std::to_string(i));
            fq::SkipRestOfLine(f);
        }
    }
    ReadSurfaceStorage(f);
    // A file of another set-up holds more than this one asks for.
    fq::CheckSectionEnd(f, storage_file_name_, kSection, *out, fq::kRestartFileRefused);
}
