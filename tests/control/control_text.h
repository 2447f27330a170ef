/*
 * Builds control file text as plain strings, which a test joins with the further sections its case
 * needs.
 */
#pragma once
// A small control file with the general sections; tests replace or drop
// sections to make their case.
#include <string>

namespace fqtest {

inline std::string GeneralSections() {
    // Counts and lists must agree: two subbasins are followed by the numbers 3 and 17, and two
    // meteo names follow the count of 2.
    return "[output_interval]\n"
           "24 output control\n"
           "1 report missing stations\n"
           "0 unit of routed discharge\n"
           "60 min_to_int_end\n"
           "[output_list]\n"
           "2 number of subbasins\n"
           "3 first\n"
           "17 second\n"
           "[coordinates]\n"
           "47.5 latitude\n"
           "8.25 longitude\n"
           "15 reference meridian\n"
           "1 time shift\n"
           "[meteo_data_count]\n"
           "2\n"
           "[meteo_names]\n"
           "temperature   the air temperature\n"
           "precipitation\n";
}

// Writes each word on its own line in the order hour, day, month, year, so "24 31 12 1991" gives
// four lines.
inline std::string ModelTime(const std::string& start = "1 1 1 1990", const std::string& end = "24 31 12 1991") {
    std::string s = "[model_time]\n";
    for (const std::string* part : {&start, &end}) {
        std::string word;
        // The added blank closes the last word; without it the year would be lost.
        for (char c : *part + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                s += word + " value\n";
                word.clear();
            }
        }
    }
    return s;
}

}  // namespace fqtest
