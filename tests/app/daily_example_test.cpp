// The daily example of examples/daily end to end: make_daily.py generates
// the basin, its gauges and weather and runs the own-basin recipe; the
// program runs its two years in daily steps; examples/tools/balance.py
// closes the basin's water balance from the outputs, also for a run that
// goes on from the restart set of an earlier one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/balance_script.h"
#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

const std::filesystem::path kDaily = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "daily";

// Empty when the generator can run, else why not.
std::string MissingTools() {
    if (fqtest::RunCommand("/usr/bin/python3 -c 'import numpy'").status != 0)
        return "python3-numpy is not installed (apt-get install python3-numpy)";
    if (fqtest::RunCommand("command -v gdal_translate && command -v gdaldem").status != 0)
        return "gdal-bin is not installed (apt-get install gdal-bin)";
    return "";
}

// Rows of a statistics file up to its goodness-of-fit blocks.
std::vector<std::vector<double>> Rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        if (v.empty()) break;
        rows.push_back(v);
    }
    return rows;
}

// The value of a goodness-of-fit row ("lin. R-square\t-1\t...") for the
// column of the first observed subbasin.
double FitRow(const std::string& text, const std::string& row) {
    std::smatch m;
    const std::regex re(row + R"(\t([-0-9.]+))");
    return std::regex_search(text, m, re) ? std::stod(m[1]) : -99.0;
}

void Generate(const fqtest::ScratchDir& dir) {
    const fqtest::ProgramResult made =
        fqtest::RunCommand("/usr/bin/python3 '" + (kDaily / "make_daily.py").string() + "' '" + dir.path().string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
}

TEST(DailyExample, RunsTwoYearsToItsGaugesAndItsBalanceCloses) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    fqtest::ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(Generate(dir));
    // The recipe wrote the shipped control file's subbasins, routing and
    // tables: the example's control file is what the generator makes.
    EXPECT_TRUE(dir.Read("daily.cntrl") == fqtest::ReadFile(kDaily / "daily.cntrl"))
        << "examples/daily/daily.cntrl differs from what make_daily.py writes into it";

    // Four threads: the two years are the longest run of the suite.
    const fqtest::ProgramResult run =
        fqtest::RunCommand("cd '" + dir.path().string() + "' && OMP_NUM_THREADS=4 '" DARUDIZI_PATH "' daily.cntrl");
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    // A progress line a month although no day's stamp is a multiple of 720 h.
    EXPECT_GE(fqtest::CountMatches(run.output, R"(unsatzon_model [0-9]+\.[0-9]+\.199[01] 24\. h)"), 24)
        << "no monthly progress lines";

    // A line per day, at the hour that ends it; the outlet is gauge 1.
    const std::string discharge = dir.Read("discharge.stat");
    const auto q = Rows(discharge);
    ASSERT_EQ(q.size(), 730u);
    EXPECT_EQ(q[0][3], 24.0);
    EXPECT_NE(discharge.find("YY\tMM\tDD\tHH\t\"1\"\t\"2\"\t\"3\""), std::string::npos);
    // The guide's Q0 and kelsqlat settle the table 1 to 3 m deep in the
    // second year; summers are dry and winters snowy.
    const auto gw = Rows(dir.Read("gwstand.stat"));
    ASSERT_EQ(gw.size(), 730u);
    for (std::size_t d = 365; d < gw.size(); ++d) {
        ASSERT_LT(gw[d].back(), -1.0) << "day " << d + 1;
        ASSERT_GT(gw[d].back(), -3.0) << "day " << d + 1;
    }
    const auto snow = Rows(dir.Read("snowstorage.stat"));
    ASSERT_EQ(snow.size(), 730u);
    EXPECT_GT(snow[45].back(), 50.0) << "mid-February";
    EXPECT_LT(snow[200].back(), 1.0) << "July";
    // The generated "observed" series of a simpler model: the same-day fit
    // (shift -1) at the outlet of the evaluated second year.
    EXPECT_NEAR(FitRow(discharge, "lin. R-square\t-1"), 0.59, 0.02);
    EXPECT_NEAR(FitRow(discharge, "LIN. R-SQUARE\t0"), 0.59, 0.02);

    const fqtest::BalanceResult b = fqtest::RunBalance(dir, "daily.cntrl");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_LT(std::abs(b.residual), 0.01) << b.output;
    EXPECT_GT(b.term("precipitation"), 1500.0) << b.output;
}

// Three months from start values, then three more from their restart set:
// each run's balance closes, the second's start being the first's end.
TEST(DailyExample, TheBalanceClosesAcrossARestart) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    fqtest::ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(Generate(dir));
    std::string control = dir.Read("daily.cntrl");
    ASSERT_TRUE(fqtest::ReplaceOnce(control, "31 end day\n12 end month\n1991", "31 end day\n3 end month\n1990"));
    // The first year warms the fit up: none in three months.
    ASSERT_TRUE(fqtest::ReplaceOnce(control, "365 steps before", "0 steps before"));
    dir.Write("first.cntrl", control);
    ASSERT_TRUE(fqtest::ReplaceOnce(control, "1 start day\n1 start month", "1 start day\n4 start month"));
    ASSERT_TRUE(fqtest::ReplaceOnce(control, "31 end day\n3 end month", "30 end day\n6 end month"));
    dir.Write("second.cntrl", fqtest::Restarting(control));

    ASSERT_EQ(fqtest::RunDarudizi(dir.path(), "first.cntrl").status, 0);
    const fqtest::BalanceResult first = fqtest::RunBalance(dir, "first.cntrl");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_LT(std::abs(first.residual), 0.01) << first.output;
    ASSERT_EQ(fqtest::RunCommand("cd '" + dir.path().string() + "' && /usr/bin/python3 '" + fqtest::BalanceScript() +
                                 "' state first.cntrl > start.json")
                  .status,
              0);
    const fqtest::ProgramResult run = fqtest::RunDarudizi(dir.path(), "second.cntrl");
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    const fqtest::BalanceResult second = fqtest::RunBalance(dir, "second.cntrl", "start.json");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_LT(std::abs(second.residual), 0.01) << second.output;
    // The spring's melt came from the snow the restart carried.
    EXPECT_GT(second.term("change of snow"), 10.0) << second.output;
}

}  // namespace
