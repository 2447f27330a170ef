/*
 * Pairs each internal inflow number with the internal abstraction of the same code and hands that
 * abstraction the data of the inflow's subbasin. A first pass starts from the inflows and refuses
 * second matches, links within one element and inflows without a match. A second pass starts from
 * the abstractions and refuses those left over. The abstractions are changed in place through the
 * elements' pointers, and a throw leaves the links made before it standing.
 */
#include "routing/internal_connections.h"

#include "framework/error_codes.h"

namespace fq {

namespace {
const char* const kHead = "\n ---> Error in connecting internal abstractions with internal inflows:\n";
}

void ConnectInternalInflows(const std::vector<internal_link_element>& elements, std::ostream& os) {
    os << "checking connection of internal inflows and abstractions\n";
    for (const internal_link_element& e : elements) {
        for (int n : e.intern_inflows) {
            int found = 0;
            for (const internal_link_element& o : elements) {
                for (AL_class* a : o.abstractions) {
                    if (!a->IsInternal() || a->Code() != n) continue;
                    // The scan goes on after a match, because a second one may lie in a later
                    // element. The first is connected by then, and the second ends the run.
                    if (++found > 1) {
                        os << kHead << "in routing description " << o.description << " for TG " << o.tg_code
                           << ":\nInflow " << n << " is already connected to an internal abstraction.\n"
                           << "Each abstaction (AL-element) must be conencted to exactly one internal "
                              "inflow(ZL-element)\n";
                        throw fq::kAbstractionWithSeveralInflows;
                    }
                    // Compared by address, so two separate entries with the same tg_code count as
                    // different elements.
                    if (&o == &e) {
                        os << kHead << "Abstraction AL " << n << " from routing description " << o.description
                           << " and inflow ZL " << n << " are both defined for the same routing-subbasin TG "
                           << o.tg_code << ".\nthis is not allowed\n";
                        throw fq::kConnectionInOneSubbasin;
                    }
                    a->ConnectInternalInflow(e.tg_index, e.tg_area, e.rel_area_factor);
                }
            }
            if (found == 0) {
                os << kHead << "in routing description " << e.description << " for TG " << e.tg_code
                   << ":\nInternal Inflow ZL " << n << " has no conenction to an internal abstraction.\n"
                   << "this is not allowed\n";
                throw fq::kInflowWithoutAbstraction;
            }
        }
    }
    // Has to follow the whole first pass, as the last inflow may still connect an abstraction.
    for (const internal_link_element& e : elements)
        for (AL_class* a : e.abstractions)
            if (a->IsInternal() && !a->IsConnected()) {
                os << kHead << "in routing description " << e.description << " for TG " << e.tg_code
                   << ":\nInternal abstraction AL " << a->Code() << " is not connected to any internal inflow.\n";
                throw fq::kAbstractionWithoutInflow;
            }
}

}  // namespace fq
