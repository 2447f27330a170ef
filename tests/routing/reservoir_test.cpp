// Reservoirs: the operating rule, the balance per step and the balance
// file, alone and at the outlet of a routing element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "routing/reservoir.h"
#include "support/thrown_code.h"
#include "two_subbasins_fixture.h"

namespace {

// A reservoir on its own, with its rule table read from control text.
struct Reservoir : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    SP_class sp;
    std::vector<float> inflow_conc = {0.0f, 0.0f};
    float* work[2] = {inflow_conc.data(), inflow_conc.data() + 1};  // [row][TG index 0]

    // Brings the reservoir to the point where it can step: set-up, parameters, balance file, then
    // the rule table. An empty entry stands for reservoir 1 with its balance file in the scratch
    // directory. Errors thrown on the way reach the caller, which the test of the error codes
    // relies on.
    void Make(const std::string& rules, double v0, const std::string& entry = "") {
        reservoir_setup s;
        s.out = &os;
        sp.Setup(s);
        const std::string file = (dir / "sp.txt").string();
        sp.ReadParameters(1, entry.empty() ? " 1 (file = " + file + ", V0 = 0, C0 = 0)" : entry);
        // Replaces the V0 of the entry, so a test sets its volume without writing it into the
        // text.
        sp.content[0] = v0;
        sp.CreateOutputFile();
        // The line before the heading makes the reader search for its section instead of finding
        // it at the start of the file.
        dir.Write("run.$$$", "x\n[abstraction_rule_reservoir_1]\n" + rules);
        std::FILE* f = std::fopen((dir / "run.$$$").string().c_str(), "r");
        sp.ReadRuleTable(f, "run.$$$");
        std::fclose(f);
    }
    // One hourly step of 1 January 2000 with the inflow q [m3/s].
    void Step(double q, double irrigation = 0.0, double abstraction = 0.0, long month = 1, long day = 1) {
        const float values[1] = {static_cast<float>(q)};
        // The step is 60 minutes long, so 1 m3/s brings 3600 m3.
        sp.ComputeBalance(work, values, 2000, month, day, 1, 60.0f, irrigation, abstraction);
    }
};

// Two rows of volume [m3] and outflow [m3/s]. At 1,000,000 m3 the outflow is 100,000 m3 an hour,
// so without inflow each hourly step releases a tenth of the stored volume.
const char* kLinear = "2\n0 0\n1000000 27.7778\n";

TEST_F(Reservoir, LinearRuleEmptiesByAConstantShareEachStep) {
    Make(kLinear, 5e5);
    for (int n = 0; n < 10; ++n) Step(0.0);
    EXPECT_NEAR(sp.content[0], 5e5 * std::pow(0.9, 10), 1.0);  // 174,339 m3
    EXPECT_NEAR(sp.content[0], 174339.0, 1.0);
}

TEST_F(Reservoir, OutflowByVolume) {
    struct Case {
        const char* name;
        const char* rules;
        double volume;  // before the step
        double inflow;  // [m3/s]
        double outflow;
    };
    // Top volume 1e6 m3; 10 m3/s bring 36,000 m3 an hour.
    const Case cases[] = {
        {"at the first volume", "2\n1000 5\n1000000 27.7778\n", 1000, 0, 0},
        {"below the first volume", "2\n1000 5\n1000000 27.7778\n", 500, 0, 0},
        {"more than stored: all of it", "2\n0 100\n1000000 200\n", 1000, 0, 1000.0 / 3600},
        {"one row: never more than the inflow", "1\n0 5\n", 5000, 0, 0},
        // The inflow is counted once: 950,000 + 36,000 stays below the top.
        {"below the top by less than two inflows", kLinear, 950000, 10, 27.7778 * 0.986},
        {"above the top with the inflow", kLinear, 970000, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.rules, c.volume);
        Step(c.inflow);
        // The tolerance is relative for outflows above 1 m3/s and absolute below, so that an
        // expected 0 still has one.
        EXPECT_NEAR(sp.outflow, c.outflow, 1e-4 * std::max(1.0, c.outflow));
        // Uses the outflow the reservoir reports, not the expected one, so the balance is checked
        // apart from the rule.
        EXPECT_NEAR(sp.content[0], c.volume + (c.inflow - sp.outflow) * 3600, 1e-6 * c.volume + 1e-9);
        EXPECT_GE(sp.content[0], 0.0);
    }
}

TEST_F(Reservoir, RulePeriodsFollowTheDayOfTheYear) {
    struct Case {
        const char* name;
        const char* head;  // rows, then the day limits
        long month, day;
        int period;
    };
    // A limit is the last day of its period: 28 February is day 59 and still in period 1, 1 March
    // is day 60 and in period 2. 1 July is day 182, one past the limit of 181, and so in period 3.
    // Days after the last limit stay in the last period.
    const Case cases[] = {
        {"28 February", "2 59 365", 2, 28, 1},
        {"29 February takes 1 March's period", "2 59 365", 2, 29, 2},
        {"1 March", "2 59 365", 3, 1, 2},
        {"after the last limit", "2 59 300", 12, 31, 2},
        {"R alone: one period", "2", 8, 15, 1},
        {"date 0 of the warm-up runs", "2 59 365", 0, 0, 1},
        {"three periods", "2 31 181 273", 7, 1, 3},
        {"a fractional limit is cut to its day", "2 59.9 365", 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows hold three outflows even where the head names fewer periods; the surplus
        // columns are passed over.
        const std::string rules = std::string(c.head) + "\n0 0 0 0\n1000000 10 20 30\n";
        Make(rules, 5e5);
        EXPECT_EQ(fq::RulePeriod(sp.rules, fq::DayOfYear(c.month, c.day)), c.period);
        // Half the top volume gives half the top outflow, so periods 1, 2 and 3 yield 5, 10 and 15
        // m3/s and the result tells which column was used.
        EXPECT_NEAR(sp.RuleOutflow(2000, c.month, c.day, 1, 0.0, 60.0f), 10.0 * c.period * 0.5, 1e-4);
    }
    // 29 February has no day number of its own, so the limits mean the same dates in leap years as
    // in others.
    EXPECT_EQ(fq::DayOfYear(2, 29), fq::DayOfYear(3, 1));
}

TEST_F(Reservoir, WarmUpRunsUseTheFirstPeriodAndKeepTheVolume) {
    Make("2 59 365\n0 0 0\n1000000 10 20\n", 5e5);
    const float values[1] = {3.0f};
    // A date of zeros stands for the warm-up. The outflow follows the rule, 10 x 0.5 = 5 m3/s, but
    // neither it nor the inflow of 3 m3/s changes the stored volume.
    sp.ComputeBalance(work, values, 0, 0, 0, 0, 60.0f, 0.0, 0.0);
    EXPECT_EQ(sp.content[0], 5e5);
    EXPECT_NEAR(sp.outflow, 5.0, 1e-4);
}

TEST_F(Reservoir, VolumeChangesByInflowOutflowAndWithdrawalsOnly) {
    Make("3\n1000 0\n50000 2\n400000 60\n", 20000);
    double in = 0.0, out = 0.0, taken = 0.0;
    const double v0 = sp.content[0];
    for (int n = 0; n < 200; ++n) {
        // Ten steps of high inflow and forty of low inflow in turn make the reservoir fill and
        // drain several times.
        const double q = n % 50 < 10 ? 40.0 : 0.5;
        // Every 7th step asks for more than is stored: only the stored
        // volume can be taken.
        const double irrigation = n % 7 == 0 ? 1e6 : 300.0 * (n % 3);
        const double before = sp.content[0];
        Step(q, irrigation, n % 5 == 0 ? 200.0 : 0.0);
        // Withdrawals are limited by the volume before the step; the inflow of the same step is
        // not available to them.
        EXPECT_LE(sp.balance.irrig.m3 + sp.balance.abstr.m3, before + 1e-9) << n;
        EXPECT_GE(sp.content[0], 0.0);
        in += sp.balance.qin.m3;
        out += sp.balance.qout.m3;
        taken += sp.balance.irrig.m3 + sp.balance.abstr.m3;
        // Checked at each step as well as over the whole run, since errors of opposite sign could
        // cancel in the sums.
        EXPECT_NEAR(sp.content[0] - before, sp.balance.qin.m3 - sp.balance.qout.m3 - sp.balance.irrig.m3 -
                                                 sp.balance.abstr.m3,
                    1e-6 * (before + sp.balance.qin.m3));
    }
    EXPECT_NEAR(sp.content[0] - v0, in - out - taken, 1e-6 * in);
    // Without any withdrawal the balance above would hold without testing them.
    EXPECT_GT(taken, 0.0);
}

TEST_F(Reservoir, BalanceFileHasThreeHeaderLinesAndOneRowPerStep) {
    Make(kLinear, 5e5);
    // The number of rows the buffer holds. The loop fills it exactly, and no flush may be reported
    // until one more row comes.
    ASSERT_EQ(sp.capacity, 936);  // no tracers
    for (int n = 0; n < 936; ++n) {
        Step(1.0, 100.0);
        // The day runs on to 39 here; it only labels the row, as Step computes with 1 January
        // throughout.
        sp.RecordOutput(2000, 1, 1 + n / 24, n % 24);
    }
    EXPECT_EQ(os.str().find("flushing to disk"), std::string::npos);
    Step(1.0);
    sp.RecordOutput(2000, 2, 9, 0);
    EXPECT_NE(os.str().find("flushing to disk: " + (dir / "sp.txt").string() + " (262143 buffersize)\n"),
              std::string::npos);
    // Writes out the row still in the buffer; the earlier flush covered only the 936 before it.
    sp.FlushToDisk(1);

    std::ifstream f(dir / "sp.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u + 937u);
    const std::string header =
        "YY\tMM\tDD\tHH\tW[m]\tA[m2]\tV[m3]\tQin[m3]\tQin[mm]\tQin[m3s]\tQout[m3]\tQout[mm]\tQout[m3s]\tIrrig[m3]\t"
        "Irrig[mm]\tIrrig[m3s]\tQGW[m3]\tQGW[mm]\tQGW[m3s]\tETR[m3]\tETR[mm]\tETR[m3s]\tPREC[m3]\tPREC[mm]\t"
        "PREC[m3s]\tdV[m3]\tdV[mm]\tdV[m3s]\tAbstr[m3]\tAbstr[mm]\tAbstr[m3s]\tErr[m3]\tErr[mm]\tErr[m3s]";
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1], "reservoir_1");
    EXPECT_EQ(lines[2], header);
    std::istringstream first(lines[3]);
    std::vector<double> v;
    for (double x; first >> x;) v.push_back(x);
    // Four date columns, then W, A and V, then nine terms in m3, mm and m3/s: 4 + 3 + 27.
    ASSERT_EQ(v.size(), 34u);
    EXPECT_EQ(lines[3].substr(0, 13), "2000\t 1\t 1\t 0");
    // The rule applies to the volume after inflow and irrigation: 500,000 + 3600 - 100 = 503,500
    // m3 release 50,350 m3, which leaves 453,150 m3.
    const double volume = 5e5 + 3600 - 100 - 3600 * 27.7778 * (5e5 + 3600 - 100) / 1e6;
    EXPECT_NEAR(v[6], volume, 0.1);
    const std::vector<std::pair<int, double>> columns = {
        {7, 3600}, {9, 1}, {10, 3600 * 27.7778 * 0.5035}, {13, 100}, {15, 100.0 / 3600}};
    for (auto [c, x] : columns) EXPECT_NEAR(v[static_cast<std::size_t>(c)], x, 1e-3 * x) << c;
    for (int c : {4, 5, 8, 11, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33})
        EXPECT_EQ(v[static_cast<std::size_t>(c)], 0.0) << c;
}

TEST_F(Reservoir, SetUpErrorsHaveTheirCodes) {
    const std::string file = (dir / "sp.txt").string();
    struct Case {
        const char* name;
        std::string entry;
        std::string rules;
        int code;
        std::string message;
    };
    // The code tells the stage that failed: 35 for a missing key, 37 for the balance file, 34 for
    // the rule table. Keys are matched with their blank, so "C0= 0" is not found. Line numbers in
    // the messages count from the line after the heading. 1e39 is a valid number but exceeds the
    // range of a float, which ends near 3.4e38.
    const Case cases[] = {
        {"no file key", " 1 (V0 = 1, C0 = 0)", kLinear, 35, "for reservoir 1: no \"file =\" found!\n"},
        {"no V0", " 1 (file = " + file + ", C0 = 0)", kLinear, 35, "for reservoir 1: no \"V0 =\" found!\n"},
        {"C0 without the blank", " 1 (file = " + file + ", V0 = 1, C0= 0)", kLinear, 35,
         "for reservoir 1: no \"C0 =\" found!\n"},
        {"balance file not creatable", " 1 (file = " + (dir / "no" / "sp.txt").string() + ", V0 = 1, C0 = 0)",
         kLinear, 37, "error opening " + (dir / "no" / "sp.txt").string() + " for reservoir 1\n"},
        {"a word in the table", "", "2\n0 0\n1e6 fast\n", 34,
         "line 3 after [abstraction_rule_reservoir_1] in run.$$$: \"1e6 fast\" holds something other than numbers\n"},
        {"an outflow past single precision", "", "2\n0 0\n1e6 1e39\n", 34,
         "line 3 after [abstraction_rule_reservoir_1] in run.$$$: \"1e6 1e39\" holds something other than numbers\n"},
        {"end of file inside the table", "", "3\n0 0\n1e6 2\n", 34,
         "line 4 after [abstraction_rule_reservoir_1] in run.$$$: the end of the file inside the rule table\n"},
        {"a row short of a period", "", "2 100 365\n0 0 0\n1e6 2\n", 34, "line 3 after [abstraction_rule_reservoir_1]"},
        {"no rows", "", "0\n", 34, "line 1 after [abstraction_rule_reservoir_1]"},
        // Found by the fuzzer: a day limit past the range of int did not convert.
        {"a day limit past any day", "", "2 96 33333333333333333333333365\n0 0 0\n1e6 2 3\n", 34,
         "line 1 after [abstraction_rule_reservoir_1] in run.$$$: the day limit of period 2 lies beyond any day "
         "of the year\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that a message left by an earlier one cannot satisfy the
        // check.
        os.str("");
        const int code = fqtest::ThrownCode([&] { Make(c.rules, 0, c.entry); }).value_or(0);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
    // The section itself missing.
    std::FILE* f = std::tmpfile();
    // Holds a table for reservoir 2 only, while sp is still reservoir 1 from the cases above.
    std::fputs("[abstraction_rule_reservoir_2]\n1\n0 0\n", f);
    const int code = fqtest::ThrownCode([&] { sp.ReadRuleTable(f, "run"); }).value_or(0);
    std::fclose(f);
    EXPECT_EQ(code, 34);
    EXPECT_NE(os.str().find("section [abstraction_rule_reservoir_1] not found in control file\n"), std::string::npos);
}

// Reservoirs at the outlet of TG 2 in a routing run.
struct OutletReservoirs : fqtest::two_subbasins {
    // Two periods, ending on days 181 and 365. The runs below lie in January and use the first
    // outflow column: 100,000 of 2,000,000 m3 give 3 m3/s.
    std::string Rules(int code) {
        return "[abstraction_rule_reservoir_" + std::to_string(code) + "]\n2 181 365\n0 0 0\n2000000 60 40\n";
    }
    std::string Descriptions(const std::string& reservoirs) {
        return OneChannel() + reservoirs;
    }
    // Reads a balance file into numbers, leaving out its three header lines. The indices used on a
    // row are those of the header: 6 is V, 7 Qin[m3], 10 Qout[m3], 13 Irrig[m3], 28 Abstr[m3].
    // With a tracer, its concentration follows as column 34.
    std::vector<std::vector<double>> Rows(const std::string& name) {
        std::ifstream f(dir / name);
        std::vector<std::vector<double>> rows;
        std::string line;
        for (int k = 0; k < 3; ++k) std::getline(f, line);
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            rows.push_back(v);
        }
        return rows;
    }
    // Gives one rule table for each reservoir from 1 up to the given number, since a reservoir
    // without its section is an error.
    std::string WithRules(const std::string& descriptions, int reservoirs) {
        std::string text = Section(1, descriptions);
        for (int code = 1; code <= reservoirs; ++code) text += Rules(code);
        return text;
    }
};

TEST_F(OutletReservoirs, TheSecondOfAChainTakesTheFirstsOutflowAndAloneTheWithdrawals) {
    tracer_info tracers[2];
    OneTracer(tracers);
    const std::string sp = " SP 1 (file = " + Path("sp1.txt") + ", V0 = 100000, C0 = 2)\n SP 2 (file = " +
                           Path("sp2.txt") + ", V0 = 200000, C0 = 0)\n";
    Build(WithRules(Descriptions(sp), 2), 1, tracers);
    ASSERT_EQ(status, 0) << os.str();
    abflussmodellklasse& r = *routing;
    r.SetInputDischarges(rows);
    r.InitRouting();
    const routingclass& e = *r.elements[0];
    ASSERT_EQ(e.n_sp, 2);
    // The reservoirs of an element are numbered from 1.
    EXPECT_EQ(e.reservoirs[1].content[0], 100000.0);  // the warm-up runs keep the volume
    EXPECT_EQ(e.reservoirs[2].content[0], 200000.0);
    zone_record withdrawal[3];
    for (zone_record& z : withdrawal) z.rel = 0.5, z.RelCellSum = 1;
    r.SetIrrigationWithdrawalTable(withdrawal);
    for (int n = 0; n < 5; ++n) {
        r.maxirrig_from_reservoirs[0][2] = 0.01f;  // what irrigation took [mm over 100 km2]
        Steps(r, 1);
    }
    // The balance rows are buffered, so they have to be flushed before the files are read.
    r.FlushStatistics();
    const auto one = Rows("sp1.txt"), two = Rows("sp2.txt");
    ASSERT_EQ(one.size(), 5u);
    ASSERT_EQ(two.size(), 5u);
    // The expected state starts from the V0 and C0 of the entries and is carried on from step to
    // step.
    double c1 = 2.0, v2 = 200000.0, c2 = 0.0;
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(two[k][9], one[k][12], 1e-5 * one[k][12]);  // Qin of 2 = Qout of 1 [m3/s]
        EXPECT_EQ(one[k][13], 0.0);
        EXPECT_NEAR(two[k][13], 1000.0, 0.01);  // 0.01 mm over 100 km2
        // The second mixes the first's concentration into its own.
        c1 = one[k][34];
        const double vin = two[k][7];
        // The irrigation leaves first, at the reservoir's own concentration, and the inflow then
        // mixes with what remains. In the first step that is 199,000 m3 without tracer, so the
        // result is vin x c1 / (199,000 + vin).
        c2 = (v2 - 1000.0) * c2 / (v2 - 1000.0 + vin) + vin * c1 / (v2 - 1000.0 + vin);
        // Taken only after the mixing, which needs the volume from before the step.
        v2 = two[k][6];
        EXPECT_NEAR(two[k][34], c2, 1e-5);
    }
    EXPECT_GT(c2, 0.0);
    // The outlet carries the second reservoir's outflow, with its concentration.
    EXPECT_NEAR(r.work_discharges[0][2], two[4][12] * 0.06 * 60 / 100, 1e-5);
    // Row 1 holds the concentration. Row 0, checked above, holds the discharge as a depth: m3/s x
    // 3.6 / 100 km2 gives mm in an hour.
    EXPECT_NEAR(r.work_discharges[1][2], two[4][34], 1e-5);
}

TEST_F(OutletReservoirs, ReservoirBalanceOverARunAndTheRestart) {
    const std::string sp = " SP 1 (file = " + Path("sp1.txt") + ", V0 = 100000, C0 = 0)\n";
    // The inflow depends on the step number alone, so a run resumed at step 21 gets the same
    // values as the uninterrupted one.
    auto run = [&](int first, int last) {
        for (int k = first; k <= last; ++k) {
            water[1] = static_cast<float>(2.0 + 1.5 * std::sin(0.7 * k));
            routing->Step(static_cast<long>(k % 24), 1 + k / 24, 1, 2000);
        }
    };
    Build(WithRules(Descriptions(sp), 1));
    ASSERT_EQ(status, 0) << os.str();
    routing->SetInputDischarges(rows);
    routing->InitRouting();
    run(1, 30);
    routing->FlushStatistics();
    const auto rows30 = Rows("sp1.txt");
    ASSERT_EQ(rows30.size(), 30u);
    // The file's values have six significant digits.
    double change = 0.0, rounding = 5e-6 * (100000.0 + rows30.back()[6]);
    for (const auto& v : rows30) {
        // Inflow minus outflow, irrigation and abstraction, all in m3.
        change += v[7] - v[10] - v[13] - v[28];
        // Six significant digits leave a relative error of up to 5e-6 in each value, and the
        // tolerance is the sum of these errors.
        rounding += 5e-6 * (v[7] + v[10] + v[13] + v[28]);
    }
    EXPECT_NEAR(rows30.back()[6] - 100000.0, change, rounding);
    EXPECT_GT(change, 0.0);
    // Kept as the reference, because the runs below write to the same sp1.txt.
    const double continuous = rows30.back()[6];
    routing->Release();
    routing.reset();

    // Stop after 20 steps, and resume from the storage content file.
    water[1] = 2.0f;
    Build(WithRules(Descriptions(sp), 1));
    routing->SetInputDischarges(rows);
    routing->InitRouting();
    // With 0 no content is taken over; storage.ftz does not exist yet. The path given here is the
    // one SetState(1) later writes to.
    routing->ReadStorageContent(Path("storage.ftz"), 0);
    run(1, 20);
    routing->SetState(1);
    routing->Release();
    routing.reset();
    EXPECT_NE(dir.Read("storage.ftz").find("1 (number of reservoirs)\n"), std::string::npos);
    water[1] = 2.0f;
    Build(WithRules(Descriptions(sp), 1));
    routing->SetInputDischarges(rows);
    routing->InitRouting();
    // With 1 the saved content is read. It comes after InitRouting, so the saved volume replaces
    // the V0 of the entry.
    routing->ReadStorageContent(Path("storage.ftz"), 1);
    // Index 19 is step 20, the last one before the stop.
    EXPECT_NEAR(routing->elements[0]->reservoirs[1].content[0], rows30[19][6], 1e-6 * rows30[19][6]);
    run(21, 30);
    routing->FlushStatistics();
    EXPECT_NEAR(Rows("sp1.txt").back()[6], continuous, 1e-5 * continuous);
}

TEST_F(OutletReservoirs, LakesNeedTheSoilModelsGrids) {
    const std::string sp = " SP 1 (file = " + Path("sp1.txt") + ", V0 = 100000, C0 = 0)\n";
    const std::string text = WithRules(Descriptions(sp), 1) + "[lake_model]\n1  flow control\na\nb\nc\n0  readgrids\n";
    dir.Write("run.$$$", text);
    model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
    // Of the grids a lake needs, only this one is supplied.
    model->AddGrid("lake_codes", 0.0f);
    model->ctx.zone_code_index = code_index;
    model->ctx.zone_table = subbasins;
    model->ctx.number_of_zones = 2;
    model->ctx.largest_zone_code = 2;
    // The constructor reports the missing grid through status instead of throwing, so a caller has
    // to check it.
    routing = std::make_unique<abflussmodellklasse>(status, os, &registry, 100, "routing_model", model->ctx, 0, nullptr);
    EXPECT_EQ(status, 33) << os.str();
    EXPECT_NE(os.str().find("ponding_storage_top not found in memory"), std::string::npos) << os.str();
}

}  // namespace
