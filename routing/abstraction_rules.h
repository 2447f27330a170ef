#pragma once
// The rule table of an abstraction, section "[abstraction_rule_abstraction_%d]":
// a line with R and the M day limits (R alone: one period for the year),
// R lines of an available flow and the amount per period [m3/s], then
// optionally "TargetCap = " with one cap per period [m3/s].
#include <cstdio>
#include <ostream>
#include <string>

#include "routing/abstraction_amount.h"

namespace fq {

// Rewinds f and stands after the line whose first word is section; 34
// when there is none.
void FindRuleSection(std::FILE* f, const std::string& section, std::ostream& os);

// Reads the table after its section line. A line that holds anything but
// numbers, too few numbers or the end of the file inside the table is
// error 34 naming the section and the line.
abstraction_rule_table ReadAbstractionRuleTable(std::FILE* f, const std::string& section, std::ostream& os);

std::string AbstractionRuleSection(int number);

}  // namespace fq
