#include "control/landuse_restart.h"

#include <cstdio>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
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
    landuse_date d;
    ReadStorageSection(f, file, kSection, out, [&](const storage_section& s) {
        long day = 0, month = 0, year = 0;
        if (std::fscanf(f, "%ld %ld %ld", &day, &month, &year) != 3 || !NoMoreValuesInLine(f))
            s.Refuse("the date of the land-use parameters");
        CheckDate(out, year, month, day, -1, s.Place("date of the land-use parameters"), kRestartFileRefused);
        d.day = static_cast<int>(day), d.month = static_cast<int>(month), d.year = static_cast<int>(year);
        // The calendar's years, as the control file's dates give them. The
        // season is not compared with the start date: a warm-up may repeat a
        // period of data and start the next run from its end.
        CheckCount(out, year, 1, 9999, s.Place("year of the land-use parameters"), kRestartFileRefused);
        SkipRestOfLine(f);
        long days = -1;
        if (std::fscanf(f, "%ld", &days) != 1 || !NoMoreValuesInLine(f))
            s.Refuse("the date of the land-use parameters");
        d.moving_average_days = static_cast<int>(
            CheckCount(out, days, 0, 7, s.Place("days in the moving average of the temperature"), kRestartFileRefused));
        SkipRestOfLine(f);
    });
    return d;
}

}  // namespace fq
