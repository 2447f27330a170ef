#pragma once
// Operating rule of a reservoir: outflow [m3/s] against stored volume [m3]
// for periods of the year, from a control-file section
//   R d1 d2 ... dM      (rows, then the last day of the year of each period)
//   V1 Q1 ... QM        (R rows, volumes ascending)
// A first line with R alone is one period for the whole year. Between two
// rows the outflow is linear in the volume.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace fq {

struct reservoir_rules {
    int rows = 0;     // R
    int periods = 0;  // M
    std::vector<int> day_limits;  // 1..M
    std::vector<float> volumes;   // 1..R
    std::vector<float> outflows;  // [period 1..M][row 1..R]
    std::vector<float> slopes;    // the same; 0 in row R
    double top_volume = 0.0;
    float Outflow(int k, int r) const { return outflows[Index(k, r)]; }
    float Slope(int k, int r) const { return slopes[Index(k, r)]; }
    std::size_t Index(int k, int r) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(rows + 1) + static_cast<std::size_t>(r);
    }
};

// Positions f after the line whose first word is section; none is error 34.
void FindRuleSection(std::FILE* f, const std::string& section, std::ostream& os);
// The table after the section line. A line that holds anything but
// numbers, a row with fewer numbers than the periods need, fewer than one
// row, a day limit of 10^9 or more days and an end of file inside the table
// are error 34, naming the section and the line.
// Volumes and day limits must not descend, volumes and outflows must not be
// negative (error 34). The column names serve the messages: an abstraction's
// table holds available flows and amounts.
struct rule_columns {
    const char* key = "volume [m3]";
    const char* value = "outflow";
};
reservoir_rules ReadRules(std::FILE* f, const std::string& section, const std::string& control_file,
                          std::ostream& os, const rule_columns& names = {});

// Day of the year with a February of 28 days (29 February is 1 March's
// day); 0 for the date 0 of the warm-up runs.
int DayOfYear(long month, long day);
// The first period whose last day is at or after the day; the last period
// for days after every limit.
int RulePeriod(const reservoir_rules& r, int day_of_year);
// The tabled outflow at volume V: 0 at or below the first volume; all of
// the inflow when V + pass_volume exceeds the top volume.
double TabledOutflow(const reservoir_rules& r, int period, double volume, double pass_volume, double inflow);

}  // namespace fq
