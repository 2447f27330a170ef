#pragma once
// The contexts the application hands its submodels: the meteorological
// variables', the zones of the zone grid, or the soil model's subbasins,
// and the routing's own.
#include <string>

#include "control/control_settings.h"
#include "framework/gridinfo_entry.h"
#include "framework/model_context.h"
#include "meteo/meteo_context.h"

class unsatzonmodellklasse;

namespace fq {

// The context of a meteorological variable whose result grid takes entry
// result_index; it writes the count into element 0 of the output list.
meteo_context MeteoContext(control_settings& s, gridinfo_entry* table, const std::string& path, int result_index);
// The context of a submodel on the zones of the zone grid.
model_context ZoneContext(const control_settings& s, gridinfo_entry* table, const std::string& path);
// The same on the soil model's subbasins.
model_context SubbasinContext(model_context c, const unsatzonmodellklasse& soil);
// The routing's: on the subbasins, with the start date in the end-date
// fields.
model_context RoutingContext(const control_settings& s, gridinfo_entry* table, const std::string& path,
                             const unsatzonmodellklasse& soil);

}  // namespace fq
