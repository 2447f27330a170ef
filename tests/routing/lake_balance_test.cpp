// A lake of the routing on the soil model's ponds: its balance row per step
// and the ponds it leaves at its level.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "routing_fixture.h"

namespace {

// Lake 1 on four cells of 1 km2 in subbasin 1: DEM 100, 100, 101, 102 under
// a common top of 103 m, the water at 101.5 m (3.5e6 m3).
struct lake_balance : fqtest::routing_fixture {
    // Index k names the same cell in all three arrays. The heights rise with k, so the last cell,
    // row 3 and column 2, is the first to fall dry.
    const int rows_[4] = {2, 2, 3, 3}, cols_[4] = {1, 2, 1, 2};
    const float dem_[4] = {100, 100, 101, 102};
    // The grid belongs to the model, so the ponds can still be read after the routing is
    // destroyed.
    float** pond = nullptr;
    std::vector<float> water = {0.0f, 0.1f, 0.1f, 0.1f};
    // This points into the vector above, which therefore has to be declared first and must not be
    // resized.
    float* input[1] = {water.data()};

    // The code goes into the routing text, while the cells below carry 1 whatever it is; any other
    // code thus describes a lake without cells. The run file, the grids and the dates have to be
    // in place before the routing is constructed, as it sets itself up from them.
    abflussmodellklasse& BuildLake(const std::string& rules, int code = 1) {
        const std::string text = fqtest::RoutingSection("TG 1 (AE = 40, AE2 = 1.0)\n SP " + std::to_string(code) +
                                                        " (file = " +
                                                        (dir / "lake.txt").string() + ", V0 = 0, C0 = 0)\n") +
                                 "[lake_model]\n1 flow control\na\nb\nc\n1 readgrids\n" + rules;
        dir.Write("run.$$$", text);
        model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
        float** sub = model->AddGrid("zonegrid_soilmodel", 1.0f);
        // Column 3 becomes subbasin 2, which leaves the lake's cells in columns 1 and 2 to
        // subbasin 1.
        for (int r = 1; r <= 3; ++r) sub[r][3] = 2.0f;
        float** codes = model->AddGrid("lake_codes", -9999.0f);
        float** maxpond = model->AddGrid("max_ponding_storage", 0.0f);
        float** dem = model->AddGrid("[elevation_model]", 110.0f);
        pond = model->AddGrid("ponding_storage", 0.0f);
        model->AddGrid("real_transpiration1", 0.2f);
        model->AddGrid("precipitation", 1.0f);
        for (int k = 0; k < 4; ++k) {
            codes[rows_[k]][cols_[k]] = 1.0f;
            dem[rows_[k]][cols_[k]] = dem_[k];
            maxpond[rows_[k]][cols_[k]] = (103.0f - dem_[k]) * 1000.0f;
            // The depths are 1500, 1500, 500 and 0 mm. The cell at 102 m lies above the water and
            // would get -500 without the lower bound. On 1 km2 each, 3.5 m in sum give the 3.5e6
            // m3.
            pond[rows_[k]][cols_[k]] = std::max(0.0f, (101.5f - dem_[k]) * 1000.0f);
        }
        model->ctx.zone_code_index = code_index;
        model->ctx.zone_table = subbasins;
        model->ctx.number_of_zones = zones;
        model->ctx.largest_zone_code = zones;
        model->ctx.end_hour = 1;
        model->ctx.end_day = 1;
        model->ctx.end_month = 1;
        model->ctx.end_year = 2000;
        const std::filesystem::path here = std::filesystem::current_path();
        // Relative file names met during construction resolve in the test's own directory; the
        // former one is restored before the test goes on.
        std::filesystem::current_path(dir.path());
        routing = std::make_unique<abflussmodellklasse>(status, os, &registry, 100, "routing_model", model->ctx, 0,
                                                        nullptr);
        std::filesystem::current_path(here);
        return *routing;
    }
    // The soil model's part between two steps: rain less evaporation on
    // every wet cell.
    void RainOnWetCells(float mm) {
        for (int k = 0; k < 4; ++k)
            if (pond[rows_[k]][cols_[k]] > 0.0f) pond[rows_[k]][cols_[k]] += mm;
    }
    // The balance file's rows by column name.
    std::vector<std::map<std::string, double>> Rows() {
        std::ifstream f(dir / "lake.txt");
        std::string head, line;
        std::getline(f, head);
        // Two more lines stand between the column names and the first step's row and are skipped.
        std::getline(f, line);
        std::getline(f, line);
        std::vector<std::string> names;
        std::istringstream h(head);
        for (std::string n; h >> n;) names.push_back(n);
        std::vector<std::map<std::string, double>> rows;
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::map<std::string, double> row;
            // Values are matched to names by position, so each name, its unit included, has to be
            // free of blanks.
            for (const std::string& n : names) in >> row[n];
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(lake_balance, ErrStaysAtRoundingWhenThePondsGainPrecMinusEtr) {
    abflussmodellklasse& r = BuildLake("[abstraction_rule_reservoir_1]\n2\n0 0\n1e7 10\n");
    ASSERT_EQ(status, 0) << os.str();
    r.SetInputDischarges(input);
    r.InitRouting();
    EXPECT_EQ(os.str().find("routing the initialization discharges"), std::string::npos);
    for (int hour = 1; hour <= 5; ++hour) {
        // 0.8 mm is the 1.0 mm of the precipitation grid less the 0.2 mm of the transpiration
        // grid. Any other amount would leave the ponds at odds with the balance and show up in
        // Err.
        RainOnWetCells(0.8f);
        r.Step(hour, 1, 1, 2000);
    }
    // The balance file is read after the routing that writes it has been released and destroyed.
    r.Release();
    routing.reset();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    double v = 3.5e6;
    for (const auto& row : rows) {
        // Three wet cells of 1 km2 take 1 mm each, 3000 m3. Evaporation removes 600 m3 of it, so
        // dV is 2400 m3 in each step.
        EXPECT_NEAR(row.at("PREC[m3]"), 3 * 1e6 * 1.0 / 1000, 1e-6);
        EXPECT_NEAR(row.at("ETR[m3]"), 3 * 1e6 * 0.2 / 1000, 1e-6);
        EXPECT_NEAR(row.at("dV[m3]"), row.at("PREC[m3]") - row.at("ETR[m3]"), 1e-6);
        // Of 3.5e6 m3 in float ponds.
        EXPECT_NEAR(row.at("Err[m3]"), 0.0, 1.0);
        EXPECT_DOUBLE_EQ(row.at("A[m2]"), 3e6);
        // The stored volume follows its inflows, outflows and surface (to
        // the file's six digits).
        v += row.at("Qin[m3]") - row.at("Qout[m3]") + row.at("dV[m3]");
        EXPECT_NEAR(row.at("V[m3]"), v, 20.0);
        // The level follows from the volume by a constant 3 km2 of surface, which holds while the
        // water stands between 101 and 102 m. A gain of 3000 m3 lifts it by 1 mm.
        EXPECT_NEAR(row.at("W[m]"), 101.5 + (v - 3.5e6) / 3e6, 1e-3);
    }
    // The ponds stand at the lake's level.
    const double level = 101.5 + (rows.back().at("V[m3]") - 3.5e6) / 3e6;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pond[rows_[k]][cols_[k]], (level - dem_[k]) * 1000.0, 0.05) << k;
    // The fourth cell's ground at 102 m stays above the level, so it must hold exactly nothing.
    EXPECT_EQ(pond[3][2], 0.0f);
}

// The routing text asks for lake 2 while the grid knows lake 1, so set-up has to end with a status
// and a message instead of a lake without area.
TEST_F(lake_balance, LakeCodeWithoutCellIsRefused) {
    BuildLake("[abstraction_rule_reservoir_2]\n2\n0 0\n1e7 10\n", 2);
    EXPECT_EQ(status, 35);
    EXPECT_NE(os.str().find("no cell of \"lake_codes\" within the model domain carries its code"), std::string::npos)
        << os.str();
}

}  // namespace
