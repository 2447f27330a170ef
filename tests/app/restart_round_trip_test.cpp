// The example's ten days in one run equal five days and five more restarted
// from what the first run left, with every submodel on: a state a restart
// drops or reads into the wrong place shows in the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <vector>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

struct dated_line {
    std::string date;  // the first four columns
    std::vector<std::string> values;
};

std::vector<dated_line> DatedLines(const std::string& text) {
    std::vector<dated_line> lines;
    std::istringstream in(text);
    static const std::regex dated(R"(^\s*\d{4}\t)");
    for (std::string l; std::getline(in, l);) {
        if (!std::regex_search(l, dated)) continue;
        std::vector<std::string> cells;
        std::istringstream c(l);
        for (std::string v; std::getline(c, v, '\t');) cells.push_back(v);
        if (cells.size() < 4) continue;
        dated_line d;
        for (std::size_t i = 0; i < 4; ++i) d.date += cells[i] + "\t";
        d.values.assign(cells.begin() + 4, cells.end());
        lines.push_back(d);
    }
    return lines;
}

// Equal as written, or within 1e-6 relative: the soil section keeps six
// digits, which may move a last printed digit.
bool Close(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double x = std::strtod(a.c_str(), &end_a);
    const double y = std::strtod(b.c_str(), &end_b);
    if (end_a == a.c_str() || end_b == b.c_str()) return false;
    const std::size_t dot = a.find('.');
    const double last_digit = dot == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(a.size() - dot - 1));
    return std::fabs(x - y) <= std::max(1e-6 * std::max(std::fabs(x), std::fabs(y)), last_digit * 1.01);
}

TEST(RestartRoundTrip, TenDaysEqualFivePlusFiveRestarted) {
    const fqtest::ExampleCopy whole("demo", "demo.cntrl");
    const fqtest::ProgramResult w = whole.Run();
    ASSERT_EQ(w.status, 0) << w.output;

    const fqtest::ExampleCopy parts("demo", "demo.cntrl");
    ASSERT_TRUE(parts.Replace("demo.cntrl", "10 end day", "5 end day"));
    const fqtest::ProgramResult first = parts.Run();
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(parts.Replace("demo.cntrl", "1 start day", "6 start day"));
    ASSERT_TRUE(parts.Replace("demo.cntrl", "5 end day", "10 end day"));
    std::string control = parts.dir.Read("demo.cntrl");
    int switched = 0;
    for (std::size_t at = control.find("\n0 readgrid"); at != std::string::npos; at = control.find("\n0 readgrid", at)) {
        control[at + 1] = '1';
        ++switched;
    }
    ASSERT_EQ(switched, 6);  // snow, interception, silting-up, soil (and routing), surface routing, groundwater
    parts.dir.Write("demo.cntrl", control);
    const fqtest::ProgramResult second = parts.Run();
    ASSERT_EQ(second.status, 0) << second.output;

    int compared = 0;
    for (const auto& e : fs::directory_iterator(parts.dir.path())) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (ext != ".stat" && ext != ".sta" && name != "reservoir_outlet.txt" && name != "water_supply.txt" &&
            name != "routing_water.txt")
            continue;
        SCOPED_TRACE(name);
        const std::vector<dated_line> restarted = DatedLines(parts.dir.Read(name));
        const std::vector<dated_line> one_run = DatedLines(whole.dir.Read(name));
        ASSERT_FALSE(restarted.empty());
        std::size_t from = 0;
        while (from < one_run.size() && one_run[from].date != restarted.front().date) ++from;
        ASSERT_LE(from + restarted.size(), one_run.size()) << "the restarted lines do not follow the run's";
        for (std::size_t i = 0; i < restarted.size(); ++i) {
            const dated_line& r = restarted[i];
            const dated_line& o = one_run[from + i];
            ASSERT_EQ(r.date, o.date);
            ASSERT_EQ(r.values.size(), o.values.size()) << r.date;
            for (std::size_t k = 0; k < r.values.size(); ++k)
                ASSERT_TRUE(Close(r.values[k], o.values[k]))
                    << r.date << " column " << k + 5 << ": restarted " << r.values[k] << ", one run " << o.values[k];
        }
        ++compared;
    }
    EXPECT_GE(compared, 40);
}

}  // namespace
