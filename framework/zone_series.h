#pragma once
// A zone statistics series over a zone array of its owner's own: the zone
// codes and area shares of the owner's zone table, with empty sums.
#include <memory>
#include <string>
#include <vector>

#include "framework/statistics_registry.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_record.h"

class modelobject;

namespace fq {

struct zone_series {
    std::unique_ptr<zonalstatistic> series;
    std::vector<zone_record> zones;
};

// Fills zones from the owner's zone table (codes and area shares only),
// creates the series over them and writes its header under entity and
// module; a writer's error status is thrown.
std::unique_ptr<zonalstatistic> CreateZoneSeries(modelobject& owner, statistics_registry* registry, int capacity,
                                                 std::vector<zone_record>& zones, const std::string& file, int code,
                                                 int precision, const std::string& entity, const std::string& module);

inline void CreateZoneSeries(modelobject& owner, statistics_registry* registry, int capacity, zone_series& s,
                             const std::string& file, int code, int precision, const std::string& entity,
                             const std::string& module) {
    s.series = CreateZoneSeries(owner, registry, capacity, s.zones, file, code, precision, entity, module);
}

}  // namespace fq
