/*
 * Runs fq::ConnectInternalInflows on small sets of routing elements and compares the thrown code
 * and the logged message with those expected. Each case is turned into elements that list their
 * inflow numbers and point to real AL_class objects, set up and filled beforehand. Inflows and
 * abstractions are matched by number across the elements, so a case fails when a partner is
 * missing, doubled or in the same element. After success the abstractions themselves are asked
 * whether they are connected.
 */
#include "routing/internal_connections.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Entry e of both lists describes the same element, so the two need equal lengths.
struct connection_case {
    const char* name;
    // Per element: its intern inflows and its abstractions as (number, mode).
    std::vector<std::vector<int>> inflows;
    std::vector<std::vector<std::pair<int, int>>> abstractions;
    int code;
    const char* message;
};

TEST(InternalConnections, EveryInternalInflowHasExactlyOneAbstraction) {
    // The first two modes count as internal. An extern abstraction does not serve an inflow of the
    // same number: that is the case with code 302.
    constexpr int in = fq::kAbstractionIntern, rule = fq::kAbstractionInternRule, ex = fq::kAbstractionExtern;
    const connection_case cases[] = {
        {"connected", {{}, {1, 2}}, {{{1, in}, {2, rule}, {3, ex}}, {}}, 0, ""},
        {"second abstraction", {{}, {1}, {}}, {{{1, in}}, {}, {{1, rule}}}, 300,
         "in routing description 3 for TG 30:\nInflow 1 is already connected to an internal abstraction."},
        {"same element", {{1}, {}}, {{{1, in}}, {}}, 301,
         "Abstraction AL 1 from routing description 1 and inflow ZL 1 are both defined for the same "
         "routing-subbasin TG 10."},
        {"inflow alone", {{}, {1}}, {{{1, ex}}, {}}, 302,
         "in routing description 2 for TG 20:\nInternal Inflow ZL 1 has no conenction to an internal abstraction."},
        {"abstraction alone", {{}, {}}, {{}, {{4, rule}}}, 303,
         "in routing description 2 for TG 20:\nInternal abstraction AL 4 is not connected to any internal inflow."},
    };
    fqtest::ScratchDir dir;
    for (const connection_case& c : cases) {
        std::ostringstream os;
        // The elements keep pointers to these objects. A deque leaves them in place when it grows
        // at its end; a vector would move them and the pointers would dangle.
        std::deque<AL_class> store;
        std::vector<fq::internal_link_element> elements;
        for (std::size_t e = 0; e < c.inflows.size(); ++e) {
            fq::internal_link_element el;
            el.description = static_cast<int>(e) + 1;
            // Description 2 becomes TG 20, so a message that mixed up the two numbers would not
            // match.
            el.tg_code = 10 * el.description;
            el.tg_index = el.description;
            el.tg_area = 5.0f * el.description;
            el.intern_inflows = c.inflows[e];
            for (const auto& [number, mode] : c.abstractions[e]) {
                fq::abstraction_entry entry;
                entry.number = number;
                entry.mode = mode;
                entry.output_file = (dir / "out.dat").string();
                abstraction_setup setup;
                setup.log = &os;
                store.emplace_back();
                store.back().Setup(setup);
                store.back().ReadParameters(entry, 0, 0, 0, 0);
                el.abstractions.push_back(&store.back());
            }
            elements.push_back(el);
        }
        const int code = fqtest::ThrownCode([&] { fq::ConnectInternalInflows(elements, os); }).value_or(0);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
        if (c.code == 0) {
            // The store follows the order of the case's list: 1 intern, 2 by rule, 3 extern. The
            // extern one has no inflow to join and stays unconnected.
            EXPECT_TRUE(store[0].IsConnected());
            EXPECT_TRUE(store[1].IsConnected());
            EXPECT_FALSE(store[2].IsConnected());
        }
    }
}

}  // namespace
