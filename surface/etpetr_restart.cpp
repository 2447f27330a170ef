// The evapotranspiration's part of the storage content file: per zone the
// relative sunshine of the day's daylit steps, which the night's potential
// interception evaporation takes. A restart in the night or inside a day
// would start it from its default otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "surface/etpetr.h"

namespace {

constexpr const char* kSection = "[evapotranspiration_daylight]";

std::string Text(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

}  // namespace

void verdunstungsmodellklasse::ReadStorageContent(const std::optional<std::string>& file_name, bool restart) {
    storage_file_name_ = file_name.value_or(std::string());
    if (!restart || method == 0 || storage_file_name_.empty() || day_records.size() < 2) return;
    fq::ReadStorageSection(storage_file_name_, kSection, object_name, "the night's sunshine starts from its default",
                           *out, [&](const fq::storage_section& s) {
        std::FILE* f = s.get();
        long zones = -1;
        if (std::fscanf(f, "%ld", &zones) != 1 || zones != static_cast<long>(day_records.size()) - 1 ||
            !fq::NoMoreValuesInLine(f))
            s.Refuse("the number of zones of the daylight's sunshine");
        std::string rest;
        fq::ReadRestOfLine(f, rest);
        const double heaviest = HeaviestCellWeight();
        for (std::size_t z = 1; z < day_records.size(); ++z) {
            et_day_record d;
            const std::string zone = "the daylight's sunshine of zone " + std::to_string(z);
            if (std::fscanf(f, "%lf %lf %lf %lf %lf", &d.count, &d.weighted_sum, &d.mean, &d.day_flag,
                            &d.weight_sum) != 5)
                s.Refuse(zone);
            CheckDayRecord(f, d, heaviest, zone);
            if (!fq::NoMoreValuesInLine(f)) s.Refuse(zone + " (more values than the five of a zone)");
            day_records[z] = d;
            fq::ReadRestOfLine(f, rest);
        }
    });
}

double verdunstungsmodellklasse::HeaviestCellWeight() const {
    if (cell_weights == nullptr) return 1.0;
    double heaviest = 0.0;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (fq::InDomain(reference_grid, r, c, nodata) && cell_weights[r][c] != nodata)
                heaviest = std::max(heaviest, static_cast<double>(cell_weights[r][c]));
    return heaviest;
}

// What the day's steps can leave: a count of whole steps, weights summed
// from the cells' relative areas (each step adds at most the heaviest cell
// per cell counted), relative sunshine of 0 to 1 weighted by them, the mean
// a relative sunshine, and the day flag 0 (night) or 1 (day).
void verdunstungsmodellklasse::CheckDayRecord(std::FILE* f, const et_day_record& d, double heaviest,
                                              const std::string& zone) const {
    const fq::storage_section s(f, storage_file_name_, kSection, *out);
    const auto name_of = [&](const char* name) { return zone.substr(4) + ", " + name; };
    const auto place = [&](const char* name) { return s.Place(name_of(name)); };
    const auto check = [&](double v, const fq::value_bounds& b, const char* name) { s.Checked(v, b, name_of(name)); };
    check(d.count, fq::kNonNegative, "steps");
    if (d.count != std::floor(d.count))
        fq::RefuseValue(*out, Text(d.count), "a whole number >= 0", place("steps"), fq::kRestartFileRefused);
    check(d.weight_sum, fq::Between(0.0, d.count * heaviest * (1.0 + 1e-9)), "weights");
    check(d.weighted_sum, fq::Between(0.0, d.weight_sum * (1.0 + 1e-12)), "weights of the sunshine");
    check(d.mean, fq::kFraction, "mean");
    if (d.day_flag != 0.0 && d.day_flag != 1.0)
        fq::RefuseValue(*out, Text(d.day_flag), "0 (night) or 1 (day)", place("day"), fq::kRestartFileRefused);
}

void verdunstungsmodellklasse::WriteStorageContent() {
    if (method == 0 || state == 0 || storage_file_name_.empty() || day_records.size() < 2) return;
    // Behind the other submodels' sections.
    fq::AppendStorageSection(storage_file_name_, kSection, *out, [&](std::FILE* f) {
        std::fprintf(f, "%d (number of zones)\n", static_cast<int>(day_records.size()) - 1);
        for (std::size_t z = 1; z < day_records.size(); ++z) {
            const et_day_record& d = day_records[z];
            std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g (zone %d: steps, weights of the sunshine, mean, day, weights)\n",
                         d.count, d.weighted_sum, d.mean, d.day_flag, d.weight_sum, static_cast<int>(z));
        }
    });
}
