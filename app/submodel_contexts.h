#pragma once
// The model contexts the application hands its submodels: the zones of the
// zone grid, or the soil model's subbasins, and the routing's own.
#include <string>

#include "control/control_settings.h"
#include "framework/gridinfo_entry.h"
#include "framework/model_context.h"

class unsatzonmodellklasse;

namespace fq {

// The context of a submodel on the zones of the zone grid.
model_context ZoneContext(const control_settings& s, gridinfo_entry* table, const std::string& path);
// The same on the soil model's subbasins.
model_context SubbasinContext(model_context c, const unsatzonmodellklasse& soil);
// The routing's: on the subbasins, with the start date in the end-date
// fields.
model_context RoutingContext(const control_settings& s, gridinfo_entry* table, const std::string& path,
                             const unsatzonmodellklasse& soil);

}  // namespace fq
