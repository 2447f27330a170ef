/*
 * Sets up zone statistics from the owner's zone table and looks up the ponding grid among the
 * owner's grids. Both functions report failure by throwing a code, so a normal return means the
 * series or grid was obtained.
 */
#include "surface/zone_series.h"

#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {

void CreateZoneSeries(modelobject& owner, statistics_registry* registry, int capacity, zone_series& s,
                      const std::string& file, int code, int precision, const std::string& entity,
                      const std::string& module) {
    const int n = owner.number_of_zones;
    // Zones are indexed 0 to n inclusive, hence n + 1 records; with n = 3 the loop fills four.
    s.zones.assign(static_cast<std::size_t>(n) + 1, zone_record{});
    for (int z = 0; z <= n; ++z) {
        zone_record& r = s.zones[static_cast<std::size_t>(z)];
        r.zonenwert = owner.zone_table[z].zonenwert;
        r.rel = owner.zone_table[z].rel;
        r.RelCellSum = owner.zone_table[z].RelCellSum;
    }
    int status = 0;
    // Taken after the vector has its final size, because assign may move the records.
    zone_record* records = s.zones.data();
    s.series = std::make_unique<zonalstatistic>(status, *owner.out, registry, capacity, owner.cell_weights,
                                                owner.nrows, owner.ncols, &records, n, code, precision, file,
                                                owner.output_list_count, owner.output_list);
    // Thrown before the header is written; s.zones and s.series stay filled.
    if (status != 0) throw status;
    s.series->WriteHeader(entity, module, registry, capacity);
}

float** PondingGridForLakes(modelobject& owner) {
    for (const char* label : {"ponding_storage", "ponding_storage_top"}) {
        // Index 0 counts as not found, and the first label wins when both grids exist.
        const int i = owner.FindGridIndex(label);
        if (i > 0) return owner.gridinfo[i].grid;
    }
    *owner.out << "\n\n=======================================\n" << "!!!! ERROR !!!! \n\n"
               << "\nLAKE-grid was found, but no POND-Grid. For using lakes,"
               << "\nboth grids as well as the MAXPOND grid must be present."
               << "\n\n=======================================\n";
    throw kControlFileNotOpened;
}

}  // namespace fq
