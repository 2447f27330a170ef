// The snow model's part of the storage content file: per glacier zone the
// three linear reservoirs through which its melt leaves. A restart would
// start them from the section's initial outflows otherwise.
#include <cstdio>
#include <string>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/restart_file_checks.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "surface/snowmod.h"

namespace {

// ReadGlacierReservoirs and WriteGlacierReservoirs share this header, so a change to it would keep
// old files from being found.
constexpr const char* kSection = "[glacier_reservoirs]";

// Zones are numbered from 1, so entry 0 is not counted: flags {0, 1, 0, 1} give 2. An empty vector
// gives 0, on which both methods below return.
int GlacierZoneCount(const std::vector<char>& flags) {
    int n = 0;
    for (std::size_t z = 1; z < flags.size(); ++z) n += flags[z] != 0 ? 1 : 0;
    return n;
}

}  // namespace

// The name is kept before the tests, because WriteGlacierReservoirs needs it even in a run that
// reads nothing. No name becomes an empty one, which also turns the writing off.
void schneemodellklasse::ReadGlacierReservoirs(const std::optional<std::string>& file_name) {
    storage_file_name_ = file_name.value_or(std::string());
    if (method == 0 || section.readgrid != 1 || storage_file_name_.empty() ||
        GlacierZoneCount(glacier.zone_flags) == 0)
        return;
    fq::ReadStorageSection(storage_file_name_, kSection, object_name,
                           "the glacier reservoirs start from their initial outflows", *out,
                           [&](const fq::storage_section& s) {
        std::FILE* f = s.get();
        long count = -1;
        // The count must equal that of this run's flagged zones, so a section from another glacier
        // setup is refused.
        if (std::fscanf(f, "%ld", &count) != 1 || count != GlacierZoneCount(glacier.zone_flags) ||
            !fq::NoMoreValuesInLine(f))
            s.Refuse("the number of glacier zones");
        std::string rest;
        fq::ReadRestOfLine(f, rest);
        for (long i = 0; i < count; ++i) {
            long z = -1;
            float ice = 0.0f, firn = 0.0f, snow = 0.0f;
            // The range of z is tested before z indexes the flags, and a zone without glacier is
            // refused.
            if (std::fscanf(f, "%ld %f %f %f", &z, &ice, &firn, &snow) != 4 || z < 1 ||
                z >= static_cast<long>(glacier.zone_flags.size()) ||
                glacier.zone_flags[static_cast<std::size_t>(z)] == 0)
                s.Refuse("the glacier reservoirs");
            // Outflows are water in mm per step: never below 0, and far below
            // 10^7 mm (10 km) from any melt.
            const std::string zone = "the glacier reservoirs of zone " + std::to_string(z);
            for (float v : {ice, firn, snow})
                if (!fq::InBounds(v, fq::Between(0.0, 1e7))) s.Refuse(zone);
            if (!fq::NoMoreValuesInLine(f)) s.Refuse(zone + " (a value more)");
            glacier.outflow[static_cast<std::size_t>(z)] = fq::glacier_reservoirs{ice, firn, snow};
            fq::ReadRestOfLine(f, rest);
        }
    });
}

// Release must call this before it resets the glacier state, which holds both the flags and the
// outflows written here. Release catches an int thrown here and throws it again once its cleanup
// is done.
void schneemodellklasse::WriteGlacierReservoirs() {
    const int count = GlacierZoneCount(glacier.zone_flags);
    if (method == 0 || state == 0 || storage_file_name_.empty() || count == 0) return;
    fq::AppendStorageSection(storage_file_name_, kSection, *out, [&](std::FILE* f) {
        std::fprintf(f, "%d (number of glacier zones)\n", count);
        for (std::size_t z = 1; z < glacier.zone_flags.size(); ++z) {
            if (glacier.zone_flags[z] == 0) continue;
            const fq::glacier_reservoirs& q = glacier.outflow[z];
            // Nine significant digits bring a float back unchanged. The order zone, ice, firn,
            // snow is the one the reader expects.
            std::fprintf(f, "%d %.9g %.9g %.9g (zone: ice, firn and snow outflow in mm per step)\n",
                         static_cast<int>(z), q.ice, q.firn, q.snow);
        }
    });
}
