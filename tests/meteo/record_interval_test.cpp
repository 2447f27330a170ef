/*
 * Checks that a model step is refused when the station file's records follow each other at an
 * interval that does not suit it. Each case writes a small station file, seeks the start record
 * and hands its place in the file to CheckRecordInterval, which compares its date with that of the
 * next record. An accepted step gives code 0; a refused one gives 17 and a message with the step,
 * the interval and the lines concerned.
 */
#include "meteo/record_interval.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "meteo/station_file.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

using fq::calendar_date;

// The search supplies the line, position and date from which the check goes on, so it has to run
// first. It stands outside ThrownCode: an error in the search escapes to the test and is not
// mistaken for a refusal.
int CheckOn(const std::string& path, const calendar_date& start, double step, std::ostringstream& out) {
    std::vector<double> values;
    const fq::station_start s = fq::SeekStationStart(out, "temperature", path, 0, 1, 9999.0f, start, values);
    fq::record_interval_check c;
    c.path = path;
    c.line = s.line;
    c.position = s.position;
    c.start = s.date;
    c.step = step;
    c.step_section = "[snow_model]";
    return fqtest::ThrownCode([&] { fq::CheckRecordInterval(out, c); }).value_or(0);
}

TEST(RecordInterval, AStepTheRecordsCannotServeIsRefusedNamingTheFileAndBothIntervals) {
    const std::string header = "t\nYY MM DD HH 500\nYY MM DD HH 1\nYY MM DD HH 2\nnames\n";
    struct Case {
        const char* name;
        std::string records;
        calendar_date start;  // hour, day, month, year
        double step;
        std::string refusal;  // empty: served
    } cases[] = {
        {"hourly records, hourly step", "2000 4 1 0 1\n2000 4 1 1 2\n", {0, 1, 4, 2000}, 60, ""},
        {"hourly records, daily step", "2000 4 1 0 1\n2000 4 1 1 2\n", {0, 1, 4, 2000}, 1440,
         "/st.txt cannot serve the time step of [snow_model], 1440 minutes: they follow each other at "
         "60 minutes (line 6: 1.4.2000, hour 0, line 7: 1.4.2000, hour 1)"},
        {"hourly records, a step of 31 days", "2000 4 1 0 1\n2000 4 1 1 2\n", {0, 1, 4, 2000}, 44640,
         "44640 minutes: they follow each other at 60 minutes"},
        {"daily records, hourly step", "2000 4 1 24 1\n2000 4 2 24 2\n", {24, 1, 4, 2000}, 60,
         "60 minutes: they follow each other at 1440 minutes"},
        // By the calendar: over the end of a month, of a leap February, of a year.
        {"daily records at hour 24 over a month's end", "2000 1 31 24 1\n2000 2 1 24 2\n", {24, 31, 1, 2000}, 1440,
         ""},
        {"daily records over a leap day", "2000 2 28 0 1\n2000 2 29 0 2\n", {0, 28, 2, 2000}, 1440, ""},
        {"hour 24 followed by hour 1 of the next day", "2000 2 28 24 1\n2000 2 29 1 2\n", {24, 28, 2, 2000}, 60,
         ""},
        {"hourly records over a year's end", "1999 12 31 23 1\n2000 1 1 0 2\n", {23, 31, 12, 1999}, 60, ""},
        {"two-digit years", "98 12 31 23 1\n99 1 1 0 2\n", {23, 31, 12, 1998}, 1440, "at 60 minutes"},
        // A month of 29 days serves a step of 31 days: records of months.
        {"monthly records", "2000 2 1 0 1\n2000 3 1 0 2\n", {0, 1, 2, 2000}, 44640, ""},
        {"blank lines between the records", "2000 4 1 0 1\n\n   \n2000 4 2 0 2\n", {0, 1, 4, 2000}, 60,
         "line 9: 2.4.2000, hour 0"},
        // Nothing to compare: the last record, the end mark, one hour twice,
        // or no submodel on.
        {"the start record is the last", "2000 4 1 0 1\n", {0, 1, 4, 2000}, 1440, ""},
        {"the end mark follows", "2000 4 1 0 1\n0 0 0 0\n", {0, 1, 4, 2000}, 1440, ""},
        {"two records in one hour", "2000 4 1 0 1\n2000 4 1 0 2\n", {0, 1, 4, 2000}, 1440, ""},
        {"no step", "2000 4 1 0 1\n2000 4 1 1 2\n", {0, 1, 4, 2000}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fqtest::ScratchDir dir;
        dir.Write("st.txt", header + c.records);
        std::ostringstream out;
        // A refusal text may be just a part of the message, since it is searched for and not
        // compared whole.
        const int code = CheckOn((dir / "st.txt").string(), c.start, c.step, out);
        if (c.refusal.empty()) {
            EXPECT_EQ(code, 0) << out.str();
        } else {
            EXPECT_EQ(code, 17);
            EXPECT_NE(out.str().find(c.refusal), std::string::npos) << out.str();
        }
    }
}

}  // namespace
