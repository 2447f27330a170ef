#pragma once
// A zone statistics series of a surface submodel over a zone array of its
// own, and the lake check that the surface submodels share.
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

// Copies the owner's zone table into s.zones, creates the series and
// writes its header under entity and module; a writer's error status is
// thrown.
void CreateZoneSeries(modelobject& owner, statistics_registry* registry, int capacity, zone_series& s,
                      const std::string& file, int code, int precision, const std::string& entity,
                      const std::string& module);

// The ponding grid of a lake model: "ponding_storage", else
// "ponding_storage_top"; without either the lake grid is of no use: a
// message and error 28.
float** PondingGridForLakes(modelobject& owner);

}  // namespace fq
