/*
 * Counts the steps whose flow falls below or above a table's discharge range, keeps the extremes
 * of those flows and turns the tally into one line of text. Add gathers the figures step by step
 * and Note reads them, so Note covers just the steps added before it.
 */
#include "routing/class_range_tally.h"

#include <algorithm>
#include <cstdio>

namespace fq {

void class_range_tally::Add(const wq_table& w, float q_mm, float dt) {
    ++steps;
    const float specific = SpecificDischarge(q_mm, dt);
    const bool low = specific < w.qmin;
    // A flow that is no number lies in no class; it is no flow outside one.
    if (!low && !(specific > w.qmax)) return;
    // Taken before the counter rises: the extremes start at 0, so a first flow of 5 compared by
    // min would leave lowest at 0.
    const bool first = below + above == 0;
    (low ? below : above) += 1;
    lowest = first ? specific : std::min(lowest, specific);
    highest = first ? specific : std::max(highest, specific);
}

std::string class_range_tally::Note(const wq_table& w, const std::string& label) const {
    if (below + above == 0) return {};
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s: the flow routed into it lay outside its discharge classes (%g to %g l/s/km2) in %ld of %ld "
                  "steps, %ld below and %ld above, from %.4g to %.4g l/s/km2: those steps took the lag and flood "
                  "share of the end class; widen the smallest and largest specific discharge in the third line of "
                  "[routing_model]\n",
                  label.c_str(), static_cast<double>(w.qmin), static_cast<double>(w.qmax), below + above, steps,
                  below, above, static_cast<double>(lowest), static_cast<double>(highest));
    return text;
}

}  // namespace fq
