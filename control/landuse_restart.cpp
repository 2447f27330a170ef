#include "control/landuse_restart.h"

#include <cstdio>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/value_checks.h"

namespace fq {

namespace {

constexpr const char* kSection = kLanduseSection;

}  // namespace

bool AppendLanduseDate(const std::string& file, const landuse_date& d) {
    // Behind the submodels' sections, in the file that replaces the old one
    // once every section is in it.
    std::FILE* f = BeginSection(file, false);
    if (f == nullptr) return false;
    std::fprintf(f, "%s\n%d %d %d (day, month and year of the land-use parameters in effect)\n", kSection, d.day,
                 d.month, d.year);
    std::fprintf(f, "%d (days in the moving average of the temperature)\n\n", d.moving_average_days);
    return EndSection(file);
}

std::optional<landuse_date> ReadLanduseDate(const std::string& file, std::ostream& out) {
    const restart_file_reading reading(std::fopen(file.c_str(), "r"));
    std::FILE* f = reading.get();
    if (f == nullptr) return std::nullopt;
    if (!SeekSection(f, kSection)) return std::nullopt;
    const auto refuse = [&] {
        out << "error reading the date of the land-use parameters in file " << file << ", line " << CurrentLine(f)
            << "\n";
        throw kRestartFileRefused;
    };
    landuse_date d;
    long day = 0, month = 0, year = 0;
    if (std::fscanf(f, "%ld %ld %ld", &day, &month, &year) != 3 || !NoMoreValuesInLine(f)) refuse();
    value_place p;
    p.file = file;
    p.line = CurrentLine(f);
    p.section = kSection;
    p.name = "date of the land-use parameters";
    CheckDate(out, year, month, day, -1, p, kRestartFileRefused);
    d.day = static_cast<int>(day), d.month = static_cast<int>(month), d.year = static_cast<int>(year);
    // The calendar's years, as the control file's dates give them. The
    // season is not compared with the start date: a warm-up may repeat a
    // period of data and start the next run from its end.
    p.name = "year of the land-use parameters";
    CheckCount(out, year, 1, 9999, p, kRestartFileRefused);
    SkipRestOfLine(f);
    long days = -1;
    if (std::fscanf(f, "%ld", &days) != 1 || !NoMoreValuesInLine(f)) refuse();
    p.line = CurrentLine(f);
    p.name = "days in the moving average of the temperature";
    d.moving_average_days = static_cast<int>(CheckCount(out, days, 0, 7, p, kRestartFileRefused));
    SkipRestOfLine(f);
    // A file of another set-up holds more than this one asks for.
    CheckSectionEnd(f, file, kSection, out, kRestartFileRefused);
    return d;
}

}  // namespace fq
