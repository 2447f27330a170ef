#pragma once
// The lake set-up that evapotranspiration and snow make whether or not they
// are on.
#include <string>

class modelobject;

namespace fq {

// Without a grid "lake_codes" prints the warning that lake modelling is off
// for the module. A lake grid is refused with error 104 until lake
// modelling is built, so that lakes are never silently ignored.
void CheckLakeModel(modelobject& m, const std::string& section_key);

}  // namespace fq
