#pragma once
// Internal abstractions hand their water to the internal inflow (ZL intern)
// of another routing element that bears the same number: every internal
// inflow needs exactly one such abstraction, and every internal
// abstraction one inflow.
#include <ostream>
#include <vector>

#include "routing/abstraction.h"

namespace fq {

struct internal_link_element {
    int description = 0;  // number of the routing description
    int tg_code = 0;
    int tg_index = 0;
    float tg_area = 0.0f;
    float rel_area_factor = 1.0f;
    std::vector<int> intern_inflows;         // numbers of its ZL entries in mode intern
    std::vector<AL_class*> abstractions;     // all its AL entries
};

// Connects each internal abstraction to its inflow's TG. Errors: 300 an
// inflow with a second abstraction, 301 abstraction and inflow in the same
// element, 302 an inflow without abstraction, 303 an abstraction without
// inflow.
void ConnectInternalInflows(const std::vector<internal_link_element>& elements, std::ostream& os);

}  // namespace fq
