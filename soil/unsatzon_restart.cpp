// The soil model's section of the storage content file: the subbasin
// parameters it was written with, the contents of the travel-time zones and
// the two linear storages of every subbasin.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "framework/error_codes.h"
#include "framework/ctrlc_handling.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
#include "framework/control_file_access.h"
#include "framework/restart_file_checks.h"
#include "framework/value_checks.h"
#include "soil/unsatzon.h"

namespace {

// The runoff waiting in mm (summed over a subbasin's cells in the
// travel-time zones): a step's runoff, never below 0, over the cells of a
// basin stays far below 10^10 mm.
constexpr fq::value_bounds kHeldWater = fq::Between(0.0, 1e10);

}  // namespace

void unsatzonmodellklasse::WriteStorageContent() {
    if (method == 0) return;
    const std::string& name = storage_file_name;
    // Behind the routing's section when the routing wrote one in this run;
    // otherwise anew, or an old soil section would stay first and be read.
    fq::IgnoreCtrlC();
    std::FILE* f = fq::BeginSection(name, !storage_file_started);
    if (f == nullptr) {
        *out << "error opening storage content file " << name << " for writing\n";
        ArmCtrlCHandler();
        throw fq::kResultFileFailed;
    }
    const int N = number_of_zones;
    std::fprintf(f, "[unsatzon_model]\n%d (number of subasins)\n", N);
    for (int i = 1; i <= N; ++i) std::fprintf(f, "%.0f\t", zone_table[i].zonenwert);
    std::fputs("(code)\n", f);
    const auto row = [&](const std::vector<float>& v, const char* text) {
        for (int i = 1; i <= N; ++i) std::fprintf(f, "%.9g ", static_cast<double>(v[static_cast<std::size_t>(i)]));
        std::fputs(text, f);
    };
    row(subbasins.kelsqd, "(kelsqd in min)\n");
    row(subbasins.kelsqi, "(kelsqi in min)\n");
    row(subbasins.drainage_density, "(drainage density)\n");
    row(subbasins.kelsqlat, "(inverse recession constant for baseflow [needed when using no groundwater model])\n");
    row(subbasins.Q0, "(max. baseflow [needed when using no groundwater model])\n");
    row(subbasins.snow_runoff_fraction, "(surface runoff fraction of snowmelt)\n");
    std::fprintf(f, "%d (number of tracers)\n", tracer_count);
    for (int t = 0; t <= tracer_count; ++t) {
        std::fprintf(f, "%d (0=runoff, 1...9 = tracers)\n", t);
        for (int i = 1; i <= N; ++i) {
            const int last = static_cast<int>(maxzeit[static_cast<std::size_t>(i)]);
            std::fprintf(f, "%d %d (zone %d and maxzeit)\n", i, last, i);
            const zone_record* qd = zoneFZT_QD.Entries(t, i);
            const zone_record* qi = zoneFZT_QI.Entries(t, i);
            for (int m = 1; m <= last; ++m) {
                std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g (zoneFZT_QD.n/.sx/.zonenwert/.rel/.RelCellSum)\n", qd[m].n,
                             qd[m].sx, qd[m].zonenwert, qd[m].rel, qd[m].RelCellSum);
                std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g (zoneFZT_QI.n/.sx/.zonenwert/.rel/.RelCellSum)\n", qi[m].n,
                             qi[m].sx, qi[m].zonenwert, qi[m].rel, qi[m].RelCellSum);
            }
            std::fprintf(f, "%.9g (QDd[%d][%d])\n", static_cast<double>(QDd[t][i]), t, i);
            std::fprintf(f, "%.9g (QIi[%d][%d])\n", static_cast<double>(QIi[t][i]), t, i);
        }
    }
    std::fputs("\n", f);
    if (!fq::EndSection(name)) {
        *out << "error writing storage content file " << name << "\n";
        ArmCtrlCHandler();
        throw fq::kResultFileFailed;
    }
    ArmCtrlCHandler();
}

void unsatzonmodellklasse::StorageMismatchError(std::FILE* f, const std::string& label,
                                                const std::string& control_value, const std::string& stored_value) {
    fq::StoredValueDisagrees(*out, label, control_value, stored_value, storage_file_name, f);
}

namespace {

template <class T>
std::string Text(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// What a value that could not be converted shows, with where it stands.
std::string Unreadable(std::FILE* f, const std::string& file) {
    return "(no number) in " + file + ", line " + std::to_string(fq::CurrentLine(f));
}

}  // namespace

void unsatzonmodellklasse::RefuseStoredValue(std::FILE* f, double v, const std::string& label,
                                             const fq::value_bounds& b) {
    // The value with the digits of its own text, not those of CheckValue.
    const fq::value_place p = fq::storage_section(f, storage_file_name, "[unsatzon_model]", *out).Place(label);
    fq::RefuseValue(*out, Text(v), fq::DescribeBounds(b), p, fq::kRestartFileRefused);
}

void unsatzonmodellklasse::CheckStorageValue(std::FILE* f, float parameter, const std::string& label) {
    float v = 0.0f;
    if (std::fscanf(f, "%f", &v) != 1)
        StorageMismatchError(f, label, Text(parameter), Unreadable(f, storage_file_name));
    // nan would compare as no difference.
    if (!std::isfinite(v)) RefuseStoredValue(f, v, label);
    // The stored value is the reference of the relative tolerance.
    const bool differs = v != 0.0f ? std::fabs((v - parameter) / v) > 0.00001f : parameter != 0.0f;
    if (differs) StorageMismatchError(f, label, Text(parameter), Text(v));
}

void unsatzonmodellklasse::ReadStorageContent() {
    if (method == 0) return;
    const std::string& name = storage_file_name;
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) {
        *out << "error opening storage content file " << name << "\n";
        throw fq::kResultFileFailed;
    }
    const fq::restart_file_reading file(f);
    ReadStorageSection(f);
}

void unsatzonmodellklasse::ReadStorageSection(std::FILE* f) {
    // The header line itself: a comment or a path elsewhere in the file may
    // name the section too.
    if (!fq::SeekSection(f, "[unsatzon_model]")) {
        *out << "error locking for the section [unsatzon_model] in " << storage_file_name << std::endl;
        fq::TellWhenCut(f, storage_file_name, *out);
        throw fq::kRestartFileRefused;
    }
    fq::CheckRestartFileWhole(f, storage_file_name, *out, fq::kRestartFileRefused);
    const auto read_int = [&](const std::string& label, int expected) {
        int v = 0;
        if (std::fscanf(f, "%d", &v) != 1)
            StorageMismatchError(f, label, Text(expected), Unreadable(f, storage_file_name));
        if (v != expected) StorageMismatchError(f, label, Text(expected), Text(v));
    };
    // A line with a value more than the set-up asks for is a file of
    // another set-up (or a broken one).
    const auto line_ends = [&](const std::string& label) {
        if (fq::NoMoreValuesInLine(f)) return;
        *out << "error in storage file " << storage_file_name << ", line " << fq::CurrentLine(f)
             << ", [unsatzon_model], " << label << ": more values than the current set-up asks for\n";
        throw fq::kRestartFileRefused;
    };
    const int N = number_of_zones;
    read_int("number of subbasins", N);
    fq::SkipRestOfLine(f);
    for (int i = 1; i <= N; ++i) read_int("subbasin code", static_cast<int>(zone_table[i].zonenwert));
    line_ends("subbasin code");
    fq::SkipRestOfLine(f);
    const std::pair<const std::vector<float>*, const char*> rows[] = {
        {&subbasins.kelsqd, "m"},        {&subbasins.kelsqi, "kelsqi"},
        {&subbasins.drainage_density, "flussdichte"}, {&subbasins.kelsqlat, "kelsqlat"},
        {&subbasins.Q0, "Q0"},           {&subbasins.snow_runoff_fraction, "SR_Anteil"},
    };
    for (const auto& [values, label] : rows) {
        for (int i = 1; i <= N; ++i) CheckStorageValue(f, (*values)[static_cast<std::size_t>(i)], label);
        line_ends(label);
        fq::SkipRestOfLine(f);
    }
    read_int("number of tracers", tracer_count);
    fq::SkipRestOfLine(f);
    for (int t = 0; t <= tracer_count; ++t) {
        read_int("actual tracers(0=runoff)", t);
        fq::SkipRestOfLine(f);
        for (int i = 1; i <= N; ++i) {
            read_int("actual zone", i);
            read_int("maxzeit of actual subbasin", static_cast<int>(maxzeit[static_cast<std::size_t>(i)]));
            fq::SkipRestOfLine(f);
            zone_record* qd = zoneFZT_QD.Entries(t, i);
            zone_record* qi = zoneFZT_QI.Entries(t, i);
            for (int m = 1; m <= static_cast<int>(maxzeit[static_cast<std::size_t>(i)]); ++m) {
                for (auto [e, label, zone] :
                     {std::tuple{qd + m, "number of fields for zonal statistics QD", "travel-time zone of QD"},
                      std::tuple{qi + m, "number of fields for zonal statistics QI", "travel-time zone of QI"}}) {
                    const int read = std::fscanf(f, "%lf %lf %lf %lf %lf", &e->n, &e->sx, &e->zonenwert, &e->rel,
                                                 &e->RelCellSum);
                    if (read != 5) StorageMismatchError(f, label, "5", Text(read < 0 ? 0 : read));
                    for (double v : {e->n, e->sx, e->zonenwert, e->rel, e->RelCellSum})
                        if (!std::isfinite(v)) RefuseStoredValue(f, v, zone);
                    // Its weight and the water it holds cannot be negative.
                    for (double v : {e->n, e->sx})
                        if (!fq::InBounds(v, fq::kNonNegative)) RefuseStoredValue(f, v, zone, fq::kNonNegative);
                    if (t == 0 && !fq::InBounds(e->sx, kHeldWater)) RefuseStoredValue(f, e->sx, zone, kHeldWater);
                    line_ends(zone);
                    fq::SkipRestOfLine(f);
                }
            }
            for (auto [a, label] : {std::pair{QDd, "QDd"}, std::pair{QIi, "QIi"}}) {
                if (std::fscanf(f, "%f", &a[t][i]) != 1)
                    StorageMismatchError(f, label, "a number", Unreadable(f, storage_file_name));
                // A linear storage holds no less than nothing.
                if (!fq::InBounds(a[t][i], fq::kNonNegative)) RefuseStoredValue(f, a[t][i], label, fq::kNonNegative);
                if (t == 0 && !fq::InBounds(a[t][i], kHeldWater)) RefuseStoredValue(f, a[t][i], label, kHeldWater);
                line_ends(label);
                fq::SkipRestOfLine(f);
            }
        }
    }
    fq::CheckSectionEnd(f, storage_file_name, "[unsatzon_model]", *out, fq::kRestartFileRefused);
}
