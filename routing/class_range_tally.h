#pragma once
// How often the flow routed into a channel lay outside its discharge-class
// table over a run. Such flows take the lag and flood share of the end
// class, which the user cannot see in the results: the run's end says so
// once per channel.
#include <string>

#include "routing/wq_table.h"

namespace fq {

class class_range_tally {
public:
    // The step's largest input of the sub-intervals, in mm per step of dt
    // minutes (the value that picks the channel's class).
    void Add(const wq_table& w, float q_mm, float dt);
    // One line for the channel named by label, empty when every step lay
    // within the table.
    std::string Note(const wq_table& w, const std::string& label) const;

    long steps = 0;
    long below = 0;
    long above = 0;
    float lowest = 0.0f;   // of the steps outside, [l/s/km2]
    float highest = 0.0f;
};

}  // namespace fq
