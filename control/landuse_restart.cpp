#include "control/landuse_restart.h"

#include <cstdio>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/section_files.h"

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
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return std::nullopt;
    if (!SeekSection(f, kSection)) {
        std::fclose(f);
        return std::nullopt;
    }
    landuse_date d;
    bool read = std::fscanf(f, "%d %d %d", &d.day, &d.month, &d.year) == 3;
    long line = CurrentLine(f);
    if (read) {
        for (int ch = std::fgetc(f); ch != EOF && ch != '\n'; ch = std::fgetc(f)) {
        }
        read = std::fscanf(f, "%d", &d.moving_average_days) == 1 && d.moving_average_days >= 0 &&
               d.moving_average_days <= 7;
        line = CurrentLine(f);
    }
    std::fclose(f);
    if (!read || d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12) {
        out << "error reading the date of the land-use parameters in file " << file << ", line " << line << "\n";
        throw fq::kRestartFileRefused;
    }
    return d;
}

}  // namespace fq
