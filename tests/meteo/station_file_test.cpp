/*
 * Checks how station files and grid list files are read: a five-line header, a search for the
 * start date, then one record per call. The tests write their text through Files and compare the
 * thrown code, the messages in the stream and the record held. Start must come before NextRecord:
 * it leaves the record of the start date held, and NextRecord then moves on one record at a time
 * until it sets end. Code 49 stands for a bad header, 51 for a start date that is not in the file,
 * and 73 for a bad record or for files whose dates differ.
 */
#include "meteo/station_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "meteo/grid_list_file.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

using fq::calendar_date;

// The bound works in both directions: 20000 and -20000 both lie beyond it and become missing,
// while the largest ordinary value written by Records, 5999, stays below.
constexpr float kNodata = 9999.0f;
// A missing reading is held as this value and not as kNodata, so comparisons for missing readings
// have to use this one.
constexpr double kMissing = -10000.0;

// Scratch directory and message stream of one test. Put returns the full path because the messages
// under test contain it, and the expected texts are built from the same string.
struct Files {
    fqtest::ScratchDir dir;
    std::ostringstream out;
    std::string Put(const std::string& name, const std::string& text) {
        dir.Write(name, text);
        return (dir / name).string();
    }
};

// Returns 0 when nothing was thrown, so the case tables can use code 0 for input that must be
// accepted.
int CodeOf(const std::function<void()>& f) {
    return fqtest::ThrownCode([&] { f(); }).value_or(0);
}

// Three stations, one extra column; line 1 and line 5 hold long free text.
std::string Header3(int c) {
    // Any non-zero c adds exactly one word between the hour and the values. The reader must be
    // given the same number of extra columns, or it would look for the values one column off.
    const std::string extra = c ? " x" : "";
    return std::string(20000, 'T') + "\n" +
           "YY MM DD HH" + extra + " 450 512.5 1200 name\n" +
           "YY MM DD HH" + extra + " 3500.5 3501 3502\n" +
           "YY MM DD HH" + extra + " 5000 5001.25 abc\n" +
           "YY MM DD HH" + extra + " " + std::string(9000, 'S') + "\n";
}

TEST(StationDescription, CountsStationsAndReadsCoordinatesPastLongLines) {
    Files f;
    const std::string path = f.Put("st.txt", Header3(1));
    const fq::station_header h = fq::ReadStationDescription(f.out, "temperature", path, 1);
    // The word after the third altitude ends the count, so it is 3 and not 4.
    ASSERT_EQ(h.count, 3);
    // Stations are numbered from 1; element 0 is only a filler, and three stations give vectors of
    // four elements.
    EXPECT_EQ(h.z, (std::vector<double>{0, 450, 512.5, 1200}));
    EXPECT_EQ(h.x, (std::vector<double>{0, 3500.5, 3501, 3502}));
    EXPECT_EQ(h.y, (std::vector<double>{0, 5000, 5001.25, 0}));  // a word is 0
    EXPECT_EQ(f.out.str(), "reading station description for temperature from " + path + " ... (3) Stationen \n");
}

TEST(StationDescription, BadHeaders) {
    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    const std::vector<Case> cases = {
        {"line 3 short", "t\nY M D H 1 2 3\nY M D H 1 2\nY M D H 1 2 3\nx\n", 49},
        {"line 4 short", "t\nY M D H 1 2 3\nY M D H 1 2 3\nY M D H 1\nx\n", 49},
        {"no line 4", "t\nY M D H 1 2 3\nY M D H 1 2 3\n", 49},
        // Distances to such a station would make every cell nan.
        {"x nan", "t\nY M D H 1 2 3\nY M D H 1 nan 3\nY M D H 1 2 3\n", 49},
        {"altitude inf", "t\nY M D H 1 inf 3\nY M D H 1 2 3\nY M D H 1 2 3\n", 49},
        {"y -inf", "t\nY M D H 1 2 3\nY M D H 1 2 3\nY M D H 1 2 -inf\n", 49},
        {"fine", "t\nY M D H 1 2 3\nY M D H 1 2 3\nY M D H 1 2 3\n", 0},
    };
    for (const Case& c : cases) {
        Files f;
        const std::string path = f.Put("st.txt", c.text);
        EXPECT_EQ(CodeOf([&] { fq::ReadStationDescription(f.out, "v", path, 0); }), c.code) << c.what;
        if (c.code) {
            EXPECT_NE(f.out.str().find(path), std::string::npos) << c.what;
        }
    }
    Files f;
    // A file that cannot be opened gives the same code as a bad header, so only the message tells
    // the two apart.
    EXPECT_EQ(CodeOf([&] { fq::ReadStationDescription(f.out, "v", (f.dir / "none").string(), 0); }), 49);
    EXPECT_NE(f.out.str().find("\nerror opening "), std::string::npos);
}

// Daily records (hour 24) of 28-day months; two-digit years up to 99.
std::string Records(int n) {
    std::string s;
    int y = 90, m = 1, d = 1;
    for (int i = 0; i < n; ++i) {
        // Years 90 to 99 are written with two digits and later ones with four, so y = 100 becomes
        // 2000. Every seventh record gets a second value beyond the bound: i = 35 writes 1000000,
        // i = 36 writes 36.
        s += std::to_string(y < 100 ? y : 1900 + y) + " " + std::to_string(m) + " " + std::to_string(d) + " 24 x " +
             std::to_string(i) + " " + std::to_string(i % 7 == 0 ? 1000000 : i % 4000) + " 5\n";
        // Months of 28 days keep every date valid, February included, and make each year 336
        // records long, so the year follows from i by a division.
        if (++d > 28) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    return s;
}

TEST(StationFile, ReadsManyRecordsAcrossBlocksFromTheStartDate) {
    Files f;
    // The record of zeros is the end mark. The line of nines behind it would be a further record
    // if reading went on past the mark.
    const std::string path = f.Put("st.txt", Header3(1) + Records(6000) + "0 0 0 0 x 1 2 3\n9 9 9 9 x 1 1 1\n");
    fq::station_file sf(path, 1, 3, kNodata);
    // If one block held all the records, the loop below would never cross from one block to the
    // next.
    ASSERT_LT(sf.block_size(), 6000);  // several blocks
    // calendar_date takes hour, day, month, year, while date_key takes year, month, day, hour.
    // Record 0 is 1 January and record 28 is 1 February, so 2 February is record 29.
    sf.Start(f.out, "temperature", calendar_date{24, 2, 2, 1990});  // record 29
    EXPECT_EQ(sf.date(), (calendar_date{24, 2, 2, 1990}));
    EXPECT_EQ(sf.values()[1], 29.0);
    EXPECT_EQ(sf.values()[2], 29.0);
    // Start search prints one dot per month passed, one per first day.
    EXPECT_NE(f.out.str().find("\n..\n"), std::string::npos);

    int end = 0;
    int taken = 0;
    for (int i = 30; !end; ++i) {
        sf.NextRecord(f.out, fq::date_key(3000, 1, 1, 0), end);
        if (end) break;
        ++taken;
        ASSERT_EQ(sf.values()[1], i);
        ASSERT_EQ(sf.values()[2], i % 7 == 0 ? kMissing : i % 4000);
        // Record 335 is the last of 1990 and record 336 the first of 1991. From record 3360 on the
        // year is 2000 and is read from four digits.
        ASSERT_EQ(sf.date().year, 1990 + (i / 336));
        EXPECT_EQ(sf.all_values_equal(), 0);
    }
    EXPECT_EQ(taken, 6000 - 30);  // the zero record ends the data
    // The end is lasting: another call does not step over the zero record to the line of nines.
    sf.NextRecord(f.out, fq::date_key(3000, 1, 1, 0), end);
    EXPECT_EQ(end, 1);
}

TEST(StationFile, EndDateIsTakenThenDataEnd) {
    Files f;
    const std::string path = f.Put("st.txt", Header3(1) + Records(10));
    fq::station_file sf(path, 1, 3, kNodata);
    sf.Start(f.out, "v", calendar_date{24, 1, 1, 1990});
    // The key is that of the third record. The file goes on for seven more, so it is the end date
    // and not the end of the file that stops the reading.
    const long end_key = fq::date_key(1990, 1, 3, 24);
    int end = 0;
    sf.NextRecord(f.out, end_key, end);
    sf.NextRecord(f.out, end_key, end);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(sf.date(), (calendar_date{24, 3, 1, 1990}));
    // The call that reports the end leaves the last taken record's date in place.
    sf.NextRecord(f.out, end_key, end);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(sf.date(), (calendar_date{24, 3, 1, 1990}));
}

TEST(StationFile, FileEndingEarlyEndsTheData) {
    Files f;
    const std::string path = f.Put("st.txt", Header3(0) + "1990 1 1 0 1 2 3\n1990 1 1 1 4 5 6\n");
    fq::station_file sf(path, 0, 3, kNodata);
    sf.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
    int end = 0;
    // The end date lies ten years past the last record, so here only the end of the file can set
    // end. The second record is still delivered in full first.
    sf.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    EXPECT_EQ(sf.values()[3], 6.0);
    sf.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(sf.date(), (calendar_date{1, 1, 1, 1990}));
}

TEST(StationFile, YearRulesAndEqualValues) {
    Files f;
    // Year 0 with a real month and day means 1900, unlike the record with zeros in all four date
    // columns, which ends the data. One-digit 5 becomes 1905 in the same way.
    const std::string path = f.Put("st.txt", Header3(0) +
                                                 "0 1 1 0 1 1 1\n"
                                                 "0 3 1 0 2 2 -20000\n"   // year 0 -> 1900
                                                 "5 3 1 0 2 3 2\n"
                                                 "1990 3 1 1 -20000 -20000 20000\n");
    fq::station_file sf(path, 0, 3, kNodata);
    sf.Start(f.out, "v", calendar_date{0, 1, 1, 1900});
    EXPECT_EQ(sf.all_values_equal(), 1);  // the start record as every later one
    int end = 0;
    const long far = fq::date_key(3000, 1, 1, 0);
    sf.NextRecord(f.out, far, end);
    EXPECT_EQ(sf.date(), (calendar_date{0, 1, 3, 1900}));
    EXPECT_EQ(sf.all_values_equal(), 1);  // missing values do not count
    EXPECT_EQ(sf.values()[3], kMissing);
    sf.NextRecord(f.out, far, end);
    EXPECT_EQ(sf.date(), (calendar_date{0, 1, 3, 1905}));
    EXPECT_EQ(sf.all_values_equal(), 0);
    // The last record's three values all lie beyond the bound, two below and one above. With
    // nothing left to compare, the values count as equal.
    sf.NextRecord(f.out, far, end);
    EXPECT_EQ(sf.all_values_equal(), 1);  // none valid
    EXPECT_EQ(end, 0);
}

TEST(StationFile, StartSearchErrors) {
    struct Case {
        const char* what;
        std::string body;
        int code;
        std::string held = {};  // what the added line says the file holds
    };
    // All cases look for 2 January 1990, hour 0. In the unreadable case that date does follow, but
    // the search stops with 73 at the bad line before it gets there.
    const std::vector<Case> cases = {
        {"date absent", "1990 1 1 0 1 2 3\n", 51, " run from 1.1.1990, hour 0 to 1.1.1990, hour 0: set the start date"},
        {"dates before it", "89 12 31 23 1 2 3\n\n1990 1 1 0 1 2 3\n", 51,
         " run from 31.12.1989, hour 23 to 1.1.1990, hour 0: set the start date in [model_time] to one of its dates, "
         "or add the records from the start date on\n"},
        {"empty", "", 51, " holds no record after its five header lines: add the records from the start date"},
        {"unreadable date", "1990 x 1 0 1 2 3\n1990 1 2 0 1 2 3\n", 73},
        {"found after blank line", "\n1990 1 2 0 1 2 3\n", 0},
    };
    for (const Case& c : cases) {
        Files f;
        const std::string path = f.Put("st.txt", Header3(0) + c.body);
        std::vector<double> values;
        EXPECT_EQ(CodeOf([&] {
                      fq::SeekStationStart(f.out, "v", path, 0, 3, kNodata, calendar_date{0, 2, 1, 1990}, values);
                  }),
                  c.code)
            << c.what;
        if (c.code == 51) {
            const std::string own = "\nfile " + path + " dosnt contain date 2.1.1990, hour 0(feof)!\n";
            // The hint on what the file holds must come after this line, so the second search
            // starts behind it.
            const std::size_t at = f.out.str().find(own);
            ASSERT_NE(at, std::string::npos) << c.what;
            EXPECT_NE(f.out.str().find(path + c.held, at + own.size()), std::string::npos) << f.out.str();
        }
    }
}

// Values and dates of the records taken from the start date on. A record
// must hold a number for every station and a date that exists and does not
// go back; a nan, an infinity or a number beyond N is a missing value.
TEST(StationFile, RecordsTakenFromTheStart) {
    struct Case {
        const char* what;
        std::string body;  // after the start record 1990 1 1 0 1 2 3 (line 6)
        int code;
        std::string message;  // %P stands for the file
    };
    // Hour 24 of 29 February 2000 may be followed by hour 0 of 1 March, and a repeated date is
    // accepted, because only a step back is an error. Surplus columns are ignored, and the record
    // of zeros ends the data before any values are asked for.
    const std::vector<Case> cases = {
        {"a value short", "1990 1 1 1 4 5\n", 73, "%P, line 7, value of station 3: (none); expected one value per station (3)"},
        {"a word", "1990 1 1 1 4 x 6\n", 73, "%P, line 7, value of station 2: x; expected a number"},
        {"a decimal comma", "\n1990 1 1 1 4 5,5 6\n", 73, "%P, line 8, value of station 2: 5,5"},
        {"31 April", "1990 4 31 0 4 5 6\n", 73, "%P, line 7, record date: 31.4.1990 0 h; expected a date that exists"},
        {"29 February of a common year", "1990 2 29 0 4 5 6\n", 73, "29.2.1990 0 h"},
        {"hour 25", "1990 1 1 25 4 5 6\n", 73, "1.1.1990 25 h"},
        {"month 13", "90 13 1 0 4 5 6\n", 73, "1.13.1990 0 h"},
        {"back in time", "1990 1 1 3 4 5 6\n1990 1 1 2 4 5 6\n", 73,
         "%P, line 8, record date: 1.1.1990 2 h; expected a date not before the record before it, 1.1.1990 3 h"},
        {"a leap day, hour 24, the same hour again", "2000 2 29 24 4 5 6\n2000 3 1 0 4 5 6\n2000 3 1 0 nan inf -1e50\n", 0, ""},
        {"more values than stations", "1990 1 1 1 4 5 6 7 comment\n", 0, ""},
        {"the end record without values", "1990 1 1 1 4 5 6\n0 0 0 0\n", 0, ""},
    };
    for (const Case& c : cases) {
        Files f;
        const std::string path = f.Put("st.txt", Header3(0) + "1990 1 1 0 1 2 3\n" + c.body);
        fq::station_file sf(path, 0, 3, kNodata);
        sf.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
        int end = 0;
        // The end date is later than every record in the table, so the loop runs until the file or
        // the zero record ends it, or a bad record throws.
        const int code = CodeOf([&] {
            while (!end) sf.NextRecord(f.out, fq::date_key(2001, 1, 1, 0), end);
        });
        EXPECT_EQ(code, c.code) << c.what << "\n" << f.out.str();
        std::string message = c.message;
        if (const auto at = message.find("%P"); at != std::string::npos) message.replace(at, 2, path);
        // Cases with code 0 have an empty message, which is found in any output; for them only the
        // code counts.
        EXPECT_NE(f.out.str().find(message), std::string::npos) << c.what << "\n" << f.out.str();
    }
    // The last case's values: nan, inf and 1e50 beyond the float range are missing.
    Files f;
    const std::string path = f.Put("st.txt", Header3(0) + "1990 1 1 0 nan 2 3\n1990 1 1 1 inf -1e50 4\n");
    fq::station_file sf(path, 0, 3, kNodata);
    sf.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
    EXPECT_EQ(sf.values()[1], kMissing);
    int end = 0;
    sf.NextRecord(f.out, fq::date_key(2001, 1, 1, 0), end);
    // Element 0 belongs to no station and holds the missing value as well. Station 3 is the only
    // valid one, so the values count as equal.
    EXPECT_EQ(sf.values(), (std::vector<double>{kMissing, kMissing, kMissing, 4.0}));
    EXPECT_EQ(sf.all_values_equal(), 1);

    // The start record is held to the same rule.
    Files g;
    const std::string short_start = g.Put("st.txt", Header3(0) + "1990 1 1 0 1 2\n");
    std::vector<double> values;
    EXPECT_EQ(CodeOf([&] {
                  fq::SeekStationStart(g.out, "v", short_start, 0, 3, kNodata, calendar_date{0, 1, 1, 1990}, values);
              }),
              73);
    EXPECT_NE(g.out.str().find(short_start + ", line 6, value of station 3"), std::string::npos) << g.out.str();
}

TEST(StationFile, TwoFilesWithDifferentDatesAre73) {
    Files f;
    // This file ends its lines with CR LF and the other with LF. The last value of a line must
    // come out the same, with the CR not taken as part of the number.
    const std::string a = f.Put("a.txt", Header3(0) + "1990 1 1 0 1 2 3\r\n1990 1 1 1 1 2 3\r\n");
    const std::string b = f.Put("b.txt", Header3(0) + "1990 1 1 0 1 2 3\n1990 1 1 2 1 2 3\n");
    fq::station_file fa(a, 0, 3, kNodata), fb(b, 0, 3, kNodata);
    fa.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
    fb.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
    // Both files stand at hour 0 here, so the check must pass. One step later they stand at hours
    // 1 and 2, and the same check throws.
    fq::CheckStationDates(f.out, {&fa, &fb}, fa.date());
    int end = 0;
    fa.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    fb.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    EXPECT_EQ(fa.values()[3], 3.0);  // line ends with CR LF
    // Emptied so that the comparison below covers the whole text of the failed check and nothing
    // printed by Start.
    f.out.str("");
    EXPECT_EQ(CodeOf([&] { fq::CheckStationDates(f.out, {&fa, &fb}, fa.date()); }), 73);
    EXPECT_EQ(f.out.str(), "error reading date from stationfiles:\nfile " + a + ": YYYY=1990, MM=1, DD=1, HH=1\nfile " +
                               b + ": YYYY=1990, MM=1, DD=1, HH=2\n");
}

TEST(GridListFile, NamesOneGridPerRecord) {
    Files f;
    const std::string path = f.Put("list.txt", "a\nb\nc\nd\ne\n"
                                               "90 1 1 0 x g1.asc\n90 1 1 1 x g2.asc\n90 1 1 2 x g3.asc\n");
    fq::grid_list_file g(path, 1);
    // The start date is the second record, so g1.asc is skipped. The extra column x is skipped as
    // well, leaving the name that follows it.
    g.Start(f.out, "v", calendar_date{1, 1, 1, 1990});
    EXPECT_EQ(g.grid_file_name(), "g2.asc");
    int end = 0;
    g.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    EXPECT_EQ(g.grid_file_name(), "g3.asc");
    EXPECT_EQ(g.date(), (calendar_date{2, 1, 1, 1990}));
    g.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
    EXPECT_EQ(end, 1);
}

TEST(GridListFile, ARecordBackInTimeOrOnADayThatDoesNotExistIs73) {
    const std::string head = "a\nb\nc\nd\ne\n1990 1 1 0 g0.asc\n";
    for (const std::string body : {"1990 1 1 2 g1.asc\n1990 1 1 1 g2.asc\n", "1990 1 1 2 g1.asc\n1990 2 30 0 g2.asc\n"}) {
        Files f;
        const std::string path = f.Put("list.txt", head + body);
        fq::grid_list_file g(path, 0);
        g.Start(f.out, "v", calendar_date{0, 1, 1, 1990});
        int end = 0;
        // This step must succeed. It makes hour 2 the date held, and the next record, hour 1 in
        // the first body, is then a step back.
        g.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end);
        EXPECT_EQ(CodeOf([&] { g.NextRecord(f.out, fq::date_key(2000, 1, 1, 0), end); }), 73) << body;
        EXPECT_NE(f.out.str().find(path + ", line 8, record date"), std::string::npos) << f.out.str();
    }
}

}  // namespace
