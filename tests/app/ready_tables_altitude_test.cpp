// The ready land-use table of examples/tables in a basin from 100 to
// 2300 m: the altitude shift of its sample days keeps every day within the
// year, so that a basin below 400 m runs too (it ended with 152 when the
// year's first and last sample days moved with the altitude).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/balance_script.h"
#include "support/example_copy.h"

namespace {

TEST(ReadyTables, TheLandUseTableRunsFromLowlandsToMountains) {
    const fqtest::ExampleCopy minimal("minimal", "minimal.cntrl");
    std::string control = minimal.dir.Read("minimal.cntrl");
    const auto from = control.find("[landuse_table]"), to = control.find("[soil_table]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    control.replace(from, to - from,
                    fqtest::ReadFile(std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "tables" /
                                     "landuse_table_common.txt"));
    minimal.dir.Write("minimal.cntrl", control);
    ASSERT_TRUE(minimal.Replace("dem.asc", "400 405 410", "100 405 2300"));
    ASSERT_TRUE(minimal.Replace("landuse.asc", "-9999 3 3\n3 3 3\n3 3 3", "-9999 1 2\n3 4 5\n6 7 1"));
    const fqtest::ProgramResult r = minimal.Run();
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    EXPECT_EQ(r.output.find("altitude correction resulted"), std::string::npos);
}

}  // namespace
