/*
 * Reads an abstraction's rule table and the optional caps behind it from the control file.
 * ReadRules takes the table and leaves the file at the line after it, which is then tested for
 * TargetCap, so the two reads cannot be swapped. Numbers parses the caps strictly.
 */
#include "routing/abstraction_rules.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "routing/routing_description.h"

#include "framework/error_codes.h"

namespace fq {

namespace {

// Every blank-separated number of text; false when anything else stands there.
bool Numbers(const std::string& text, std::vector<double>& out) {
    out.clear();
    const char* p = text.c_str();
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        // Text without any number also succeeds, with out empty; the caller's count check catches
        // that.
        if (*p == '\0') return true;
        char* end = nullptr;
        // The range test below is negated so that NaN fails it too, and "12abc" fails because no
        // blank follows the number.
        const double v = std::strtod(p, &end);
        // Caps are kept in single precision: past its range they would be infinite.
        if (end == p || !(std::fabs(v) <= std::numeric_limits<float>::max()) || !(*end == '\0' || std::isspace(static_cast<unsigned char>(*end))))
            return false;
        out.push_back(v);
        p = end;
    }
}

}  // namespace

std::string AbstractionRuleSection(int number) {
    return "[abstraction_rule_abstraction_" + std::to_string(number) + "]";
}

abstraction_rule_table ReadAbstractionRuleTable(std::FILE* f, const std::string& section,
                                                const std::string& control_file, std::ostream& os) {
    abstraction_rule_table t;
    t.rules = ReadRules(f, section, control_file, os, {"available flow [m3/s]", "amount"});
    std::string line;
    bool ended = false;
    // Any other line, or the end of the file, means no caps: target_cap stays empty.
    if (!ReadLine(f, line, ended) || line.find("TargetCap") == std::string::npos) return t;
    const std::size_t eq = line.find('=');
    std::vector<double> caps;
    // Too few caps are an error, while numbers beyond the last period are ignored.
    if (eq == std::string::npos || !Numbers(line.substr(eq + 1), caps) ||
        caps.size() < static_cast<std::size_t>(t.rules.periods)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        os << "line " << t.rules.rows + 2 << " after " << section << " in " << control_file << ": \"" << line
           << "\" needs one cap per period after \"TargetCap =\"\n";
        throw fq::kRuleTableUnreadable;
    }
    // Periods count from 1, so element 0 is only a filler.
    t.target_cap.assign(static_cast<std::size_t>(t.rules.periods) + 1, 0.0f);
    for (int k = 1; k <= t.rules.periods; ++k)
        t.target_cap[static_cast<std::size_t>(k)] = static_cast<float>(caps[static_cast<std::size_t>(k) - 1]);
    return t;
}

}  // namespace fq
