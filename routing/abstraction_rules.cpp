#include "routing/abstraction_rules.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "routing/routing_description.h"

namespace fq {

namespace {

constexpr int kRuleTableError = 34;

std::string WithoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Every blank-separated number of text; false when anything else stands there.
bool Numbers(const std::string& text, std::vector<double>& out) {
    out.clear();
    const char* p = text.c_str();
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == '\0') return true;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v) || !(*end == '\0' || std::isspace(static_cast<unsigned char>(*end))))
            return false;
        out.push_back(v);
        p = end;
    }
}

struct table_reader {
    std::FILE* f;
    const std::string& section;
    std::ostream& os;
    int line_number = 0;  // after the section line

    [[noreturn]] void Fail(const std::string& line, const char* why) const {
        os << "rule table " << section << ", line " << line_number << " after the section name: " << why << "\n"
           << line << "\n";
        throw kRuleTableError;
    }
    bool Next(std::string& line) {
        bool ended = false;
        ++line_number;
        if (!ReadLine(f, line, ended)) return false;
        line = WithoutLineEnd(line);
        return true;
    }
    std::vector<double> Row(std::size_t at_least) {
        std::string line;
        if (!Next(line)) Fail("", "end of file inside the table");
        std::vector<double> v;
        if (!Numbers(line, v)) Fail(line, "only numbers are allowed");
        if (v.size() < at_least) Fail(line, "too few numbers");
        return v;
    }
};

}  // namespace

std::string AbstractionRuleSection(int number) {
    return "[abstraction_rule_abstraction_" + std::to_string(number) + "]";
}

void FindRuleSection(std::FILE* f, const std::string& section, std::ostream& os) {
    std::rewind(f);
    std::string line;
    bool ended = false;
    while (ReadLine(f, line, ended)) {
        std::size_t a = 0;
        while (a < line.size() && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
        std::size_t b = a;
        while (b < line.size() && !std::isspace(static_cast<unsigned char>(line[b]))) ++b;
        if (line.compare(a, b - a, section) == 0 && b > a) return;
    }
    os << "section " << section << " not found in control file\n";
    throw kRuleTableError;
}

abstraction_rule_table ReadAbstractionRuleTable(std::FILE* f, const std::string& section, std::ostream& os) {
    table_reader r{f, section, os};
    abstraction_rule_table t;
    const std::vector<double> head = r.Row(1);
    t.rows = static_cast<int>(head[0]);
    if (t.rows < 1 || t.rows > 100000) r.Fail(std::to_string(head[0]), "the number of rows must be 1 or more");
    t.periods = head.size() > 1 ? static_cast<int>(head.size()) - 1 : 1;
    t.day_limits.assign(static_cast<std::size_t>(t.periods) + 1, 0);
    if (head.size() == 1)
        t.day_limits[1] = 1;
    else
        for (int k = 1; k <= t.periods; ++k) t.day_limits[static_cast<std::size_t>(k)] = static_cast<int>(head[static_cast<std::size_t>(k)]);
    t.flows.assign(static_cast<std::size_t>(t.rows) + 1, 0.0f);
    t.amounts.assign(static_cast<std::size_t>(t.periods) + 1, std::vector<float>(static_cast<std::size_t>(t.rows) + 1, 0.0f));
    for (int row = 1; row <= t.rows; ++row) {
        const std::vector<double> v = r.Row(static_cast<std::size_t>(t.periods) + 1);
        t.flows[static_cast<std::size_t>(row)] = static_cast<float>(v[0]);
        for (int k = 1; k <= t.periods; ++k)
            t.amounts[static_cast<std::size_t>(k)][static_cast<std::size_t>(row)] = static_cast<float>(v[static_cast<std::size_t>(k)]);
    }
    SetRuleSlopes(t);
    std::string line;
    if (r.Next(line) && line.find("TargetCap") != std::string::npos) {
        const std::size_t eq = line.find('=');
        std::vector<double> caps;
        if (eq == std::string::npos || !Numbers(line.substr(eq + 1), caps) ||
            caps.size() < static_cast<std::size_t>(t.periods))
            r.Fail(line, "TargetCap = needs one number per period");
        t.target_cap.assign(static_cast<std::size_t>(t.periods) + 1, 0.0f);
        for (int k = 1; k <= t.periods; ++k) t.target_cap[static_cast<std::size_t>(k)] = static_cast<float>(caps[static_cast<std::size_t>(k) - 1]);
    }
    return t;
}

}  // namespace fq
