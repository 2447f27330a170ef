/*
 * Tests how irrigation schedules become tables of month, day and amount. The phrase tests hand
 * text straight to ParseSchedulePhrases, which appends to an irrigation_type_class, and check the
 * dates or the note of a refused phrase. The table tests put a control file into a temporary
 * stream through Reader, let ReadIrrigationTable build the table, and take a failure as a thrown
 * number plus text in the log. Dates are compared by ExpectDates, which reads table entries 1 to
 * tabcnt, as entry 0 is not a date.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "control/irrigation_phrases.h"
#include "control/irrigation_table_reader.h"
#include "control/irrigation_type_class.h"
#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

// Slot 0 is padding, so a month number from 1 to 12 is the index. February has 28 days and the sum
// is 365, which the test of the repeat count relies on.
const int kMonths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Date {
    long month, day;
    double amount;
};

std::vector<Date> Dates(const irrigation_type_class& t) {
    std::vector<Date> d;
    for (int i = 1; i <= t.tabcnt; ++i) d.push_back({t.month[i], t.day[i], t.amount[i]});
    return d;
}

// The size check has to stand before the loop, which indexes expected by the length of got. A
// failed ASSERT leaves only this helper, not the calling test.
void ExpectDates(const irrigation_type_class& t, const std::vector<Date>& expected) {
    const std::vector<Date> got = Dates(t);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].month, expected[i].month) << i;
        EXPECT_EQ(got[i].day, expected[i].day) << i;
        EXPECT_NEAR(got[i].amount, expected[i].amount, 1e-12) << i;
    }
}

// With an end date, the amounts run evenly over the dates produced and the last date gets the end
// amount, even if the end day is not hit: 5 1 to 5 20 in steps of 5 gives four dates up to 5 16,
// with 10, 13.33, 16.67 and 20 mm. A single date therefore gets the end amount. Steps carry over
// month ends: 60 days after 1 10 is day 70, less 31 and 28 gives 3 11.
TEST(IrrigationPhrases, TheFormsOfTheSchedule) {
    struct Case {
        const char* phrase;
        std::vector<Date> dates;
    } cases[] = {
        {"starting from 5 1 with 10 mm to 5 20 with 20 mm every 5 day",
         {{5, 1, 10}, {5, 6, 10 + 10.0 / 3}, {5, 11, 10 + 20.0 / 3}, {5, 16, 20}}},
        {"starting from 1 25 with 10 mm to 2 10 with 10 mm every 7 day", {{1, 25, 10}, {2, 1, 10}, {2, 8, 10}}},
        {"starting from 12 30 with 4 mm 3 times every 2 days", {{12, 30, 4}, {1, 1, 4}, {1, 3, 4}}},
        // Limits: day 31 in April is 30, month 14 is 12.
        {"starting from 4 31 with 1 mm 1 times every 2 days; starting from 14 2 with 2 mm 1 times every 1 days",
         {{4, 30, 1}, {12, 2, 2}}},
        // Steps longer than a month cross as many months as needed.
        {"starting from 1 10 with 3 mm 3 times every 60 days", {{1, 10, 3}, {3, 11, 3}, {5, 10, 3}}},
        // A step past the end date ends the phrase, even when it skips the
        // end month.
        {"starting from 1 25 with 10 mm to 2 10 with 20 mm every 40 day", {{1, 25, 20}}},
        // Across the turn of the year.
        {"starting from 12 20 with 2 mm to 1 9 with 4 mm every 10 day", {{12, 20, 2}, {12, 30, 3}, {1, 9, 4}}},
        // A start after the end day in the end month ends at once.
        {"starting from 5 25 with 1 mm to 5 20 with 6 mm every 1 day", {{5, 25, 6}}},
    };
    for (const Case& c : cases) {
        irrigation_type_class t(1);
        const fq::phrase_result r = fq::ParseSchedulePhrases(c.phrase, kMonths, t);
        EXPECT_TRUE(r.ok) << c.phrase;
        SCOPED_TRACE(c.phrase);
        ExpectDates(t, c.dates);
    }
    // Two phrases append one after the other; each interpolates its own.
    irrigation_type_class t(1);
    ASSERT_TRUE(fq::ParseSchedulePhrases("starting from 6 1 with 2 mm to 6 3 with 4 mm every 1 day;"
                                         " starting from 7 1 with 8 mm to 7 2 with 6 mm every 1 day",
                                         kMonths, t)
                    .ok);
    // The second phrase falls from 8 to 6 mm over its own two dates; steps counted from the start
    // of the table would give other amounts.
    ExpectDates(t, {{6, 1, 2}, {6, 2, 3}, {6, 3, 4}, {7, 1, 8}, {7, 2, 6}});
}

// Form-2 dates recur every year: a count beyond the year's days adds only
// dates that an earlier one of the phrase already gives, so the list stops
// at a year and a huge count does not size it.
TEST(IrrigationPhrases, ARepeatCountBeyondAYearKeepsOneYearOfDates) {
    irrigation_type_class t(1);
    ASSERT_TRUE(fq::ParseSchedulePhrases("starting from 5 1 with 10 mm 1000000 times every 7 days;"
                                         " starting from 6 1 with 3 mm 2 times every 1 days",
                                         kMonths, t)
                    .ok);
    // The second phrase still adds its 2 dates after the first has stopped at 365. A failure must
    // end the test, because d[366] is read below.
    ASSERT_EQ(t.tabcnt, 365 + 2);
    const std::vector<Date> d = Dates(t);
    // Every day of the year once (7 and 365 have no common divisor), in the order of the steps.
    std::vector<int> seen(13 * 32, 0);
    // Month and day share one index, month * 32 + day: 5 1 counts in slot 161, and the largest, 12
    // 31, in slot 415 of 416.
    for (int i = 0; i < 365; ++i) {
        EXPECT_EQ(d[i].amount, 10.0);
        ++seen[static_cast<std::size_t>(d[i].month * 32 + d[i].day)];
    }
    for (int m = 1; m <= 12; ++m)
        for (int day = 1; day <= kMonths[m]; ++day) EXPECT_EQ(seen[static_cast<std::size_t>(m * 32 + day)], 1);
    EXPECT_EQ(d[1].month, 5);
    EXPECT_EQ(d[1].day, 8);
    EXPECT_EQ(d[365].month, 6);
    EXPECT_EQ(d[366].day, 2);
}

TEST(IrrigationPhrases, PhrasesThatCannotBeRead) {
    struct Case {
        const char* phrase;
        const char* note;
    } cases[] = {
        {"from 5 1 with 10 mm 3 times every 2 days", ""},
        {"starting from 5 1 with 10 mm every 2 days", ""},
        {"starting from x 1 with 10 mm 3 times every 2 days", ""},
        {"starting from 5 1 10 mm 3 times every 2 days", ""},
        {"starting from 5 1 with 10 mm to 5 20 with 20 mm", ""},
        {"starting from 5 1 with 10 mm 3 times", ""},
        {"starting from 5 1 to with 10 mm", "none of the keywords \"to\" or \"times\" could be found!\n"},
        {"starting from 5 1 with 10 mm to 5 20 with 20 mm every 0 day", "must be at least 1 day (here 0)"},
        {"starting from 5 1 with 10 mm 3 times every -2 days", "must be at least 1 day (here -2)"},
        {"starting from 5 1 with 10 mm 0 times every 2 days", "\"AA times\" must be at least 1 (here 0)"},
    };
    for (const Case& c : cases) {
        irrigation_type_class t(1);
        const fq::phrase_result r = fq::ParseSchedulePhrases(c.phrase, kMonths, t);
        EXPECT_FALSE(r.ok) << c.phrase;
        // Looks for a part of the note; for a step or repeat count below 1 that part quotes the
        // value that was read.
        EXPECT_NE(r.note.find(c.note), std::string::npos) << c.phrase << ": " << r.note;
    }
}

struct Reader {
    std::ostringstream log;
    modelobject reader{log, "test.cntrl"};
    irrigation_type_class* table = nullptr;
    int described = 0;
    explicit Reader(const std::string& text) {
        reader.control_file = std::tmpfile();
        std::fputs(text.c_str(), reader.control_file);
        // Besides going back to the first byte, this is the repositioning that C requires between
        // writing to a stream and reading from it.
        std::rewind(reader.control_file);
    }
    ~Reader() {
        fq::DeleteIrrigationTable(table);
        std::fclose(reader.control_file);
    }
    // Gives 0 if the read ends normally, otherwise the thrown number. The callback is for a
    // schedule phrase that cannot be read and throws 29 itself. After a throw the assignment has
    // not taken place, so table stays null.
    int Read() {
        return fqtest::ThrownCode([&] {
            table = fq::ReadIrrigationTable(reader, [this](int k) {
                described = k;
                fq::PrintIrrigationDescriptionError(*reader.out, k);
                throw 29;
            });
        }).value_or(0);
    }
};

TEST(IrrigationTable, ThreeMethods) {
    Reader r(
        "[irrigation_table]\n3 types\n"
        "10 dates 1 1 0.5 2.5 3\n 5 1 10  5 15 12.5\n 6 1 8\n"
        "20 phrases 2 2 1 2 starting from 12 30 with 4 mm 3 times every 2 days\n"
        "30 moisture 3 1 0.3 1.5\n");
    ASSERT_EQ(r.Read(), 0) << r.log.str();
    const irrigation_type_class* t = r.table;
    // Entry 0 carries the number of types in its code; the types start at 1.
    EXPECT_EQ(t[0].code, 3);
    EXPECT_EQ(t[1].code, 10);
    EXPECT_EQ(t[1].name, "dates");
    EXPECT_EQ(t[1].origin, 1);
    EXPECT_EQ(t[1].psi_wet, 2.5);
    ExpectDates(t[1], {{5, 1, 10}, {5, 15, 12.5}, {6, 1, 8}});
    EXPECT_EQ(t[2].method, 2);
    ExpectDates(t[2], {{12, 30, 4}, {1, 1, 4}, {1, 3, 4}});
    EXPECT_EQ(t[3].method, 3);
    EXPECT_EQ(t[3].psi_dry, 0.3);
    EXPECT_EQ(t[3].tabcnt, 0);
    EXPECT_TRUE(t[3].month.empty());
}

TEST(IrrigationTable, Errors) {
    const std::string long_name(51, 'x');
    struct Case {
        std::string text;
        int code;
        const char* message;
    } cases[] = {
        {"1\n10 a 1 1 0.5\n", 29,
         "for irrigation code 1: code, name, method, origin, psi_dry, psi_wet\ncould not be read correctly\n"},
        {"1\n10 " + long_name + " 3 1 0.5 1\n", 29, "for irrigation code 1: code, name"},
        // The count is not taken for a date: the next type's values would be.
        {"2\n10 a 1 1 0.5 2 x\n20 b 3 1 0.5 2\n", 29, "for irrigation code 1: tabcnt could not be read correctly\n"},
        {"1\n10 a 1 1 0.5 2 -1\n", 29, "tabcnt could not be read correctly"},
        {"1\n10 a 1 1 0.5 2 2 5 1 10 5 x\n", 29,
         "for irrigation code 1 month[2] or day[2] or amount[2] could not be read\n"},
        {"2\n10 a 3 1 0.5 2\n20 b 2 1 0.5 2 starting from 5 1 with 1 mm every 2 days\n", 29,
         "irrigation description for irrigation type 2 is wrong \nthere are 2 possibilities:\n1.: \"starting from"},
        {"-1\n", 29, "must not be negative"},
        // A count the control file cannot hold must not size the table.
        {"2000000000\n10 a 3 1 0.5 1\n", 29, "2000000000 irrigation types, but the control file ends after 1 more"},
    };
    // The texts start at the count of types, as the section header is put before them here. All of
    // these cases give 29, so it is the message that tells them apart.
    for (const Case& c : cases) {
        Reader r("[irrigation_table]\n" + c.text);
        EXPECT_EQ(r.Read(), c.code) << c.text;
        EXPECT_NE(r.log.str().find(c.message), std::string::npos) << c.text << "\n" << r.log.str();
    }
    // A section whose name merely begins alike is not taken for the table: the code is 17, not 29.
    Reader missing("[irrigation]\n1\n");
    EXPECT_EQ(missing.Read(), 17);
}

}  // namespace
