// The date of the land-use parameters in the storage content file: appended
// behind the other sections, read back, and refused with file and line
// when it does not read.
#include <gtest/gtest.h>

#include <sstream>

#include "control/landuse_restart.h"
#include "support/run_program.h"

namespace {

TEST(LanduseRestart, TheDateComesBackFromBehindTheOtherSections) {
    fqtest::ScratchDir dir;
    const std::string file = (dir.path() / "storage.ftz").string();
    dir.Write("storage.ftz", "[routing_model]\n2 (routing subbasin)\n\n[unsatzon_model]\n1 (number of subasins)\n");
    ASSERT_TRUE(fq::AppendLanduseDate(file, {31, 12, 1999, 7}));
    std::ostringstream out;
    const std::optional<fq::landuse_date> d = fq::ReadLanduseDate(file, out);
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
    dir.Write("storage.ftz", "[unsatzon_model]\n1 (number of subasins)\n");
    EXPECT_FALSE(fq::ReadLanduseDate(file, out));
    EXPECT_FALSE(fq::ReadLanduseDate((dir.path() / "none.ftz").string(), out));
    for (const char* bad : {"[landuse_parameters]\n31 13 1999 (date)\n0 (days)\n", "[landuse_parameters]\n31 12\n",
                            "[landuse_parameters]\n1 4 2000 (date)\n8 (days)\n",
                            "[landuse_parameters]\n1 4 2000 (date)\n"}) {
        SCOPED_TRACE(bad);
        dir.Write("storage.ftz", std::string("[unsatzon_model]\n") + bad);
        out.str("");
        int code = 0;
        try {
            fq::ReadLanduseDate(file, out);
        } catch (int e) {
            code = e;
        }
        EXPECT_EQ(code, 71);
        EXPECT_NE(out.str().find("in file " + file + ", line "), std::string::npos) << out.str();
    }
}

}  // namespace
