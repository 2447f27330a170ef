#pragma once
// The range of the values of a grid, by its label: one rule wherever the
// grid enters, whether read at the set-up or imported from an external
// model during the run. Labels without a rule of their own take any finite
// value.
#include <string>

#include "framework/value_checks.h"

namespace fq {

value_bounds GridValueBounds(const std::string& label);

// Whether the label has a range of its own: the set-up then refuses nodata
// in the basin too, as no value the model can use.
bool GridHasValueRule(const std::string& label);

}  // namespace fq
