#pragma once
// One irrigation type of the irrigation table: where its water comes from
// and its schedule, a list of dates (month and day of any year) with the
// amount in mm per day.
#include <string>
#include <vector>

class irrigation_type_class {
public:
    irrigation_type_class() = default;
    explicit irrigation_type_class(int c) : code(c) {}

    // Appends one date of the schedule.
    void AddDate(long m, long d, double mm);

    int code = 0;  // as written in the table
    std::string name;
    int method = 0;  // 1 dates, 2 phrases, 3 soil-moisture rule, below 1 none
    int origin = 0;  // 1 groundwater, 2 surface water
    double psi_dry = 0.0;
    double psi_wet = 0.0;
    int tabcnt = 0;
    // Elements 1..tabcnt (element 0 unused); empty without a schedule.
    std::vector<long> month;
    std::vector<long> day;
    std::vector<double> amount;
};
