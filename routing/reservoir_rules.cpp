/*
 * Reads an operating rule from the control file and turns a stored volume into an outflow.
 * ReadRules finds the section, checks its lines and builds a table of volumes, outflows per period
 * and the slopes between rows. For a step, DayOfYear and RulePeriod pick the period k, and
 * TabledOutflow interpolates in its column. Rows and periods count from 1, leaving index 0 unused.
 */
#include "routing/reservoir_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/error_codes.h"
#include "framework/value_checks.h"
#include "routing/routing_description.h"

namespace fq {

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Reads the table line by line for ReadRules and counts the lines for its messages. It holds
// references, so it must not outlive the arguments of ReadRules.
struct rule_reader {
    std::FILE* f;
    const std::string& section;
    const std::string& file;
    std::ostream& os;
    int line_number = 0;  // after the section line
    std::string line;

    // Where a value of the current line was read, for the value checks.
    value_place Place(const std::string& what) const {
        return {file, 0, section, "line " + std::to_string(line_number) + " after the section, " + what};
    }
    [[noreturn]] void Fail(const std::string& why) {
        os << "line " << line_number << " after " << section << " in " << file << ": " << why << "\n";
        throw fq::kRuleTableUnreadable;
    }
    // The numbers of the next line, all of its words.
    std::vector<double> Numbers() {
        bool ended = false;
        ++line_number;
        if (!ReadLine(f, line, ended)) Fail("the end of the file inside the rule table");
        std::vector<double> v;
        const char* p = line.c_str();
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
            if (*p == '\0') return v;
            char* end = nullptr;
            // strtod sets errno on overflow but does not clear it, so an old ERANGE would be taken
            // for this number's.
            errno = 0;
            const double x = std::strtod(p, &end);
            // The number must fill the whole word, so 12a is refused.
            const bool separated = end != p && (*end == '\0' || *end == ' ' || *end == '\t' || *end == '\r' ||
                                                *end == '\n');
            // The table is kept in single precision: a number past its range
            // would turn into an infinite outflow or slope.
            if (!separated || errno == ERANGE || !(std::fabs(x) <= std::numeric_limits<float>::max())) {
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
                Fail("\"" + line + "\" holds something other than numbers");
            }
            v.push_back(x);
            p = end;
        }
    }
};

}  // namespace

void FindRuleSection(std::FILE* f, const std::string& section, std::ostream& os) {
    // The search starts at the top of the file, so sections may stand in any order; afterwards the
    // file is at the line below the section name.
    std::rewind(f);
    std::string line;
    bool ended = false;
    while (ReadLine(f, line, ended)) {
        const std::size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        const std::size_t b = line.find_first_of(" \t\r\n", a);
        // The whole first word is compared, so a section ending in _1] does not match one ending
        // in _10]; text after that word is ignored.
        if (line.compare(a, (b == std::string::npos ? line.size() : b) - a, section) == 0) return;
    }
    os << "section " << section << " not found in control file\n";
    throw fq::kRuleTableUnreadable;
}

reservoir_rules ReadRules(std::FILE* f, const std::string& section, const std::string& control_file,
                          std::ostream& os, const rule_columns& names) {
    FindRuleSection(f, section, os);
    rule_reader in{f, section, control_file, os, 0, std::string()};
    const std::vector<double> head = in.Numbers();
    if (head.empty() || !(head[0] >= 1.0) || head[0] > 1e7)
        in.Fail("the number of rows (at least 1) and the day limits of the periods are needed");
    reservoir_rules r;
    r.rows = static_cast<int>(head[0]);
    // "3 120 366" gives 3 rows and 2 periods, days 1 to 120 and 121 to 366. With one or two
    // numbers there is a single period, and a limit given for it is not used.
    r.periods = head.size() > 1 ? static_cast<int>(head.size()) - 1 : 1;
    r.day_limits.assign(static_cast<std::size_t>(r.periods) + 1, 0);
    if (r.periods == 1)
        r.day_limits[1] = 1;
    else
        for (int k = 1; k <= r.periods; ++k) {
            // Truncated to a whole day; a number past the range of days would not convert.
            const double limit = head[static_cast<std::size_t>(k)];
            if (!(std::fabs(limit) < 1e9))
                in.Fail("the day limit of period " + std::to_string(k) + " lies beyond any day of the year");
            r.day_limits[static_cast<std::size_t>(k)] = static_cast<int>(limit);
            // Periods follow each other through the year.
            const value_place at = in.Place("last day of period " + std::to_string(k));
            CheckCount(os, r.day_limits[static_cast<std::size_t>(k)], 1, 366, at, kRuleTableUnreadable);
            if (k > 1)
                CheckAscending(os, r.day_limits[static_cast<std::size_t>(k) - 1],
                               r.day_limits[static_cast<std::size_t>(k)], false, at, kRuleTableUnreadable);
        }
    std::vector<std::vector<double>> rows;
    for (int j = 1; j <= r.rows; ++j) {
        std::vector<double> v = in.Numbers();
        if (static_cast<int>(v.size()) < r.periods + 1)
            in.Fail("a volume and the outflows of " + std::to_string(r.periods) + " period(s) are needed");
        // The look-up walks the rows by volume; a negative outflow would
        // draw water the reservoir does not hold.
        CheckValue(os, v[0], kNonNegative, in.Place(names.key), kRuleTableUnreadable);
        if (j > 1) CheckAscending(os, rows.back()[0], v[0], false, in.Place(names.key), kRuleTableUnreadable);
        for (int k = 1; k <= r.periods; ++k)
            CheckValue(os, v[static_cast<std::size_t>(k)], kNonNegative,
                       in.Place(std::string(names.value) + " of period " + std::to_string(k) + " [m3/s]"),
                       kRuleTableUnreadable);
        rows.push_back(std::move(v));
    }
    // Sized after the rows were read, so a row count that the file does not bear out fails before
    // this memory is taken.
    const std::size_t n = static_cast<std::size_t>(r.periods + 1) * static_cast<std::size_t>(r.rows + 1);
    r.volumes.assign(static_cast<std::size_t>(r.rows) + 1, 0.0f);
    r.outflows.assign(n, 0.0f);
    r.slopes.assign(n, 0.0f);
    for (int j = 1; j <= r.rows; ++j) {
        const std::vector<double>& v = rows[static_cast<std::size_t>(j - 1)];
        r.volumes[static_cast<std::size_t>(j)] = static_cast<float>(v[0]);
        for (int k = 1; k <= r.periods; ++k) r.outflows[r.Index(k, j)] = static_cast<float>(v[static_cast<std::size_t>(k)]);
    }
    r.top_volume = r.volumes[static_cast<std::size_t>(r.rows)];
    for (int k = 1; k <= r.periods; ++k)
        for (int j = 1; j < r.rows; ++j) {
            // Volumes that differ as double can coincide as float, 16777216 and 16777217 for
            // instance; the slope is then 0 instead of a division by zero. The last row keeps
            // slope 0.
            const float d = r.volumes[static_cast<std::size_t>(j) + 1] - r.volumes[static_cast<std::size_t>(j)];
            r.slopes[r.Index(k, j)] = d != 0.0f ? (r.Outflow(k, j + 1) - r.Outflow(k, j)) / d : 0.0f;
        }
    return r;
}

// February counts 28 days, so 29 February and 1 March are both day 60. Month 0 and day 0 give day
// 0, which falls into period 1.
int DayOfYear(long month, long day) {
    long d = day;
    for (long m = 1; m < month && m <= 12; ++m) d += kMonthDays[m - 1];
    return static_cast<int>(d);
}

int RulePeriod(const reservoir_rules& r, int day) {
    if (r.periods <= 1 || day <= r.day_limits[1]) return 1;
    for (int k = 2; k <= r.periods; ++k)
        if (day <= r.day_limits[static_cast<std::size_t>(k)]) return k;
    // Days after the last limit stay in the last period.
    return r.periods;
}

double TabledOutflow(const reservoir_rules& r, int k, double volume, double pass_volume, double inflow) {
    // Above the top row the inflow passes on unchanged. pass_volume matters for this test only and
    // does not enter the interpolation.
    if (volume + pass_volume > r.volumes[static_cast<std::size_t>(r.rows)]) return inflow;
    // The search from the top finds the highest row below the volume. With rows (1000, 1) and
    // (2000, 3) the slope is 0.002, and 1500 m3 give 1 + 500 * 0.002 = 2 m3/s. A volume at or
    // below the first row gives 0.
    for (int j = r.rows - 1; j >= 1; --j) {
        const double v = r.volumes[static_cast<std::size_t>(j)];
        if (volume > v) return r.Outflow(k, j) + (volume - v) * r.Slope(k, j);
    }
    return 0.0;
}

}  // namespace fq
