/*
 * Checks the reader of regression parameter files in its text and binary forms. The helpers build
 * records with recognisable values and write them in either form; the BothForms tests then run
 * unchanged on both. A file is used in a fixed order: Start seeks the record of the start date,
 * NextRecord moves on one record at a time, and CheckParams judges the parameters of the current
 * one. Errors are told apart by code: 49 for a file that cannot be opened, 51 for a start date not
 * found, 52 for a bad record.
 */
#include "meteo/regression_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

using fq::calendar_date;
using fq::regression_record;

// Gives 0 when nothing is thrown, which the cases below use as the code of accepted input.
int CodeOf(const std::function<void()>& f) {
    return fqtest::ThrownCode([&] { f(); }).value_or(0);
}

regression_record Rec(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t h, float base) {
    regression_record r;
    r.date = calendar_date{h, d, m, y};
    for (std::size_t k = 0; k < 11; ++k) r.p[k] = base + 0.5f * static_cast<float>(k);
    return r;
}

// The default stream precision of six digits is enough here: values such as 3999.5 survive the way
// through text unchanged.
std::string TextLine(const regression_record& r) {
    std::ostringstream s;
    s << r.date.year << " " << r.date.month << " " << r.date.day << " " << r.date.hour;
    for (float v : r.p) s << " " << v;
    return s.str() + "\n";
}

// Records follow each other with no header and no separators, so cutting bytes off the end damages
// only the last one.
std::string Binary(const std::vector<regression_record>& recs) {
    std::string s;
    for (const regression_record& r : recs) {
        unsigned char b[fq::kRegressionRecordBytes];
        fq::EncodeRegressionRecord(r, b);
        s.append(reinterpret_cast<const char*>(b), sizeof b);
    }
    return s;
}

// Hourly records from 1.1.2005 0 h on, through the months of 2005, written
// with year 105.
std::vector<regression_record> Hours(int n) {
    // February has 28 days because 2005 is not a leap year. There is no entry beyond December, so
    // n may be at most 8760.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<regression_record> v;
    for (int i = 0; i < n; ++i) {
        // The day counts from 0 until it is written. For i = 3999 it is 166; taking off January to
        // May leaves 15 in month 6, so the record is 16 June, hour 15.
        int month = 1, day = i / 24;
        while (day >= kDays[month - 1]) day -= kDays[month++ - 1];
        v.push_back(Rec(105, month, day + 1, i % 24, static_cast<float>(i)));
    }
    return v;
}

// The date parts take eight bytes each in the order year, month, day, hour, and the floats start
// at byte 32. Checking single bytes fixes the file format, which a round trip alone would not do.
TEST(RegressionRecord, BinaryLayoutIsLittleEndian) {
    const regression_record r = Rec(2005, 7, 3, 12, 1.0f);
    unsigned char b[fq::kRegressionRecordBytes];
    fq::EncodeRegressionRecord(r, b);
    EXPECT_EQ(b[0], 2005 & 0xff);
    EXPECT_EQ(b[1], 2005 >> 8);
    EXPECT_EQ(b[8], 7);
    EXPECT_EQ(b[24], 12);
    // 1.0f = 0x3f800000
    EXPECT_EQ(b[32], 0x00);
    // The highest byte of 1.0f comes last.
    EXPECT_EQ(b[35], 0x3f);
    const regression_record back = fq::DecodeRegressionRecord(b);
    EXPECT_EQ(back.date, r.date);
    EXPECT_EQ(back.p, r.p);
}

// Only "jr" at the start and "mo" in the fourth and fifth characters count, whatever stands
// between and behind them. Four characters are too few to decide.
TEST(RegressionRecord, TextHeaderTest) {
    EXPECT_TRUE(fq::IsRegressionTextHeader("jr mo", 5));
    EXPECT_TRUE(fq::IsRegressionTextHeader("jrxmonat", 8));
    EXPECT_FALSE(fq::IsRegressionTextHeader("jahr mon", 8));
    EXPECT_FALSE(fq::IsRegressionTextHeader("jr m", 4));
}

// The parameter is true for the text form and false for the binary one.
class BothForms : public testing::TestWithParam<bool> {
protected:
    fqtest::ScratchDir dir;
    std::ostringstream out;
    std::string Put(const std::string& name, const std::vector<regression_record>& recs) {
        std::string text;
        if (GetParam()) {
            text = "jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n";
            for (const auto& r : recs) text += TextLine(r);
        } else {
            text = Binary(recs);
        }
        dir.Write(name, text);
        return (dir / name).string();
    }
};

// The start at hour 5 is the record with index 5, whose first parameter is 5. The records 6 to
// 3999 remain to be taken, which makes 3994.
TEST_P(BothForms, TwoRegionsReadAcrossBlocksInStep) {
    const auto recs = Hours(4000);  // beyond one block of 3276
    const std::string p1 = Put("r1", recs), p2 = Put("r2", recs);
    fq::regression_file r1(p1), r2(p2);
    const calendar_date start{5, 1, 1, 2005};
    r1.Start(out, "temperature", start);
    r2.Start(out, "temperature", start);
    EXPECT_EQ(r1.text_form(), GetParam());
    EXPECT_EQ(r1.date(), start);  // year 105 is 2005
    EXPECT_EQ(r1.params()[0], 5.0f);
    EXPECT_EQ(r1.params()[10], 10.0f);
    int end = 0;
    int taken = 0;
    // Both readers move before end is tested, so neither falls behind; the date check would throw
    // as soon as they differed.
    for (;;) {
        r1.NextRecord(out, end);
        r2.NextRecord(out, end);
        if (end) break;
        ++taken;
        fq::CheckRegressionDate(out, "temperature", p1, r1.date(), p2, r2.date());
        // Shows that no record is lost or read twice where one block ends and the next begins.
        ASSERT_EQ(r1.params()[0], static_cast<float>(5 + taken));
        ASSERT_EQ(r2.date().year, 2005);
    }
    EXPECT_EQ(taken, 4000 - 6);
}

TEST_P(BothForms, YearRuleAndZeroRecord) {
    // Year 105 is read as 2005 and 999 as 2899, 1900 being added to both. The record dated all
    // zeros ends the run although another record follows it.
    const std::string p = Put("r", {Rec(105, 1, 1, 0, 0), Rec(999, 1, 1, 1, 1), Rec(0, 0, 0, 0, 2),
                                    Rec(2000, 1, 1, 3, 3)});
    fq::regression_file r(p);
    r.Start(out, "v", calendar_date{0, 1, 1, 2005});
    int end = 0;
    r.NextRecord(out, end);
    EXPECT_EQ(r.date(), (calendar_date{1, 1, 1, 2899}));
    r.NextRecord(out, end);
    EXPECT_EQ(end, 1);
}

// The records cover hours 0 to 2 and the start is hour 7. The message must name the missing date
// as well as the range that the file does hold.
TEST_P(BothForms, StartDateMissingIs51) {
    const std::string p = Put("r", Hours(3));
    fq::regression_file r(p);
    EXPECT_EQ(CodeOf([&] { r.Start(out, "v", calendar_date{7, 1, 1, 2005}); }), 51);
    EXPECT_NE(out.str().find("\nEOF reached: " + p + ", date 1.1.2005, 7. h not found!\nthe records of " + p +
                             " run from 1.1.2005, hour 0 to 1.1.2005, hour 2: set the start date in [model_time]"),
              std::string::npos)
        << out.str();
}

// The records taken after the start become the model's dates: a date that
// does not exist or goes back is refused, naming the line or the record.
TEST_P(BothForms, ARecordBackInTimeOrOnADayThatDoesNotExistIs52) {
    struct Case {
        const char* what;
        regression_record third;
        std::string text_place, binary_place;
    };
    const Case cases[] = {
        {"back in time", Rec(2005, 1, 1, 1, 0), ", line 4, record date: 1.1.2005 1 h; expected a date not before",
         ", record 3, its date: 1.1.2005 1 h"},
        {"30 February", Rec(2005, 2, 30, 0, 0), ", line 4, record date: 30.2.2005 0 h; expected a date that exists",
         ", record 3, its date: 30.2.2005 0 h"},
    };
    for (const Case& c : cases) {
        out.str("");
        const std::string p = Put("r", {Rec(2005, 1, 1, 0, 0), Rec(2005, 1, 1, 2, 1), c.third});
        fq::regression_file r(p);
        r.Start(out, "v", calendar_date{0, 1, 1, 2005});
        int end = 0;
        // Takes the valid second record at hour 2; the call after it meets the bad third one,
        // whose hour 1 lies before that.
        r.NextRecord(out, end);
        EXPECT_EQ(CodeOf([&] { r.NextRecord(out, end); }), 52) << c.what;
        EXPECT_NE(out.str().find(p + (GetParam() ? c.text_place : c.binary_place)), std::string::npos)
            << c.what << "\n" << out.str();
    }
}

// Runs each BothForms test twice and puts the form's name into the test name, so a failure shows
// which form broke.
INSTANTIATE_TEST_SUITE_P(Regression, BothForms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "text" : "binary"; });

// The dates differ in the hour alone, which is enough for a refusal. The whole output is compared,
// so a change of wording or of a blank line fails here.
TEST(RegressionFile, DisagreeingDateIs52) {
    std::ostringstream out;
    EXPECT_EQ(CodeOf([&] {
                  fq::CheckRegressionDate(out, "temp", "st.txt", calendar_date{1, 2, 3, 2000}, "r2.txt",
                                          calendar_date{2, 2, 3, 2000});
              }),
              52);
    const std::string rule = std::string(77, '-') + "\n";
    EXPECT_EQ(out.str(), rule +
                             "error in date column of temp for IDW*Regress \n\nDate from station/regress file "
                             "st.txt:\n2.3.2000 1 h\n\nbut date from regres file r2.txt:\n2.3.2000 2 h\n\n" +
                             rule);
}

TEST(RegressionFile, BadInput) {
    struct Case {
        const char* what;
        std::string content;
        int code;
    };
    // Hours 0 to 2 only. The start asked for below is hour 5, so the search has to read on to the
    // damaged end, where the cut record gives 52 before the missing start could give 51.
    const std::string bin = Binary(Hours(3));
    const std::vector<Case> cases = {
        {"binary cut short", bin.substr(0, bin.size() - 10), 52},
        {"text record short", "jr mo\n2005 1 1 0 1 2 3\n", 52},
        {"text unreadable date", "jr mo\n2005 1 x 0 1 2 3 4 5 6 7 8 9 10 11\n", 52},
        {"empty", "", 51},
    };
    for (const Case& c : cases) {
        fqtest::ScratchDir dir;
        std::ostringstream out;
        dir.Write("r", c.content);
        fq::regression_file r((dir / "r").string());
        EXPECT_EQ(CodeOf([&] { r.Start(out, "v", calendar_date{5, 1, 1, 2005}); }), c.code) << c.what;
    }
    std::ostringstream out;
    // Constructing the reader on a path that does not exist does not throw; the error comes from
    // Start.
    fq::regression_file r("/nonexistent/r");
    EXPECT_EQ(CodeOf([&] { r.Start(out, "v", calendar_date{}); }), 49);
}

// A nan or an infinity that would enter a cell's value is refused; a
// record whose c1 marks it missing is not used, whatever else it holds.
TEST(RegressionFile, ParametersThatCannotEnterAValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::size_t k;
        float v;
        float c1;
        int code;
    };
    // The index k follows the column order c1 s1 z1 c2 s2 z2 c3 s3 a bx by. An infinite bound is
    // accepted because it only says where a segment ends, but a nan bound is not. For c1 the sign
    // decides: -inf counts as missing, +inf is refused.
    const Case cases[] = {
        {"nan slope", 1, nan, 1.0f, 52},       {"inf constant c2", 3, inf, 1.0f, 52},
        {"inf c1", 0, inf, 1.0f, 52},          {"nan upper bound", 5, nan, 1.0f, 52},
        {"-inf bx", 9, -inf, 1.0f, 52},        {"inf upper bound z2", 5, inf, 1.0f, 0},
        {"-inf lower bound z1", 2, -inf, 1.0f, 0}, {"-inf plane A: no plane", 8, -inf, 1.0f, 0},
        {"-inf c1: missing", 0, -inf, 1.0f, 0}, {"nan slope of a missing record", 1, nan, -10000.0f, 0},
    };
    for (const Case& c : cases) {
        fqtest::ScratchDir dir;
        std::ostringstream out;
        regression_record rec = Rec(2005, 1, 1, 0, 1.0f);
        // Set before the tested value, so that in the cases with k = 0 the tested value replaces
        // it.
        rec.p[0] = c.c1;
        rec.p[c.k] = c.v;
        // The earlier record makes the tested one the second in the file, so the number in the
        // message has to count the record that Start passed over.
        dir.Write("r", Binary({Rec(2004, 12, 31, 23, 1.0f), rec}));
        fq::regression_file r((dir / "r").string());
        r.Start(out, "v", calendar_date{0, 1, 1, 2005});
        // Start has already accepted the record; its parameters are judged only by this separate
        // call.
        EXPECT_EQ(CodeOf([&] { r.CheckParams(out, 9999.0f); }), c.code) << c.what;
        if (c.code != 0) {
            EXPECT_NE(out.str().find((dir / "r").string() + ", record 2, "), std::string::npos) << out.str();
        }
    }
    // The text form names the line.
    fqtest::ScratchDir dir;
    std::ostringstream out;
    // The word nan is readable as a number, so Start accepts the line and the refusal comes from
    // CheckParams, which names the column s1.
    dir.Write("r", "jr mo\n2005 1 1 0 1 nan 3 4 5 6 7 8 9 10 11\n");
    fq::regression_file r((dir / "r").string());
    r.Start(out, "v", calendar_date{0, 1, 1, 2005});
    EXPECT_EQ(CodeOf([&] { r.CheckParams(out, 9999.0f); }), 52);
    EXPECT_NE(out.str().find((dir / "r").string() + ", line 2, s1: nan; expected a finite number"), std::string::npos)
        << out.str();
}

// The third record lacks its last byte. Start still finds the first record, and the 52 is expected
// from the first NextRecord after it, although the second record is whole.
TEST(RegressionFile, FileCutInTheRunIs52) {
    fqtest::ScratchDir dir;
    std::ostringstream out;
    const std::string bin = Binary(Hours(3));
    dir.Write("r", bin.substr(0, bin.size() - 1));
    fq::regression_file r((dir / "r").string());
    r.Start(out, "v", calendar_date{0, 1, 1, 2005});
    int end = 0;
    EXPECT_EQ(CodeOf([&] { r.NextRecord(out, end); }), 52);
}

}  // namespace
