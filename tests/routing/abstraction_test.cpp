/*
 * Tests the abstraction of water from a routing element: the amount formulas, rule tables, series
 * read from a file, the output file and the errors of an entry. An entry text is parsed, Setup
 * passes the settings, ReadParameters prepares the chosen mode for the start date, and
 * ComputeAbstraction then returns the amount of one step and adds it to the caller's running sum.
 * Through that sum several abstractions of one element share the same water. File names are
 * relative, so the fixture works inside a scratch folder.
 */
#include "routing/abstraction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "routing/abstraction_rules.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// The amounts refer to 36 km2 and hourly steps: 1 m3/s is 0.1 mm per step.
struct abstraction_fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    // Read while the fixture is constructed, before SetUp changes the folder. TearDown goes back
    // there before dir is destroyed.
    std::filesystem::path here = std::filesystem::current_path();
    std::ostringstream os;
    tracer_info tracers[2];
    int tracer_count = 0;

    void SetUp() override {
        std::filesystem::current_path(dir.path());
        // Tracers count from 1, hence two elements for a single tracer.
        tracers[1].name = "cl_";
    }
    void TearDown() override { std::filesystem::current_path(here); }

    // The settings point to the fixture's log and tracers but copy tracer_count, so a test has to
    // set the count before it calls Make.
    abstraction_setup Settings() {
        abstraction_setup s;
        s.log = &os;
        s.tracers = tracers;
        s.tracer_count = tracer_count;
        s.tg_code = 2;
        // 72 divided by the factor 2 gives the 36 km2: 1 m3/s over one hour is 3600 m3, spread
        // over 36 km2 0.1 mm.
        s.tg_area = 72.0f;
        s.rel_area_factor = 2.0f;
        s.dt = 60.0f;
        return s;
    }
    // The abstraction of entry text (after "AL"), started on 1.1.2000, 0 h.
    AL_class Make(const std::string& text) {
        AL_class a;
        // Setup comes first because ReadParameters relies on the settings, for instance to log its
        // errors.
        a.Setup(Settings());
        a.ReadParameters(fq::ParseAbstractionEntry(text, os), 2000, 1, 1, 0);
        return a;
    }
    int Code(const std::function<void()>& f) {
        return fqtest::ThrownCode([&] { f(); }).value_or(0);
    }
};

TEST(AbstractionAmount, ResidualFractionAndMaximum) {
    struct amount_case {
        double available, taken, expected;
    };
    // Residual 2, fraction 0.5 and maximum 10. The fraction applies to the whole flow above the
    // residual, not to what earlier abstractions have left; these only limit the result. For 20
    // with 9 taken, the fraction gives (20 - 2) * 0.5 = 9 and 20 - 9 - 2 = 9 are left, so the
    // amount is 9. For 30 the fraction gives 14, cut to 10.
    const fq::abstraction_parameters p{2.0, 0.5, 10.0};
    for (const amount_case c : {amount_case{6, 0, 2}, {20, 0, 9}, {30, 0, 10}, {1.5, 0, 0}, {2, 0, 0},
                                // later abstractions of the same element act on what is left
                                {20, 9, 9}, {20, 18, 0}})
        EXPECT_DOUBLE_EQ(fq::ParameterAbstraction(c.available, c.taken, p), c.expected)
            << c.available << " " << c.taken;
}

TEST_F(abstraction_fixture, EqualAbstractionsOfOneElementShareWhatIsLeft) {
    AL_class a = Make("1 = intern 2 0.5 10 mm)");
    double sum = 0.0;
    EXPECT_FLOAT_EQ(a.ComputeAbstraction(nullptr, sum, 20, 2000, 1, 1, 0), 9.0f);
    EXPECT_FLOAT_EQ(a.ComputeAbstraction(nullptr, sum, 20, 2000, 1, 1, 0), 9.0f);
    EXPECT_FLOAT_EQ(a.ComputeAbstraction(nullptr, sum, 20, 2000, 1, 1, 0), 0.0f);
    // The two amounts of 9 leave just the residual of 2, which is why the third call gets nothing.
    EXPECT_DOUBLE_EQ(sum, 18.0);
}

TEST_F(abstraction_fixture, ResidualAndMaximumInM3sAreConverted) {
    // 1 m3/s = 0.1 mm and 100 m3/s = 10 mm: (1.1 - 0.1) * 0.5.
    AL_class a = Make("2 = extern out.dat 1 0.5 100 m3/s)");
    double sum = 0.0;
    EXPECT_NEAR(a.ComputeAbstraction(nullptr, sum, 1.1f, 2000, 1, 1, 0), 0.5, 1e-6);
    // The other spelling of the unit and an entry without the closing bracket are accepted too. (5
    // - 0.1) * 0.5 = 2.45 mm exceeds the maximum of 2 m3/s, so 0.2 mm remain.
    AL_class b = Make("3 = extern out3.dat 1 0.5 2 m^3/s");
    sum = 0.0;
    EXPECT_NEAR(b.ComputeAbstraction(nullptr, sum, 5.0f, 2000, 1, 1, 0), 0.2, 1e-6);
}

TEST_F(abstraction_fixture, RuleAmountOverTheAvailableFlow) {
    // The first number is the count of rows, and each row holds a flow and its amount. Between
    // rows the amount is interpolated: a flow of 3 lies halfway between 2 and 4 and gives 0.75. At
    // the first flow of 1 the result is 0, not the listed 0.1.
    dir.Write("c.cntrl", "[abstraction_rule_abstraction_1]\n3\n1 0.1\n2 0.5\n4 1\n");
    std::FILE* f = std::fopen("c.cntrl", "r");
    const fq::abstraction_rule_table t = fq::ReadAbstractionRuleTable(f, "[abstraction_rule_abstraction_1]", "c", os);
    std::fclose(f);
    struct rule_case {
        double q, amount;
    };
    // Above the last flow the last amount, at or below the first none.
    for (const rule_case c : {rule_case{5, 1.0}, {4, 1.0}, {3, 0.75}, {1.5, 0.3}, {1, 0}, {0.2, 0}})
        EXPECT_NEAR(fq::RuleAmount(t, 1, c.q), c.amount, 1e-6) << c.q;
    // The amount may only fill the gap up to the cap: a wanted 3 with 4 already there and a cap of
    // 5 gives 1, and with 6 there nothing.
    EXPECT_DOUBLE_EQ(fq::CappedAmount(3, 4, 5), 1);
    EXPECT_DOUBLE_EQ(fq::CappedAmount(3, 6, 5), 0);
}

TEST_F(abstraction_fixture, RuleTableAndTargetCap) {
    // The days after the row count end the periods, and each row then has one amount per period.
    // In section 4 a flow of 3 gives 2 up to day 59 and 4 up to day 365. Section 5 names no days
    // and has a single period.
    dir.Write("c.cntrl",
              "[abstraction_rule_abstraction_4]\n2 59 365\n1 0 0\n3 2 4\nTargetCap = 5 6\n"
              "[abstraction_rule_abstraction_5]\n2\n1 0\n3 2\n[other]\n"
              "[abstraction_rule_abstraction_6]\n2\n1 0\n3 x2\n"
              "[abstraction_rule_abstraction_7]\n2 59 365\n1 0 0\n3 2 4\nTargetCap = 5\n"
              "[abstraction_rule_abstraction_9]\n2\n1 0\n"
              "[abstraction_rule_abstraction_10]\n2\n1 0\n3 2\nTargetCap = 1e39\n");
    std::FILE* f = std::fopen("c.cntrl", "r");
    AL_class capped = Make("4 = intern_with_rule");
    capped.ReadRuleTable(f, "c.cntrl");
    EXPECT_EQ(capped.Rules().rules.periods, 2);
    // Element 0 is a filler, so period 1 finds its cap at index 1.
    EXPECT_EQ(capped.Rules().target_cap, (std::vector<float>{0, 5, 6}));
    AL_class open = Make("5 = intern_with_rule");
    open.ReadRuleTable(f, "c.cntrl");
    EXPECT_TRUE(open.Rules().target_cap.empty());
    // 40 mm over 36 km2 is 400 m3/s, above the last flow: the last amount.
    float work_values[2] = {0, 0};
    float* work[1] = {work_values};
    // Both take the flow at the target from work[0][1] and convert it with 10 km2: 1.08 mm in an
    // hour is 10800 m3, or 3 m3/s.
    for (AL_class* a : {&capped, &open}) a->ConnectInternalInflow(1, 10.0f, 1.0f);
    work_values[1] = 1.08f;  // 3 m3/s at the target TG of 10 km2
    double sum = 0.0;
    // 29 February: the period of 1 March, cap 6 leaves 3 of the 4 m3/s.
    EXPECT_NEAR(capped.ComputeAbstraction(work, sum, 40, 2000, 2, 29, 0), 0.3, 1e-6);
    work_values[1] = 1.9f;  // 5.3 m3/s: above the cap of period 1
    EXPECT_NEAR(capped.ComputeAbstraction(work, sum, 40, 2000, 1, 10, 0), 0.0, 1e-9);
    sum = 0.0;
    // Without a TargetCap line nothing caps the amount.
    EXPECT_NEAR(open.ComputeAbstraction(work, sum, 40, 2000, 1, 10, 0), 0.2, 1e-6);
    sum = 0.0;
    EXPECT_NEAR(open.ComputeAbstraction(work, sum, 0.1f, 2000, 1, 10, 0), 0.0, 1e-9);  // 1 m3/s: the first flow
    // A letter in the table, a TargetCap short of a period, the end of the
    // file inside the table, no section, a cap past single precision.
    for (int n : {6, 7, 9, 8, 10})
        EXPECT_EQ(Code([&] {
                      Make(std::to_string(n) + " = extern_with_rule o" + std::to_string(n)).ReadRuleTable(f, "c.cntrl");
                  }),
                  34)
            << n;
    std::fclose(f);
    EXPECT_NE(os.str().find("line 4 after [abstraction_rule_abstraction_7] in c.cntrl: \"TargetCap = 5\" needs one "
                            "cap per period"),
              std::string::npos)
        << os.str();
    EXPECT_NE(os.str().find("section [abstraction_rule_abstraction_8] not found in control file"), std::string::npos);
}

TEST_F(abstraction_fixture, FromFileAmounts) {
    // The two title lines and the row before the start date have to be skipped. Year 100 must pass
    // as 2000, otherwise the second step would fail the date check.
    dir.Write("in.dat",
              "series of abstractions\nYY MM DD HH Q\n"
              "1999 12 31 23 7\n2000 1 1 0 2\n100 1 1 1 -9999\n2000 1 1 2 500\n2000 1 1 3 -1\n");
    AL_class a = Make("4 = from_file input_file = in.dat column = 0 output_file = out4.dat)");
    const long hours[] = {0, 1, 2, 3, 4, 5};
    // 2 m3/s; the reader's no value takes nothing; 500 m3/s is cut to the
    // 3 mm left; a negative value adds water; past the end the last row.
    const float expected[] = {0.2f, 0.0f, 3.0f, -0.1f, -0.1f, -0.1f};
    for (int i = 0; i < 6; ++i) {
        // A fresh sum for every step, so that each has the full 3 mm available.
        double sum = 0.0;
        EXPECT_NEAR(a.ComputeAbstraction(nullptr, sum, 3.0f, 2000, 1, 1, hours[i]), expected[i], 1e-6) << i;
    }
    const std::string log = os.str();
    const std::size_t warning = log.find("WARNING: end of in.dat (abstraction 4) reached at 1.1.2000, 4. h");
    EXPECT_NE(warning, std::string::npos) << log;
    // Two steps run past the end of the series, but the warning may appear only once.
    EXPECT_EQ(log.find("WARNING", warning + 1), std::string::npos);
    // A warm-up run reads the start row and keeps it.
    AL_class b = Make("5 = from_file input_file = in.dat column = 0 output_file = out5.dat");
    double sum = 0.0;
    EXPECT_NEAR(b.ComputeAbstraction(nullptr, sum, 3.0f, 0, 0, 0, 0), 0.2, 1e-6);
    // An all-zero date marks the warm-up. Had the first call moved on, this one would get the no
    // value row and return 0.
    EXPECT_NEAR(b.ComputeAbstraction(nullptr, sum, 3.0f, 0, 0, 0, 0), 0.2, 1e-6);
}

TEST_F(abstraction_fixture, FromFileRowsFollowTheStepsDateByDate) {
    struct series_case {
        const char* name;
        const char* rows;
        const char* message;
    };
    for (const series_case c : {
             series_case{"gap", "2000 1 1 0 2\n2000 1 1 2 3\n2000 1 1 3 4\n",
                         "error comparing dates in in.dat (abstraction 4, line 2):\n     read: 2000.1.1, 2. h,\n"
                         "should be: 2000.1.1, 1. h.\n"},
             {"out of order", "2000 1 1 0 2\n2000 1 1 2 3\n2000 1 1 1 4\n",
              "read: 2000.1.1, 2. h,\nshould be: 2000.1.1, 1. h."},
             {"row twice", "2000 1 1 0 2\n2000 1 1 0 3\n2000 1 1 1 4\n",
              "read: 2000.1.1, 0. h,\nshould be: 2000.1.1, 1. h."},
         }) {
        SCOPED_TRACE(c.name);
        os.str("");
        dir.Write("in.dat", c.rows);
        AL_class a = Make("4 = from_file input_file = in.dat column = 0 output_file = out4.dat");
        double sum = 0.0;
        EXPECT_NEAR(a.ComputeAbstraction(nullptr, sum, 3.0f, 2000, 1, 1, 0), 0.2, 1e-6);
        // The first step uses the start row and the second reads the next one, so all three series
        // already fail at their second row, before the third is reached.
        EXPECT_EQ(Code([&] { a.ComputeAbstraction(nullptr, sum, 3.0f, 2000, 1, 1, 1); }), 36);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
}

TEST_F(abstraction_fixture, OutputFileWithItsThreeHeaderLines) {
    // Set before Make, because the tracer adds its own column to the header and to each record.
    tracer_count = 1;
    AL_class a = Make("3 = extern supply.dat 0 1 100 mm");
    // The discharge comes first, followed by the tracers from index 1.
    const float values[2] = {1.5f, 0.25f};
    a.RecordOutput(2000, 1, 1, 0, values);
    a.RecordOutput(2000, 1, 1, 1, values);
    // The integer division leaves whole records: 6553 of them, with a remainder of 23.
    EXPECT_EQ(a.BufferCapacity(), 262143 / 40);
    // The records are compared only after the flush, which appends them below the header.
    a.FlushToDisk(1);
    EXPECT_EQ(dir.Read("supply.dat"),
              "abstraction_3\nYY\tMM\tDD\tHH\tm^3/s\tcl_\nYY\tMM\tDD\tHH\t----------\t----------\n"
              "2000\t 1\t 1\t 0\t1.5\t0.25\n2000\t 1\t 1\t 1\t1.5\t0.25\n");
    // The file gone and a folder in its place: the append fails.
    std::filesystem::remove("supply.dat");
    std::filesystem::create_directory("supply.dat");
    a.RecordOutput(2000, 1, 1, 2, values);
    EXPECT_EQ(Code([&] { a.FlushToDisk(1); }), 61);
    EXPECT_NE(os.str().find("error opening reservoir file supply.dat"), std::string::npos);
}

TEST_F(abstraction_fixture, EntryErrors) {
    dir.Write("in.dat", "2000 1 1 0 2\n2000 1 1 1 2\n");
    struct entry_case {
        const char* text;
        int code;
        const char* message;
    };
    // Code 44 is a faulty entry, 37 a file that cannot be opened and 38 a start date that is not
    // in the series.
    for (const entry_case c : {
             entry_case{"1 = pumped 2 0.5 10", 44, "the modus \"pumped\" is not supported for abstraction 1"},
             {"1 = from_file input_file = in.dat output_file = o.dat", 44, "\"column =\""},
             // A column that is read but out of range is named as such.
             {"1 = from_file input_file = in.dat column = -1 output_file = o.dat", 44,
              "abstraction 1 (AL1 = from_file input_file = in.dat column = -1 output_file = o.dat), column: -1; "
              "expected a whole number in [0, 100000]"},
             {"1 = from_file column = 0 output_file = o.dat", 44, "\"input_file =\""},
             {"1 = from_file input_file = in.dat column = 0", 44, "\"output_file =\""},
             {"1 = extern o.dat 2 0.5", 44, "maximum abstraction"},
             {"1 = from_file input_file = none.dat column = 0 output_file = o.dat", 37,
              "error opening none.dat for abstraction 1"},
             {"1 = extern no/such/o.dat 2 0.5 10", 37, "error opening no/such/o.dat for abstraction 1"},
             {"1 = from_file input_file = in.dat column = 0 output_file = o.dat", 38,
              "starting date 1.1.2001, 0. h in in.dat not found."},
         }) {
        os.str("");
        const int code = Code([&] {
            AL_class a;
            a.Setup(Settings());
            // The start lies in 2001 while in.dat covers only 2000, so the one complete entry, the
            // last, gets past its files and fails at the date. The others have to stop earlier
            // with their own code. Parsing stays inside the lambda so that an error thrown there
            // is caught as well.
            a.ReadParameters(fq::ParseAbstractionEntry(c.text, os), 2001, 1, 1, 0);
        });
        EXPECT_EQ(code, c.code) << c.text;
        // Only a part of the log is compared, so the text around the message may change.
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.text << "\n" << os.str();
    }
}

}  // namespace
