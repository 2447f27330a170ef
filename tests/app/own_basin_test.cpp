// The walk-through of docs/own-basin.md, end to end: the recipe of
// examples/own_basin makes the valley's grids and station files from its
// elevation model with numpy and GDAL's tools, and darudizi runs it with
// the soil model, snow, interception, evapotranspiration and the routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/balance_script.h"
#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

const std::filesystem::path kExample = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "own_basin";
const std::string kRecipe = "/usr/bin/python3 make_basin.py";
const std::filesystem::path kTables = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "tables";
const std::string kRun = "darudizi own_basin.cntrl";

struct Table {
    std::vector<std::string> header;  // the three header lines
    std::vector<std::vector<double>> rows;  // date columns included
};

// A statistics file up to its goodness-of-fit blocks.
Table ReadStatistics(const std::string& text) {
    Table t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (t.header.size() < 3) {
            t.header.push_back(line);
            continue;
        }
        if (line.starts_with("--")) break;
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        t.rows.push_back(row);
    }
    return t;
}

// The cell values of an ASCII grid, row by row.
std::vector<double> GridValues(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < 6; ++i) std::getline(in, line);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

double Area(const std::string& recipe_output, const std::string& which) {
    std::smatch m;
    const std::regex re(which + R"re([^:]*: ([0-9.]+) km2)re");
    return std::regex_search(recipe_output, m, re) ? std::stod(m[1]) : -1.0;
}

// Empty when the recipe can run, else why not.
std::string MissingTools() {
    if (fqtest::RunCommand("/usr/bin/python3 -c 'import numpy'").status != 0)
        return "python3-numpy is not installed (apt-get install python3-numpy): the recipe needs it";
    if (fqtest::RunCommand("command -v gdal_translate && command -v gdaldem").status != 0)
        return "gdal-bin is not installed (apt-get install gdal-bin): the recipe needs gdal_translate and gdaldem";
    return "";
}

TEST(OwnBasin, TheRecipeBuildsAValleyThatRunsToItsOutlet) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;

    // The walk-through's commands are these.
    std::ifstream doc_in(std::filesystem::path(FQ_SOURCE_DIR) / "docs" / "own-basin.md");
    std::stringstream doc;
    doc << doc_in.rdbuf();
    ASSERT_NE(doc.str().find(kRecipe), std::string::npos) << "docs/own-basin.md lost the recipe's command";
    ASSERT_NE(doc.str().find(kRun), std::string::npos) << "docs/own-basin.md lost the run command";

    fqtest::ScratchDir dir;
    for (const char* f : {"make_basin.py", "own_basin.cntrl"})
        std::filesystem::copy_file(kExample / f, dir / f);
    const fqtest::ProgramResult recipe = fqtest::RunCommand("cd '" + dir.path().string() + "' && " + kRecipe);
    ASSERT_EQ(recipe.status, 0) << recipe.output;
    // The walk-through shows what the recipe prints.
    std::istringstream printed(recipe.output);
    for (std::string line; std::getline(printed, line);)
        EXPECT_NE(doc.str().find(line), std::string::npos) << "docs/own-basin.md does not show: " << line;
    for (const char* f : {"dem.asc", "slope.asc", "zones.asc", "subbasins.asc", "flow_times.asc", "landuse.asc",
                          "soil_types.asc", "albedo.asc", "temperature.txt", "precipitation.txt", "wind_speed.txt",
                          "humidity.txt", "sunshine.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;

    // The areas the recipe reports are those of the routing descriptions.
    const std::string control = dir.Read("own_basin.cntrl");
    const double upper = Area(recipe.output, "subbasin 2"), basin = Area(recipe.output, "km2, basin");
    ASSERT_GT(upper, 0.0) << recipe.output;
    ASSERT_GT(basin, upper) << recipe.output;
    char expected[64];
    std::snprintf(expected, sizeof expected, "TG 2 (AE = %.2f,", upper);
    EXPECT_NE(control.find(expected), std::string::npos) << expected;
    std::snprintf(expected, sizeof expected, "TG 1 (AE = %.2f,", basin);
    EXPECT_NE(control.find(expected), std::string::npos) << expected;

    const fqtest::ProgramResult run = fqtest::RunDarudizi(dir.path(), "own_basin.cntrl");
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_EQ(run.output.find("area in contr.file"), std::string::npos) << "AE differs from the zone grid's area";

    // A line per hour of the four days; subbasin 1 is the outlet, whose
    // catchment is the whole basin (1.0 in the third header line).
    const Table q = ReadStatistics(dir.Read("discharge.stat"));
    ASSERT_EQ(q.header.size(), 3u);
    EXPECT_EQ(q.header[0], "YY\tMM\tDD\tHH\t\"1\"\t\"2\"");
    EXPECT_NE(q.header[2].find("\t1.0000000\t"), std::string::npos) << q.header[2];
    ASSERT_EQ(q.rows.size(), 96u);
    const Table p = ReadStatistics(dir.Read("precipitation.stat"));
    ASSERT_EQ(p.rows.size(), 4u);  // daily sums in mm

    // Plausible: positive and finite; the rain of the third day raises the
    // outlet's discharge above that of the dry second day; and the water
    // leaving the outlet is less than the rain and snow that fell.
    double day2 = 0.0, day4 = 0.0, volume = 0.0;
    for (const std::vector<double>& r : q.rows) {
        ASSERT_EQ(r.size(), 6u);
        ASSERT_TRUE(std::isfinite(r[4]) && r[4] > 0.0) << r[2] << "." << r[1] << " " << r[3] << " h";
        if (r[2] == 2) day2 += r[4] / 24.0;
        if (r[2] == 4) day4 += r[4] / 24.0;
        volume += r[4] * 3600.0;
    }
    double rain_mm = 0.0;
    for (const std::vector<double>& r : p.rows) rain_mm += r.back();
    const double rain_volume = rain_mm / 1000.0 * basin * 1e6;
    EXPECT_GT(day4, 2.0 * day2);
    // The figures of the walk-through: the outlet's flow of the dry second
    // day and of the fourth, the rain of the third day (27.8 mm) and the
    // snow storage of the first (9 mm), and the upper valley's share (31 %).
    double day2_min = 1e30, day2_max = 0.0;
    for (const std::vector<double>& r : q.rows)
        if (r[2] == 2) day2_min = std::min(day2_min, r[4]), day2_max = std::max(day2_max, r[4]);
    EXPECT_NEAR(day2_min, 0.1, 0.05);
    EXPECT_NEAR(day2_max, 0.3, 0.05);
    EXPECT_NEAR(day4, 1.0, 0.1);
    EXPECT_NEAR(p.rows[2].back(), 27.8, 0.05);
    EXPECT_NEAR(upper / basin, 0.31, 0.005);
    EXPECT_LT(volume, 0.5 * rain_volume);
    EXPECT_GT(volume, 0.01 * rain_volume);

    // Snow fell on the first day above the valley floor and melted.
    const Table snow = ReadStatistics(dir.Read("snowstorage.stat"));
    ASSERT_EQ(snow.rows.size(), 4u);
    EXPECT_NEAR(snow.rows[0].back(), 9.0, 0.5);
    EXPECT_LT(snow.rows[3].back(), snow.rows[0].back());
    // Evapotranspiration and interception took their share.
    const Table etp = ReadStatistics(dir.Read("etp.stat"));
    ASSERT_EQ(etp.rows.size(), 4u);
    EXPECT_GT(etp.rows[1].back(), 0.0);
    const Table ei = ReadStatistics(dir.Read("ei.stat"));
    ASSERT_EQ(ei.rows.size(), 4u);
    double interception = 0.0;
    for (const std::vector<double>& r : ei.rows) interception += r.back();
    EXPECT_GT(interception, 0.0);
}

// An elevation model of one's own: the valley's, clipped to the basin (its
// cells outside hold the nodata of the file) and given as a GeoTIFF, gives
// the same subbasins and travel times as the synthetic valley.
TEST(OwnBasin, TheRecipeTakesAnElevationModelOfOnesOwn) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    fqtest::ScratchDir synthetic, own;
    std::filesystem::copy_file(kExample / "make_basin.py", synthetic / "make_basin.py");
    const fqtest::ProgramResult first = fqtest::RunCommand("cd '" + synthetic.path().string() + "' && " + kRecipe);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string clip =
        "import numpy as np\n"
        "def grid(p):\n"
        "    f = open(p); h = [f.readline() for _ in range(6)]; return h, np.loadtxt(f)\n"
        "h, z = grid('dem.asc')\n"
        "_, zones = grid('zones.asc')\n"
        "z[zones == -9999] = -32768\n"
        "with open('clipped.asc', 'w') as f:\n"
        "    f.write(''.join(h[:5]) + 'NODATA_value -32768\\n')\n"
        "    np.savetxt(f, z, fmt='%.2f')\n";
    synthetic.Write("clip.py", clip);
    const fqtest::ProgramResult tif = fqtest::RunCommand(
        "cd '" + synthetic.path().string() + "' && /usr/bin/python3 clip.py && gdal_translate -q -of GTiff -a_nodata -32768 clipped.asc '" +
        (own / "basin_dem.tif").string() + "'");
    ASSERT_EQ(tif.status, 0) << tif.output;
    const fqtest::ProgramResult second = fqtest::RunCommand(
        "/usr/bin/python3 '" + (kExample / "make_basin.py").string() + "' '" + own.path().string() + "' --dem basin_dem.tif");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output, first.output);
    for (const char* f : {"zones.asc", "subbasins.asc", "flow_times.asc", "soil_types.asc"})
        EXPECT_TRUE(own.Read(f) == synthetic.Read(f)) << f << " differs";
    // The slope of the cells at the basin's edge now comes from fewer
    // neighbours, but every cell of the basin has one.
    const std::vector<double> zones = GridValues(own.Read("zones.asc"));
    const std::vector<double> slope = GridValues(own.Read("slope.asc"));
    ASSERT_EQ(zones.size(), 60u * 80u);
    ASSERT_EQ(slope.size(), zones.size());
    int without = 0;
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (zones[i] != -9999.0 && !(slope[i] >= 0.0 && slope[i] < 90.0)) ++without;
    EXPECT_EQ(without, 0);
}

// A gauge grid of one's own: the outlet's gauge 1 on the valley's last
// cell, gauge 2 a cell beside the channel, which the recipe moves onto it.
// The subbasins follow the gauges, the recipe writes their routing into the
// control file, the run ends with 0 and the balance script closes it, also
// for a run from the first one's restart set.
TEST(OwnBasin, TheRecipeTakesTheGaugesOfAGaugeGrid) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    fqtest::ScratchDir dir;
    for (const char* f : {"make_basin.py", "own_basin.cntrl"})
        std::filesystem::copy_file(kExample / f, dir / f);
    std::string gauges = "ncols 80\nnrows 60\nxllcorner 3500000\nyllcorner 5200000\ncellsize 100\nNODATA_value -9999\n";
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 80; ++c)
            gauges += std::string(r == 60 && c == 38 ? "1" : r == 27 && c == 43 ? "2" : "0") + (c == 80 ? "\n" : " ");
    dir.Write("gauges.asc", gauges);
    const fqtest::ProgramResult recipe =
        fqtest::RunCommand("cd '" + dir.path().string() + "' && " + kRecipe + " --gauges gauges.asc");
    ASSERT_EQ(recipe.status, 0) << recipe.output;
    EXPECT_NE(recipe.output.find("gauge 2 at row 29, column 43, x 3504250.0, y 5203150.0 (moved from row 27, column 43)"),
              std::string::npos)
        << recipe.output;

    // Each cell takes the first gauge on its flow path: the gauge cells
    // themselves, and the cells of the old valley that drain elsewhere lie
    // outside the basin now.
    const std::vector<double> zones = GridValues(dir.Read("zones.asc"));
    ASSERT_EQ(zones.size(), 4800u);
    EXPECT_EQ(zones[(60 - 1) * 80 + 38 - 1], 1.0);
    EXPECT_EQ(zones[(29 - 1) * 80 + 43 - 1], 2.0);
    const double km2 = 0.01;
    double upper = 0.0, basin = 0.0;
    for (double z : zones) {
        ASSERT_TRUE(z == -9999.0 || z == 1.0 || z == 2.0) << z;
        if (z != -9999.0) basin += km2;
        if (z == 2.0) upper += km2;
    }
    EXPECT_LT(basin, 35.36);  // the basin of the lowest edge cell
    // The printed areas are the control file's: the upper subbasin's TG,
    // the outlet's with the whole basin, and the channel from gauge 2.
    const std::string control = dir.Read("own_basin.cntrl");
    char expected[96];
    std::snprintf(expected, sizeof expected, "subbasin 2: %.2f km2 of its own, %.2f km2 at its gauge", upper, upper);
    EXPECT_NE(recipe.output.find(expected), std::string::npos) << recipe.output;
    std::snprintf(expected, sizeof expected, "TG 2 (AE = %.2f, AE2 = 1.0) gauge 2, to gauge 1\nTG 1 (AE = %.2f,", upper,
                  basin);
    EXPECT_NE(control.find(expected), std::string::npos) << expected;
    std::snprintf(expected, sizeof expected, "L = 3390, AE = %.2f)\nend of the routing descriptions", upper);
    EXPECT_NE(control.find(expected), std::string::npos) << expected;
    EXPECT_NE(control.find("[output_list]\n2 number of zones in the statistics\n1 subbasin of gauge 1\n2 subbasin"),
              std::string::npos);
    EXPECT_NE(control.find("\n1 2 subbasin codes, one column each\n3 3 kelsqd"), std::string::npos);

    const fqtest::ProgramResult run = fqtest::RunDarudizi(dir.path(), "own_basin.cntrl");
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_EQ(run.output.find("area in contr.file"), std::string::npos) << "AE differs from the zone grid's area";
    const fqtest::BalanceResult first = fqtest::RunBalance(dir, "own_basin.cntrl");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_LT(std::abs(first.residual), 0.01) << first.output;
    // The soil model's travel-time zones and linear storages hold water at
    // the end: the balance takes them from storage.ftz.
    EXPECT_LT(first.term("change of runoff concentration"), -1.0) << first.output;

    // The same four days again from the end state.
    dir.Write("again.cntrl", fqtest::Restarting(control));
    ASSERT_EQ(fqtest::RunCommand("cd '" + dir.path().string() + "' && /usr/bin/python3 '" + fqtest::BalanceScript() +
                                 "' state own_basin.cntrl > start.json")
                  .status,
              0);
    ASSERT_EQ(fqtest::RunDarudizi(dir.path(), "again.cntrl").status, 0);
    const fqtest::BalanceResult second = fqtest::RunBalance(dir, "again.cntrl", "start.json");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_LT(std::abs(second.residual), 0.01) << second.output;
    EXPECT_LT(second.term("change of runoff concentration"), -1.0) << second.output;
}

// Gauges that do not share an outlet, a gauge number twice, codes the
// classes table lacks: the recipe names the fault and ends with 1.
TEST(OwnBasin, TheRecipeRefusesGaugesAndClassesItCannotUse) {
    if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    struct refusal {
        const char* args;
        const char* classes;
        const char* message;
    };
    const refusal cases[] = {
        // Two cells at the valley's edge that drain out of it apart.
        {"--gauge 3500050,5202950 --gauge 3507950,5202950", "",
         "make_basin.py: the gauges 1 2 drain to different outlets"},
        {"--gauge 3503750,5200050,1 --gauge 3504250,5203150,1", "", "--gauge 3504250,5203150,1: gauge number 1 is taken"},
        {"--gauge 3503750,5200050 --landcover cover.asc --classes classes.txt", "landcover 1 3\n",
         "classes.txt: no 'landcover' line for the codes 2 of cover.asc"},
        {"--gauge 3503750,5200050 --soils cover.asc --classes classes.txt", "soil 1\n",
         "classes.txt, line 1: give 'landcover your_code table_code' or 'soil your_code table_code'"},
    };
    fqtest::ScratchDir dir;
    for (const char* f : {"make_basin.py", "own_basin.cntrl"})
        std::filesystem::copy_file(kExample / f, dir / f);
    // The zone grid of the valley stands for a land-cover grid of codes 1 and 2.
    ASSERT_EQ(fqtest::RunCommand("cd '" + dir.path().string() + "' && " + kRecipe).status, 0);
    std::filesystem::copy_file(dir / "zones.asc", dir / "cover.asc");
    for (const refusal& c : cases) {
        dir.Write("classes.txt", c.classes);
        const fqtest::ProgramResult r = fqtest::RunCommand("cd '" + dir.path().string() + "' && " + kRecipe + " " +
                                                           c.args + " --tables '" + kTables.string() + "'");
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("Traceback"), std::string::npos) << r.output;
    }
}

}  // namespace
