#pragma once
// Every submodel that is on computes each step with its own section's time
// step, while the steps themselves follow the meteorological records: a
// section whose step differs from the others would compute every step with
// the wrong length (a 120-minute soil step in a run of 60-minute steps
// doubles the baseflow). The first submodel that is on sets the step; each
// later one must agree, else it is refused with the control-file error.
#include <ostream>
#include <string>

class teilmodellklasse;

namespace fq {

class section_time_steps {
public:
    // Nothing for a submodel that is off.
    void Check(std::ostream& os, teilmodellklasse& submodel);

    // The run's step in minutes and its section; 0 and "" while no submodel is on.
    float step() const { return first_step_; }
    const std::string& section() const { return first_section_; }

private:
    std::string first_section_;
    float first_step_ = 0.0f;
};

}  // namespace fq
