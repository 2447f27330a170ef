/*
 * Builds routing models from small control sections and checks what stands ready before the first
 * time step: the ring of observed discharges, the statistics header, the registry entries and the
 * tracer decay factors. The helpers below edit single fields of the section text; Build then
 * leaves its result in status and its messages in os, which the tests read. A test that builds
 * again releases the old model and resets routing first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "routing/abfluss.h"
#include "routing_fixture.h"

namespace {

using RoutedStatistics = fqtest::routing_fixture;

// The text must contain the searched field: if find returned npos, replace would throw
// std::out_of_range. The same holds for the two helpers below.
std::string WithCode(std::string text, const std::string& code) {
    const std::string from = "qgko.sta 0";
    text.replace(text.find(from), from.size(), "qgko.sta " + code);
    return text;
}

std::string WithUnit(std::string text, const std::string& unit) {
    const std::string from = "1   unit of routed discharges";
    text.replace(text.find(from), from.size(), unit + "   unit of routed discharges");
    return text;
}

// Replaces just the one character in front of "flow control", so the rest of that line stays as it
// was.
std::string WithMethod(std::string text, int method) {
    text.replace(text.find("1   flow control"), 1, std::to_string(method));
    return text;
}

// Hourly rows of two values from the last hour of 1999 on; row k holds k
// and 10 k. The year 2000 is written as 100.
std::string ObservedRows(int rows) {
    // The -1 row lies one hour before the start date, so a ring that began one row too early would
    // show -1 instead of 0.
    std::string t = "observed discharges\nYY MM DD HH q1 q2\n1999 12 31 24 -1 -1\n";
    for (int k = 0; k < rows; ++k)
        t += "100 1 1 " + std::to_string(k + 1) + " " + std::to_string(k) + " " + std::to_string(10 * k) + "\n";
    return t;
}

TEST_F(RoutedStatistics, ObservedRingStartsAtTheStartDate) {
    dir.Write("obs.dat", ObservedRows(15));
    // The pairs assign observed columns to subbasins: 2 takes column 2, and 3 asks for column 5,
    // which the two-column file does not have.
    abflussmodellklasse& r =
        Build(WithMethod(fqtest::RoutingSection(fqtest::TwoDescriptions(), "10 100 10 2", "2\n2 2 3 5\n"), 2));
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(r.observed.columns, 2);
    EXPECT_EQ(r.observed.eof_count, 0);
    EXPECT_EQ(r.observed_inflow_mode, 1);
    EXPECT_EQ(r.observed_column[2], 2);
    EXPECT_EQ(r.observed_column[3], 0);  // beyond the file's two columns
    for (int row = 0; row <= 20; ++row) {
        SCOPED_TRACE(row);
        // Row 10 is the start date. Rows 0 to 9 have no earlier data and repeat it, while row 20
        // holds k = 10, the row of 11 h.
        const int k = row <= 10 ? 0 : row - 10;  // the start row, then the next ten
        EXPECT_EQ(r.observed.ring[static_cast<std::size_t>(row)][1], static_cast<float>(k));
        EXPECT_EQ(r.observed.ring[static_cast<std::size_t>(row)][2], static_cast<float>(10 * k));
    }
    // The reader stands on the row after the ring's last.
    EXPECT_EQ(r.observed.hour, 12);
    EXPECT_EQ(r.observed.year, 2000);
}

TEST_F(RoutedStatistics, AShortObservedFileCountsTheReadsAtItsEnd) {
    dir.Write("obs.dat", ObservedRows(4));
    abflussmodellklasse& r = Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(r.observed.eof_count, 7);  // rows 14 to 20 repeat the last row
    // Row 13 is k = 3, the last of the four rows written.
    EXPECT_EQ(r.observed.ring[13][1], 3.0f);
    EXPECT_EQ(r.observed.ring[20][1], 3.0f);
}

TEST_F(RoutedStatistics, WithoutObservationsTheRoutingGoesOn) {
    struct Case {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"missing file", "", "error opening obs.dat\nRouting will be done without comparison to observed discharge data!\n"},
        {"no start date", "1998 1 1 1 5 5\n1998 1 1 2 5 5\n",
         "WARNING: the start date 1.1.2000, 1. h is not in obs.dat\n"
         "Routing will be done without comparison to observed discharge data!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that no file from an earlier case is found; an empty text then leaves
        // it missing.
        std::filesystem::remove(dir / "obs.dat");
        if (!c.file.empty()) dir.Write("obs.dat", c.file);
        os.str("");
        abflussmodellklasse& r = Build(WithMethod(fqtest::RoutingSection(fqtest::TwoDescriptions()), 2));
        ASSERT_EQ(status, 0) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        EXPECT_FALSE(r.observed.HasData());
        EXPECT_TRUE(r.observed.ring.empty());
        // Method 2 gives mode 1 when observations exist; without them it falls back to 0, though
        // the column assignment is kept.
        EXPECT_EQ(r.observed_inflow_mode, 0);
        EXPECT_EQ(r.observed_column[2], 1);
        r.Release();
        routing.reset();
    }
}

TEST_F(RoutedStatistics, HeaderNamesTheUnitAndRegistersTheObservedSeries) {
    struct Case {
        const char* unit;
        const char* entity;
    } cases[] = {{"0", "routed discharge [mm per subbasin] "},
                 {"1", "routed discharge [ m3 per sec ] "},
                 {"7", "routed discharge (unknown measure)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        os.str("");
        registry.Clear();
        abflussmodellklasse& r = Build(WithUnit(WithCode(fqtest::RoutingSection(fqtest::TwoDescriptions()), "2001"), c.unit));
        ASSERT_EQ(status, 0) << os.str();
        // Stops the test here, because the next check indexes the entry before this one.
        ASSERT_GE(r.observed_entry, 1);
        EXPECT_EQ(registry[r.observed_entry - 1].name, std::string(c.entity) + "_submodel:routing_model");
        EXPECT_EQ(registry[r.observed_entry].name, "observed Runoff");
        const std::string header = dir.Read("qgko.sta");
        EXPECT_NE(header.find(std::string(c.entity) + "_submodel:routing_model\n"), std::string::npos) << header;
        EXPECT_NE(header.find("\"1\"\t\"2\"\t\"3\""), std::string::npos) << header;
        r.Release();
        routing.reset();
    }
}

TEST_F(RoutedStatistics, TracersGetASeriesAndDecayPerSubinterval) {
    tracer_info tracers[2];
    tracers[1].name = "tri";
    tracers[1].radioactive = 1;
    tracers[1].half_time = 2.0;  // days
    // Appending an empty component ends the path with a separator, so the file name can follow it
    // directly.
    tracers[1].path = (dir.path() / "").string();
    tracers[1].statext = "sta";
    tracers[1].statcode = 2001;
    abflussmodellklasse& r = Build(fqtest::RoutingSection(fqtest::TwoDescriptions()), 1, tracers);
    ASSERT_EQ(status, 0) << os.str();
    // Half of it is left after two days, by the hour and by the half hour.
    EXPECT_NEAR(tracers[1].decay_per_step, std::pow(0.5, 1.0 / 48.0), 1e-10);
    // Two days hold 96 half hours. Two of these factors multiply to the hourly one: 0.99281
    // squared is about 0.98566.
    EXPECT_NEAR(tracers[1].decay_per_routing_step, std::pow(0.5, 1.0 / 96.0), 1e-10);
    EXPECT_EQ(r.tracer_count, 1);
    const std::string header = dir.Read("trirouti.sta");
    EXPECT_NE(header.find("tracer concentration for tracer 1 (tri) _submodel:routing_model\n"), std::string::npos)
        << header;
    // Three zones give four entries, because zones count from 1.
    EXPECT_EQ(r.tracer_records[1].zones.size(), 4u);
    EXPECT_EQ(r.tracer_records[1].zones[3].zonenwert, 3.0);

    // A tracer that does not decay keeps no factor.
    tracers[1].half_time = -9999.0;
    r.Release();
    routing.reset();
    // The same tracer table goes in again, so the zeros below also show that the factors of the
    // first build are overwritten.
    Build(fqtest::RoutingSection(fqtest::TwoDescriptions()), 1, tracers);
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(tracers[1].decay_per_step, 0.0);
    EXPECT_EQ(tracers[1].decay_per_routing_step, 0.0);
}

}  // namespace
