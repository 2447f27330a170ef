// The evapotranspiration's part of the storage content file: per zone the
// relative sunshine of the day's daylit steps, which the night's potential
// interception evaporation takes. A restart in the night or inside a day
// would start it from its default otherwise.
#include <cstdio>
#include <string>

#include "framework/control_file_access.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "surface/etpetr.h"

namespace {

constexpr const char* kSection = "[evapotranspiration_daylight]";

}  // namespace

void verdunstungsmodellklasse::ReadStorageContent(const std::optional<std::string>& file_name, bool restart) {
    storage_file_name_ = file_name.value_or(std::string());
    if (!restart || method == 0 || storage_file_name_.empty() || day_records.size() < 2) return;
    const fq::restart_file_reading file = fq::OpenStorageSection(storage_file_name_, kSection, object_name,
                                                                 "the night's sunshine starts from its default", *out);
    std::FILE* f = file.get();
    if (f == nullptr) return;
    const auto fail = [&](const std::string& what) { fq::RefuseStorageValue(f, storage_file_name_, what, *out); };
    long zones = -1;
    if (std::fscanf(f, "%ld", &zones) != 1 || zones != static_cast<long>(day_records.size()) - 1)
        fail("the number of zones of the daylight's sunshine");
    std::string rest;
    fq::ReadRestOfLine(f, rest);
    for (std::size_t z = 1; z < day_records.size(); ++z) {
        et_day_record& d = day_records[z];
        if (std::fscanf(f, "%lf %lf %lf %lf %lf", &d.count, &d.weighted_sum, &d.mean, &d.day_flag, &d.weight_sum) != 5)
            fail("the daylight's sunshine of zone " + std::to_string(z));
        // Steps and weights are counted up from 0.
        for (double v : {d.count, d.weight_sum})
            if (!fq::InBounds(v, fq::kNonNegative)) fail("the daylight's sunshine of zone " + std::to_string(z));
        for (double v : {d.weighted_sum, d.mean, d.day_flag})
            if (!fq::InBounds(v, fq::kAnyFinite)) fail("the daylight's sunshine of zone " + std::to_string(z));
        fq::ReadRestOfLine(f, rest);
    }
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
