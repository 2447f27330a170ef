/*
 * Compares each active submodel's time step with that of the first active one checked, so the
 * order of the Check calls decides which section a refusal cites as the reference.
 */
#include "app/section_time_steps.h"

#include <sstream>

#include "framework/error_codes.h"
#include "framework/teilmodellklasse.h"
#include "framework/value_checks.h"

namespace fq {

void section_time_steps::Check(std::ostream& os, teilmodellklasse& submodel) {
    if (submodel.GetMethod() == 0) return;
    const std::string section = "[" + submodel.object_name + "]";
    // The name marks whether a reference exists; its brackets keep it non-empty once set, even for
    // an empty object_name.
    if (first_section_.empty()) {
        first_section_ = section;
        first_step_ = submodel.time_step;
        return;
    }
    if (submodel.time_step == first_step_) return;
    std::ostringstream value, expected;
    value << submodel.time_step;
    expected << "the time step of " << first_section_ << ", " << first_step_ << " minutes";
    RefuseValue(os, value.str(), expected.str(), submodel.ControlPlace("time interval for "), kControlFileError);
}

}  // namespace fq
