// Record dates with parts of more than nine digits, as found by fuzzing the
// meteorological readers: their date keys would overflow, so the readers
// refuse them with the code of an unreadable record.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "meteo/grid_list_file.h"
#include "meteo/regression_file.h"
#include "meteo/station_file.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

using fq::calendar_date;

// Returns 0 when nothing is thrown, so a comparison with a code also fails if the reader accepts
// the record.
int CodeOf(const std::function<void()>& f) {
    return fqtest::ThrownCode([&] { f(); }).value_or(0);
}

// The order is hour, day, month, year.
const calendar_date kStart{0, 1, 1, 2000};
// Far enough behind the start that a valid record of early 2000 lies before the end of the run.
const long kEndKey = calendar_date{24, 31, 12, 2000}.key();

// Only the size of each part counts, on both sides of zero: a day of -999999999 passes, though no
// such date exists.
TEST(RecordDateRange, NineDigitsAreTheLimitOfEveryPart) {
    EXPECT_TRUE(fq::DatePartsInRange(calendar_date{999999999, -999999999, 12, 999999999}));
    EXPECT_FALSE(fq::DatePartsInRange(calendar_date{0, 1, 1, 1000000000}));
    EXPECT_FALSE(fq::DatePartsInRange(calendar_date{-1000000000, 1, 1, 2000}));
}

TEST(RecordDateRange, StationAndGridListRecordsAre73) {
    // In both files a valid record at the start date comes first, so Start succeeds and the
    // refusal has to come from NextRecord.
    fqtest::ScratchDir dir;
    const std::string head = "free text\nYY MM DD HH 450\nYY MM DD HH 1000\nYY MM DD HH 5000\nnames\n";
    dir.Write("st.txt", head + "2000 1 1 0 1.5\n1111111000000380 1 1 0 2.5\n");
    // The grid list case as the fuzzer found it, the year of 16 digits.
    dir.Write("gl.txt", "3\n\n\n\n\n2000 1 1 0 y1 co\n\n1111111000000380 12 31 4 sc\n");
    std::ostringstream out;

    const std::string st = (dir / "st.txt").string();
    const fq::station_header h = fq::ReadStationDescription(out, "v", st, 0);
    fq::station_file f(st, 0, h.count, 9999.0f);
    f.Start(out, "v", kStart);
    int end = 0;
    EXPECT_EQ(CodeOf([&] { f.NextRecord(out, kEndKey, end); }), 73);
    EXPECT_NE(out.str().find("error reading date from stationfiles:\nfile " + st +
                             ": \"1111111000000380 1 1 0 2.5\""),
              std::string::npos)
        << out.str();

    // Emptied so that the search below can only find the message of the grid list.
    out.str("");
    fq::grid_list_file g((dir / "gl.txt").string(), 0);
    g.Start(out, "v", kStart);
    end = 0;
    EXPECT_EQ(CodeOf([&] { g.NextRecord(out, kEndKey, end); }), 73);
    EXPECT_NE(out.str().find("1111111000000380 12 31 4 sc"), std::string::npos) << out.str();
}

// The binary year has 19 digits and a minus sign, the year in the text 11 digits; both forms must
// give the same code and message.
TEST(RecordDateRange, RegressionRecordsAfterTheStartAre52) {
    fqtest::ScratchDir dir;
    fq::regression_record good, bad;
    good.date = kStart;
    bad.date = calendar_date{0, 2, 1, -6467239433648208020};  // the fuzzer's binary year
    // Room for two records back to back; the second is encoded one record length further on.
    std::string binary(2 * fq::kRegressionRecordBytes, '\0');
    fq::EncodeRegressionRecord(good, reinterpret_cast<unsigned char*>(binary.data()));
    fq::EncodeRegressionRecord(bad, reinterpret_cast<unsigned char*>(binary.data()) + fq::kRegressionRecordBytes);
    dir.Write("reg.bin", binary);
    dir.Write("reg.txt", "jr mo\n2000 1 1 0 1 2 3 4 5 6 7 8 9 10 11\n20000000000 1 2 0 1 2 3 4 5 6 7 8 9 10 11\n");

    for (const char* name : {"reg.bin", "reg.txt"}) {
        std::ostringstream out;
        fq::regression_file r((dir / name).string());
        // Stops at the valid first record without looking at the date behind it.
        r.Start(out, "v", kStart);
        int end = 0;
        EXPECT_EQ(CodeOf([&] { r.NextRecord(out, end); }), 52) << name;
        EXPECT_NE(out.str().find("error reading regression file " + (dir / name).string() +
                                 ": a record date with more than nine digits in a part"),
                  std::string::npos)
            << out.str();
    }
}

// The only record has an unusable date. The search skips it and reaches the end of the file, so
// the code is 51 for a start not found, and not the 52 that NextRecord gives for the same date.
TEST(RecordDateRange, TheRegressionStartSearchStillPassesOverSuchDates) {
    fqtest::ScratchDir dir;
    fq::regression_record bad;
    bad.date = calendar_date{0, 2, 1, -6467239433648208020};
    std::string binary(fq::kRegressionRecordBytes, '\0');
    fq::EncodeRegressionRecord(bad, reinterpret_cast<unsigned char*>(binary.data()));
    dir.Write("reg.bin", binary);
    std::ostringstream out;
    fq::regression_file r((dir / "reg.bin").string());
    EXPECT_EQ(CodeOf([&] { r.Start(out, "v", kStart); }), 51);
}

}  // namespace
