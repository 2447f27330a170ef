// The routing time step on two subbasins.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/goodness_of_fit.h"
#include "routing/warmup_runs.h"
#include "support/thrown_code.h"
#include "two_subbasins_fixture.h"

namespace {

using TimeStep = fqtest::two_subbasins;

TEST_F(TimeStep, SteadyOutletCarriesBothSubbasins) {
    // No observed file.
    // 40 km2 at 2 mm/h and 60 km2 at 0.5 mm/h.
    abflussmodellklasse& r = Ready(1);
    Steps(r, 30);
    std::vector<double> v = LastLine();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 40 * 2 / 3.6, 1e-3);
    EXPECT_NEAR(v[1], 30.556, 1e-3);
    r.Release();
    routing.reset();

    // In mm per step: the TG's outflow over its reference area.
    Build(Section(0, OneChannel()));
    // Build alone does not do what Ready adds, so the runoff arrays are set here before
    // InitRouting.
    routing->SetInputDischarges(rows);
    routing->InitRouting();
    // The fixture's clock is not reset: the first thirty steps left it at 7 h of the second day,
    // and these go on from there.
    Steps(*routing, 30);
    v = LastLine();
    EXPECT_NEAR(v[0], 2.0, 1e-4);
    EXPECT_NEAR(v[1], 0.4 * 2.0 + 0.6 * 0.5, 1e-4);
}

TEST_F(TimeStep, FirstStepPairsTheObservationOfTheRowAfterTheStartDate) {
    // 0 h, the start date 1 h, then 2 h, 3 h, ...
    std::vector<float> obs;
    for (int k = 0; k < 40; ++k) obs.push_back(10.0f + k);
    Observed(obs);
    abflussmodellklasse& r = Ready(0);
    Steps(r, 1);
    // The first index is the time shift plus 10, so 9 and 11 are one row earlier and later. Within
    // a shift the sums lie in blocks of kFitSumCount per subbasin; this is the block of subbasin
    // 2.
    const double* shift0 = r.rsquare_sums[10] + fq::kFitSumCount * 2;
    EXPECT_EQ(shift0[fq::kFitObservedCount], 1.0);
    EXPECT_EQ(shift0[fq::kFitObservedSum], 12.0);  // 2 h
    EXPECT_EQ(r.rsquare_sums[9][fq::kFitSumCount * 2 + fq::kFitObservedSum], 11.0);  // the start date
    EXPECT_EQ(r.rsquare_sums[11][fq::kFitSumCount * 2 + fq::kFitObservedSum], 13.0);
    // The registry's observed series shows the row one after the one
    // shift 0 compares.
    EXPECT_EQ(r.routed_statistic->observed.values[2], 13.0);
    // The series moves on one row per step: 13 belongs to 3 h and 14 to 4 h.
    Steps(r, 1);
    EXPECT_EQ(r.routed_statistic->observed.values[2], 14.0);
}

TEST_F(TimeStep, ObservedRowsFollowTheStepsDateByDate) {
    // Hourly rows from 0 h of 1.1.2000 (file line k + 2 holds k h); the
    // steps start at 1 h.
    auto rows = [](const std::vector<int>& hours) {
        std::string t = "YY MM DD HH Q\n";
        for (int h : hours) t += "2000 1 1 " + std::to_string(h) + " 1.5\n";
        return t;
    };
    struct series_case {
        const char* name;
        std::vector<int> hours;
        int failing_step;  // 0: none in 12 steps
        std::string message;
    };
    const series_case cases[] = {
        {"gap", {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 5,
         "obs.dat (observed discharges, line 7):\n     read: 2000.1.1, 6. h,\nshould be: 2000.1.1, 5. h.\n"},
        {"row twice", {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 5,
         "obs.dat (observed discharges, line 7):\n     read: 2000.1.1, 4. h,\nshould be: 2000.1.1, 5. h.\n"},
        {"out of order", {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 4,
         "obs.dat (observed discharges, line 6):\n     read: 2000.1.1, 5. h,\nshould be: 2000.1.1, 4. h.\n"},
        // The end of the file repeats its last row: no gap.
        {"ends early", {0, 1, 2, 3, 4, 5}, 0, "end of discharge file reached!\n"},
    };
    for (const series_case& c : cases) {
        SCOPED_TRACE(c.name);
        os.str("");
        dir.Write("obs.dat", rows(c.hours));
        abflussmodellklasse& r = Ready(0);
        int failed_at = 0, code = 0;
        // Calls Step directly instead of through Steps, so that the hour equals the step number
        // and the loop ends at the first throw.
        for (int k = 1; k <= 12 && failed_at == 0; ++k) {
            if (const std::optional<int> thrown = fqtest::ThrownCode([&] { r.Step(k, 1, 1, start_year); })) {
                failed_at = k;
                code = *thrown;
            }
        }
        EXPECT_EQ(failed_at, c.failing_step) << os.str();
        EXPECT_EQ(code, c.failing_step == 0 ? 0 : 36);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        r.Release();
        routing.reset();
    }
}

TEST_F(TimeStep, GoodnessOfFitLeavesOutObservationsOfZeroAndBelow) {
    // The simulation equals the mean of the observations it is paired
    // with: a Nash-Sutcliffe efficiency of 0.
    std::vector<float> obs = {1.1f, 1.1f};
    // Index k is the observation of k h. Shift 0 pairs the forty steps with indices 2 to 41, so
    // the two leading 1.1 values are not among them.
    for (int k = 0; k < 60; ++k) obs.push_back(k % 2 == 0 ? 1.0f : 1.2f);
    // Index 12 held 1.0 and index 13 held 1.2. Dropping one of each leaves 19 pairs of both, so
    // the mean stays at 1.1.
    obs[12] = 0.0f;
    obs[13] = -9999.0f;
    Observed(obs);
    abflussmodellklasse& r = Ready(0);
    r.SetState(1);
    Steps(r, 40);
    const double* shift0 = r.rsquare_sums[10] + fq::kFitSumCount * 2;
    EXPECT_EQ(shift0[fq::kFitPairCount], 38.0);
    EXPECT_NEAR(shift0[fq::kFitObservedSum], 19 * 2.2, 1e-5);
    EXPECT_EQ(r.rsquare_sums[10][fq::kFitSumCount * 1 + fq::kFitPairCount], 0.0);  // no observed column
    r.Release();
    routing.reset();

    // LastLine would not do here: it needs a live routing object to flush, and it returns only a
    // line that starts with a digit.
    std::ifstream f(dir / "qgko.sta");
    std::string line, lin, log;
    while (std::getline(f, line)) {
        // A match at position 0 tests for the prefix; the 0 between the tabs picks the line of
        // shift 0.
        if (line.rfind("LIN. R-SQUARE\t0\t", 0) == 0) lin = line;
        if (line.rfind("LOG. R-SQUARE\t0\t", 0) == 0) log = line;
    }
    ASSERT_FALSE(lin.empty());
    // The prefix up to and including its second tab is 16 characters long; the values per subbasin
    // follow.
    std::istringstream in(lin.substr(16));
    double first = 0.0, second = 0.0;
    in >> first >> second;
    // Subbasin 1 has no pairs, so its fit is the marker value and not a computed number.
    EXPECT_EQ(first, fq::kUndefinedFit);
    // This holds only if the simulated outflow is 0.4 * 2.0 + 0.6 * 0.5 = 1.1 mm, the mean of the
    // paired observations.
    EXPECT_NEAR(second, 0.0, 1e-4);
    EXPECT_FALSE(log.empty());
}

TEST_F(TimeStep, RiverExchangeCarriesTheFlowAndTakesTheInfiltration) {
    // No observed file.
    tracer_info tracers[2];
    tracers[1].name = "cl_";
    abflussmodellklasse& r = Ready(1, 1, tracers);
    riverflow_record table[3];
    // The model works on this array itself: it reads the infiltration set below and writes the
    // flows back, so the array must outlive the steps.
    r.SetRiverflowTable(table);
    const double lost = 0.2 * 40 / 3.6;  // 0.2 mm/h over the 40 km2 of the channel
    for (int k = 0; k < 60; ++k) {
        // Set anew before each step, because a step takes the infiltration and leaves 0 behind.
        table[1].river_infiltration = lost;
        Steps(r, 1);
        ASSERT_EQ(table[1].river_infiltration, 0.0);
    }
    // Entry 0 is the water in mm per step and entry 1 the concentration of tracer 1, both as given
    // for subbasin 1.
    EXPECT_FLOAT_EQ(table[1].flow_mm[0], 2.0f);
    EXPECT_FLOAT_EQ(table[1].flow_mm[1], 3.0f);
    EXPECT_NEAR(table[1].flowm3s, 40 * 2 / 3.6, 1e-4);
    const fq::wq_table& w = r.elements[0]->channels[1].table;
    EXPECT_EQ(table[1].speed, w.v[static_cast<std::size_t>(fq::WQClassIndex(w, 2.0f, 60.0f))]);
    EXPECT_EQ(table[2].routing_element, 0);  // the outlet feeds no channel
    // 0.2 mm over 40 of the 100 km2 is 0.08 mm at the outlet, the same loss as 2.222 m3/s.
    EXPECT_NEAR(r.work_discharges[0][2], 1.1 - 0.08, 1e-4);
    const std::vector<double> v = LastLine();
    EXPECT_NEAR(v[1], 30.556 - lost, 1e-3);
}

TEST(WarmupRuns, OneRunPerStepOfTheSlowestTravelTimesAndAtLeastOne) {
    struct Case {
        long hours;
        float dt;
        int runs;
    };
    // The count is hours * 60 / dt, rounded up: 7 h at 45 min is 9.33 and gives 10 runs, while 5 h
    // at 1440 min is 0.21 and gives 1.
    for (const Case& c : {Case{0, 60, 1}, Case{5, 60, 5}, Case{5, 1440, 1}, Case{5, 30, 10}, Case{7, 45, 10}})
        EXPECT_EQ(fq::WarmupRunCount(c.hours, c.dt), c.runs) << c.hours << " h at " << c.dt << " min";
}

TEST_F(TimeStep, WarmupRunsAreAnnouncedUnlessLakesAreRead) {
    // No observed file.
    abflussmodellklasse& r = Build(Section(1, OneChannel()));
    ASSERT_EQ(status, 0);
    r.SetInputDischarges(rows);
    // With steps of 60 min the number of runs equals the whole hours, with 1 as the lower limit.
    const int hours = r.elements[0]->SlowestWholeHours();
    os.str("");
    r.InitRouting();
    EXPECT_NE(os.str().find("routing the initialization discharges (" + std::to_string(std::max(1, hours)) +
                            " times)\n"),
              std::string::npos)
        << os.str();
    r.lake_readgrids = 1;
    os.str("");
    r.InitRouting();
    EXPECT_EQ(os.str().find("initialization"), std::string::npos);
}

}  // namespace

namespace {

// Based on the plain fixture, since two_subbasins sets up only two zones and this network needs
// three.
struct Sumtrib : fqtest::routing_fixture {};

// Subbasins 1 and 2 (40 and 35 km2) reach TG 3 (25 km2) in one channel.
TEST_F(Sumtrib, SteadyOutletCarriesEveryMemberByItsArea) {
    tracer_info tracers[2];
    tracers[1].name = "cl_";
    abflussmodellklasse& r = Build(
        fqtest::RoutingSection("TG 3 (AE = 100, AE2 = 1)\n SUMTRIB 1 & 2 " + fqtest::ChannelValues("75") + "\n"), 1,
        tracers);
    ASSERT_EQ(status, 0) << os.str();
    // Index 0 is unused. The outlet carries 0.8 + 0.35 + 0.125 = 1.275 mm.
    std::vector<float> water = {0.0f, 2.0f, 1.0f, 0.5f};
    std::vector<float> concentration = {0.0f, 4.0f, 1.0f, 2.0f};
    float* rows[2] = {water.data(), concentration.data()};
    r.SetInputDischarges(rows);
    r.InitRouting();
    // 300 hourly steps from 0 h of the first day end on day 13, so the month can stay fixed.
    for (int k = 0; k < 300; ++k) r.Step(k % 24, 1 + k / 24, 1, 2000);
    EXPECT_NEAR(r.work_discharges[0][3], 0.40 * 2.0 + 0.35 * 1.0 + 0.25 * 0.5, 1e-4);
    // Concentrations mix by water volume and not by area alone: (3.2 + 0.35 + 0.25) / 1.275 is
    // about 2.98.
    EXPECT_NEAR(r.work_discharges[1][3], (0.40 * 2.0 * 4.0 + 0.35 * 1.0 * 1.0 + 0.25 * 0.5 * 2.0) / 1.275, 1e-4);
}

}  // namespace
