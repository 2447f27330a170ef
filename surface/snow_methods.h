#pragma once
// The melt methods of [snow_model], one row each: the reader's refusal, the
// grids looked up, refreezing and the melt kernel all read the row. A new
// method is an enumerator, its row and its kernel (in snow_methods.cpp).
#include <span>
#include <string>

#include "surface/snow_melt.h"

namespace fq::snow_method {

enum id : int {
    kDegreeDay = 1,
    kWind = 2,             // degree-day with wind
    kRadiation = 3,        // with radiation, vapour pressure over ice
    kRadiationVapour = 4,  // as 3 with the measured vapour pressure
    kEnd                   // one past the last: every number below it has a row
};

struct row {
    int number;
    const char* name;  // in the refusal: "2 (wind)"
    bool needs_wind;
    bool needs_vapour_pressure;
    bool refreezes;  // below T0, with the radiation melt factor
    // The potential melt of a part of a step above T0 with snow lying,
    // excess = T - T0.
    float (*melt)(const snow_parameters& p, const snow_part_input& in, float excess);
};

std::span<const row> Rows();
// The row of a method; null below 1, and numbers above the last melt as the
// last does.
const row* Find(int number);
// "1 (degree-day), 2 (wind), ... or 4 (radiation, vapour pressure)"
std::string NumberedNames();

}  // namespace fq::snow_method
