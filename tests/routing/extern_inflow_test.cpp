// Extern inflows: a discharge series read row by row, one row per step.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/thrown_code.h"
#include "two_subbasins_fixture.h"

namespace {

// Each test writes q.dat with Series before it builds the routing, because set-up already opens
// the file and looks for the start row. Steps then run through RunSteps, and InflowMm reads what
// the last one took in.
struct ExternInflow : fqtest::two_subbasins {
    // TG 2 <- OL 1 and inflow 1 from the series (channel area 20 km2).
    std::string WithInflow(const std::string& file_start_column) {
        // The cut drops the first character of the channel text and ends just before AE, so the
        // inflow gets the same channel parameters with its own area of 20 km2.
        const std::string values = fqtest::kChannel;
        return OneChannel() + " ZL 1 (mode = extern " + file_start_column + ", " +
               values.substr(1, values.find("AE") - 1) + "AE = 20)\n";
    }
    // Rows from 1 h of 1.1. on, at the hours given, value column k + 2 h.
    void Series(const std::string& head, const std::vector<int>& hours, const std::string& year = "2000",
                int columns = 1) {
        // Opening truncates the file, so a second call replaces the series. The year is text so
        // that a two-digit one can be written as it stands.
        std::ofstream f(dir / "q.dat");
        f << head;
        for (int h : hours) {
            f << year << " 1 1 " << h;
            // With three columns the row of 1 h carries 1, 3 and 5, so a value taken from the
            // wrong column shows.
            for (int c = 0; c < columns; ++c) f << " " << h + 2 * c;
            f << "\n";
        }
    }
    int RunSteps(int n) {
        // A throw ends the remaining steps and gives its code; 0 stands for no throw.
        return fqtest::ThrownCode([&] { Steps(*routing, n); }).value_or(0);
    }
    float InflowMm() const { return routing->work_discharges[0][3]; }  // N + 1
};

TEST_F(ExternInflow, OneRowPerStepRunsThroughAndEachStepTakesItsRow) {
    Series("YY MM DD HH Q\n", {1, 2, 3});
    abflussmodellklasse& r = Ready(1, 0, nullptr, WithInflow(Path("q.dat") + " 1 5"));
    ASSERT_EQ(status, 0) << os.str();
    // The start row's value serves the warm-up runs: 1 m3/s over 20 km2.
    EXPECT_FLOAT_EQ(r.elements[0]->zl_values[1], 1.0f);
    for (int h = 1; h <= 3; ++h) {
        ASSERT_EQ(RunSteps(1), 0) << os.str();
        // h m3/s over one hour are h * 3600 m3, which on 20 km2 make h * 0.18 mm: 0.18, 0.36 and
        // 0.54 for the three rows.
        EXPECT_FLOAT_EQ(InflowMm(), static_cast<float>(h * 0.06 * 60 / 20)) << h;
    }
    // The inflow reaches the outlet: more than the subbasins alone carry.
    EXPECT_GT(LastLine()[1], 40 * 2 / 3.6 + 60 * 0.5 / 3.6);
}

TEST_F(ExternInflow, EndOfSeriesAndDateGapsStopTheStep) {
    struct Case {
        const char* name;
        std::vector<int> hours;
        int steps_done;  // before the failing one
        int code;
        const char* message;
    };
    // Both series pass set-up, as their first row is the start hour. Rows of 1 and 2 h serve two
    // steps and the third meets the end; with 1, 3 and 4 h the second step wants 2 h and reads 3
    // h.
    const Case cases[] = {
        {"one row fewer than steps", {1, 2}, 2, 35, "(or from its buffer) for inflow 1\nreached end of file!\n"},
        {"gap", {1, 3, 4}, 1, 36, "     read: 2000.1.1, 3. h,\nshould be: 2000.1.1, 2. h.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Series("YY MM DD HH Q\n", c.hours);
        Ready(1, 0, nullptr, WithInflow(Path("q.dat") + " 1 5"));
        ASSERT_EQ(status, 0) << os.str();
        // The cases share one fixture, so the clock goes back to the hour of the first row.
        hour = 1;
        EXPECT_EQ(RunSteps(c.steps_done), 0) << os.str();
        EXPECT_EQ(RunSteps(1), c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        routing->Release();
        routing.reset();
        // Without emptying the log, the next case could find a message left by this one.
        os.str("");
    }
}

// The start date lies in 1995 while the rows say 95, so set-up finds its start row just when both
// count as the same year.
TEST_F(ExternInflow, TwoDigitYearsAreOfTheNineteenHundreds) {
    start_year = 1995;
    Series("YY MM DD HH Q\n", {1, 2}, "95");
    Ready(1, 0, nullptr, WithInflow(Path("q.dat") + " 1 5"));
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(RunSteps(2), 0) << os.str();
    EXPECT_FLOAT_EQ(InflowMm(), static_cast<float>(2 * 0.06 * 60 / 20));
}

TEST_F(ExternInflow, TracerConcentrationsFollowTheDischargeColumn) {
    tracer_info tracers[2];
    OneTracer(tracers);
    // Columns: date, 9, Q = h + 2, c = h + 4.
    Series("YY MM DD HH x Q c\n", {1, 2}, "2000", 3);
    // The entry names column 6, that of Q, and the tracer's concentration comes from column 7. In
    // the row of 1 h they hold 3 and 5.
    Ready(1, 1, tracers, WithInflow(Path("q.dat") + " 1 6"));
    ASSERT_EQ(status, 0) << os.str();
    ASSERT_EQ(RunSteps(1), 0) << os.str();
    EXPECT_FLOAT_EQ(InflowMm(), static_cast<float>(3 * 0.06 * 60 / 20));
    // The concentration arrives as read, whereas the discharge was converted to mm per step.
    EXPECT_FLOAT_EQ(routing->work_discharges[1][3], 5.0f);
}

TEST_F(ExternInflow, SetUpFindsTheStartRowOrFails) {
    struct Case {
        const char* name;
        std::string head;
        std::vector<int> hours;
        std::string entry;  // file, start row, column
        int tracers;
        int code;
        std::string message;
    };
    const std::string q = Path("q.dat");
    // Start rows count the lines of the file, heading included, and the search runs forward from
    // there. With one heading line and rows of 0, 1 and 2 h, row 3 is the start hour, while row 4
    // is already past it and gives 38. Values can begin at column 5, after the four of the date,
    // and each tracer needs one more column behind the discharge.
    const Case cases[] = {
        {"start row inside the header", "a\nb\nc\n", {1, 2}, q + " 2 5", 0, 0, ""},
        {"start row on a later row", "YY MM DD HH Q\n", {0, 1, 2}, q + " 3 5", 0, 0, ""},
        {"start row after the start date", "YY MM DD HH Q\n", {0, 1, 2}, q + " 4 5", 0, 38,
         "starting date 1.1.2000, 1. h in " + q + " not found (search started at row 4)\n"},
        {"start row beyond the data", "YY MM DD HH Q\n", {1, 2}, q + " 9 5", 0, 38,
         "error searching in " + q + " for row 9\nactual reached row: 2\n"},
        {"no tracer column", "YY MM DD HH Q\n", {1, 2}, q + " 1 5", 1, 38,
         " there is not the required number of columns in " + q +
             " for reading ZL[1] and the follwoing 1 tracer values starting from column 5\n"},
        {"column past the last", "YY MM DD HH Q\n", {1, 2}, q + " 1 6", 0, 38, "starting from column 6\n"},
        {"column of the date", "YY MM DD HH Q\n", {1, 2}, q + " 1 4", 0, 38, "starting from column 4\n"},
        {"no file", "", {}, Path("none.dat") + " 1 5", 0, 37, "error opening " + Path("none.dat") + " for inflow 1\n"},
    };
    tracer_info tracers[2];
    OneTracer(tracers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The series of the case before must not linger, since a case without hours writes none.
        std::filesystem::remove(dir / "q.dat");
        if (!c.hours.empty()) Series(c.head, c.hours);
        Build(Section(1, WithInflow(c.entry)), c.tracers, tracers);
        // Set-up hands back its error in status, whereas a failing step throws.
        EXPECT_EQ(status, c.code) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        if (c.code == 0) {
            // A row of 0 h taken by mistake would give 0 here.
            EXPECT_FLOAT_EQ(routing->elements[0]->zl_values[1], 1.0f);  // the row of 1 h
        }
        routing->Release();
        routing.reset();
        os.str("");
    }
}

}  // namespace
