/*
 * Seeds a caller's zone array from the owner's zone table, then builds a zonalstatistic on that
 * array and writes its header once the constructor has reported status 0.
 */
#include "framework/zone_series.h"

#include <algorithm>

#include "framework/modelobject.h"

namespace fq {

std::unique_ptr<zonalstatistic> CreateZoneSeries(modelobject& owner, statistics_registry* registry, int capacity,
                                                 std::vector<zone_record>& zones, const std::string& file, int code,
                                                 int precision, const std::string& entity,
                                                 const std::string& module) {
    const int n = std::max(owner.number_of_zones, 0);
    // Zones index from 0 to n, so 3 zones take 4 records; a negative count still leaves one.
    zones.assign(static_cast<std::size_t>(n) + 1, zone_record{});
    if (owner.zone_table != nullptr)
        for (int z = 0; z <= n; ++z) {
            zones[static_cast<std::size_t>(z)].zonenwert = owner.zone_table[z].zonenwert;
            zones[static_cast<std::size_t>(z)].rel = owner.zone_table[z].rel;
        }
    int status = 0;
    zone_record* records = zones.data();
    auto series = std::make_unique<zonalstatistic>(status, *owner.out, registry, capacity, owner.cell_weights,
                                                   owner.nrows, owner.ncols, &records, n, code, precision, file,
                                                   owner.output_list_count, owner.output_list);
    // Thrown as an int before the header is written; the unique_ptr frees the series, while zones
    // stays filled.
    if (status != 0) throw status;
    series->WriteHeader(entity, module, registry, capacity);
    return series;
}

}  // namespace fq
