// The date of the land-use parameters in the storage content file: appended
// behind the other sections, read back, and refused with file and line
// when it does not read.
#include <gtest/gtest.h>

#include <sstream>

#include "control/landuse_restart.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

TEST(LanduseRestart, TheDateComesBackFromBehindTheOtherSections) {
    fqtest::ScratchDir dir;
    const std::string file = (dir.path() / "storage.ftz").string();
    dir.Write("storage.ftz", "[routing_model]\n2 (routing subbasin)\n\n[unsatzon_model]\n1 (number of subasins)\n");
    // The values are day, month, year and the number of days in the moving average. The file
    // already holds two other sections, so reading them back also shows that the reader finds its
    // section further down.
    ASSERT_TRUE(fq::AppendLanduseDate(file, {31, 12, 1999, 7}));
    std::ostringstream out;
    const std::optional<fq::landuse_date> d = fq::ReadLanduseDate(file, out);
    // Ends the test if no date came back, since the lines below dereference it.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->day, 31);
    EXPECT_EQ(d->month, 12);
    EXPECT_EQ(d->year, 1999);
    EXPECT_EQ(d->moving_average_days, 7);
    EXPECT_EQ(out.str(), "");
}

TEST(LanduseRestart, AFileWithoutTheSectionHasNoDateAndABadOneIs71WithTheLine) {
    fqtest::ScratchDir dir;
    const std::string file = (dir.path() / "storage.ftz").string();
    std::ostringstream out;
    dir.Write("storage.ftz", "[unsatzon_model]\n1 (number of subasins)\n\n");
    // A file without the section and a file that does not exist both yield no date instead of a
    // thrown code.
    EXPECT_FALSE(fq::ReadLanduseDate(file, out));
    EXPECT_FALSE(fq::ReadLanduseDate((dir.path() / "none.ftz").string(), out));
    // 29 February of a leap year; a date of another season (a warm-up may
    // repeat a period of data).
    for (const char* date : {"29 2 2000", "15 1 2000", "1 1 1"}) {
        dir.Write("storage.ftz", std::string("[unsatzon_model]\n\n[landuse_parameters]\n") + date +
                                     " (date)\n7 (days)\n\n");
        const std::optional<fq::landuse_date> d = fq::ReadLanduseDate(file, out);
        ASSERT_TRUE(d) << date;
        EXPECT_EQ(d->moving_average_days, 7);
    }
    // The section stands in line 3: the date in line 4, the days in line 5.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"31 13 1999 (date)\n0 (days)\n\n", "line 4, [landuse_parameters], date of the land-use parameters: 31.13.1999; expected a date that exists"},
        {"31 4 2000 (date)\n0 (days)\n\n", "line 4, [landuse_parameters], date of the land-use parameters: 31.4.2000; expected a date that exists"},
        {"30 2 2000 (date)\n0 (days)\n\n", "line 4, [landuse_parameters], date of the land-use parameters: 30.2.2000; expected a date that exists"},
        {"1 3 -2000 (date)\n0 (days)\n\n", "line 4, [landuse_parameters], year of the land-use parameters: -2000; expected a whole number in [1, 9999]"},
        {"1 3 99999999999 (date)\n0 (days)\n\n", "line 4, [landuse_parameters], year of the land-use parameters: 99999999999; expected"},
        {"1 3 0 (date)\n0 (days)\n\n", "year of the land-use parameters: 0; expected"},
        {"29 2 2000.5 (date)\n0 (days)\n\n", "storage.ftz, line 4\n"},
        {"29 2 2000 1 (date)\n0 (days)\n\n", "storage.ftz, line 4\n"},
        {"29 2\n", "error reading the date of the land-use parameters in file "},
        {"29 2 2000 (date)\n8 (days)\n\n", "line 5, [landuse_parameters], days in the moving average of the temperature: 8; expected"},
        {"29 2 2000 (date)\n-1 (days)\n\n", "line 5, [landuse_parameters], days in the moving average of the temperature: -1; expected"},
        {"29 2 2000 (date)\n2.5 (days)\n\n", "storage.ftz, line 5\n"},
        {"29 2 2000 (date)\n", "error reading the date of the land-use parameters in file "},
        {"29 2 2000 (date)\n1 (days)\n1 (a line more)\n\n", "the section [landuse_parameters] does not end in line 6 after the values of the current set-up (more values follow)"},
    };
    // The cases fail at different stages. Text that is no whole number, such as 2000.5, is
    // reported by file and line; a number out of range is quoted with the range expected; a date
    // such as 31.4.2000 passes as numbers and fails because April has 30 days. A third line of
    // values is refused too, so the section must end after the days.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dir.Write("storage.ftz", std::string("[unsatzon_model]\n\n[landuse_parameters]\n") + c.text);
        // Drops the message of the previous case, which could otherwise satisfy the searches
        // below.
        out.str("");
        EXPECT_THROWS_CODE(fq::ReadLanduseDate(file, out), 71);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
        // Whatever the cause, the message must name the file and a line in it.
        EXPECT_NE(out.str().find(file), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("line "), std::string::npos) << out.str();
    }
}

}  // namespace
