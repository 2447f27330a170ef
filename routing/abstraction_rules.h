#pragma once
// The rule table of an abstraction, section "[abstraction_rule_abstraction_%d]":
// the table of a reservoir's rule with available flows in place of the
// volumes and amounts in place of the outflows [m3/s], then optionally a
// line "TargetCap = " with one cap per period [m3/s].
#include <cstdio>
#include <ostream>
#include <string>

#include "routing/abstraction_amount.h"

namespace fq {

// A TargetCap line with fewer numbers than periods, or with anything else,
// is error 34 like the table's own faults.
abstraction_rule_table ReadAbstractionRuleTable(std::FILE* f, const std::string& section,
                                                const std::string& control_file, std::ostream& os);

std::string AbstractionRuleSection(int number);

}  // namespace fq
