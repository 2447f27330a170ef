#pragma once
// One irrigation type of the irrigation table: where its water comes from
// and its schedule, a list of dates (month and day of any year) with the
// amount in mm per day.
#include <string>
#include <vector>

namespace fq {

// How an irrigation type gives its schedule; below 1 it has none.
enum irrigation_method : int { kIrrigationDates = 1, kIrrigationPhrases = 2, kIrrigationSoilMoisture = 3 };
// Where an irrigation type takes its water from.
enum irrigation_origin : int { kIrrigationFromGroundwater = 1, kIrrigationFromSurfaceWater = 2 };

}  // namespace fq

class irrigation_type_class {
public:
    irrigation_type_class() = default;
    explicit irrigation_type_class(int c) : code(c) {}

    // Appends one date of the schedule.
    void AddDate(long m, long d, double mm);

    int code = 0;  // as written in the table
    std::string name;
    int method = 0;  // a fq::irrigation_method: dates, phrases, soil-moisture rule; below 1 none
    int origin = 0;  // a fq::irrigation_origin: groundwater, surface water
    double psi_dry = 0.0;
    double psi_wet = 0.0;
    int tabcnt = 0;
    // Elements 1..tabcnt (element 0 unused); empty without a schedule.
    std::vector<long> month;
    std::vector<long> day;
    std::vector<double> amount;
};
