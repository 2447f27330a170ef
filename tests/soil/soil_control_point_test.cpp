// The control cell's six files, the flush and the end of run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "control/landuse_class.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;

// Start has to come before Run, because Run works through soil, which stays empty until Start has
// built it.
struct SoilControlPoint : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    SoilControlPoint() {
        model->ctx.landuse_table = landuse.data();
        UseSoil(10, 0.25);
        // Set after UseSoil, which assigns both table entries anew and would drop this value.
        soils[1].maxratio = 1000.0;
    }
    int Start(const std::string& cell) {
        soil_section_text s;
        s.control_cell = cell;
        s.write_grids = false;  // thousands of steps
        return BuildAndSetUp(s);
    }
    // The count starts at 1 in each call, so Run(1) after Run(3448) repeats the first hour while
    // the rings go on filling. Step 24 brings rain and passes 0 and 2 to Step, step 25 passes 1
    // and 2.
    void Run(int steps) {
        for (int k = 1; k <= steps; ++k) {
            model->table[soil->FindGridIndex("precipitation")].grid[2][2] = k % 24 == 0 ? 5.0f : 0.0f;
            soil->Step(k % 24, 1 + k / 24, 1, 2000);
        }
    }
    // Lines of a file and the tab-separated fields of its last line.
    std::pair<long, long> Shape(const std::string& name) {
        std::istringstream in(dir.Read(name));
        std::string line, last;
        long lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            last = line;
        }
        // Counts the separators and adds one, so 13 tabs make 14 fields; a tab at the line's end
        // would count as one more.
        return {lines, static_cast<long>(std::count(last.begin(), last.end(), '\t')) + 1};
    }
};

// Records stay in a ring in memory and reach their file as one block when the ring is full. The
// step counts sit on both sides of that point: after 3448 steps the longer rings lack one record,
// while the ring of cp3.txt has already been written once.
TEST_F(SoilControlPoint, FilesGetTheirLinesInBlocksOfTheirRings) {
    ASSERT_EQ(Start("2 2"), 0) << os.str();
    EXPECT_EQ(soil->control_rings[fq::kQBottomFile].capacity, 3449);  // 262143 / (11·4 + 32)
    // The same sum with 17 floats for the 16 columns: 262143 / (17·4 + 32) = 2621.43, cut to 2621.
    EXPECT_EQ(soil->control_rings[fq::kOtherdataFile].capacity, 2621);
    EXPECT_EQ(dir.Read("cp2.txt"), "YY\tMM\tDD\tHH\thhyd[2][2][1]\t[2]\t[3]\t[4]\t[5]\t[6]\t[7]\t[8]\t[9]\t[10]\t\n");
    EXPECT_EQ(dir.Read("cp4.txt").rfind("YY\tMM\tDD\tHH\tetr[2][2](etr[0] is evaporation from first layer)[0]\t[1]\t", 0),
              0u);
    EXPECT_EQ(dir.Read("cp3.txt"), "YY\tMM\tDD\tHH\totherdata[2][2]QD\tQI\tDELTAGW/QB\tQINF\tGWIN\tGWEX\tGWN\tUPRISE\t"
                                   "PERCOL\tMACR\tQDRAIN\tACT_POND\tINFEX\tGWST\tGWLEVEL\tROOT\n");

    Run(3448);
    for (const char* f : {"cp0.txt", "cp1.txt", "cp2.txt", "cp4.txt", "cp5.txt"}) EXPECT_EQ(Shape(f).first, 1) << f;
    // 827 records still wait in the ring, 3448 - 2621.
    EXPECT_EQ(Shape("cp3.txt"), (std::pair<long, long>{1 + 2621, 4 + 16}));
    Run(1);
    // q_bottom, theta, hhyd, etr (from index 0), otherdata, interflow
    const std::pair<const char*, long> fields[] = {{"cp0.txt", 14}, {"cp1.txt", 14}, {"cp2.txt", 14},
                                                   {"cp4.txt", 15}, {"cp5.txt", 14}};
    for (const auto& [f, n] : fields) EXPECT_EQ(Shape(f), (std::pair<long, long>{1 + 3449, n})) << f;
    EXPECT_EQ(Shape("cp3.txt").first, 1 + 2621);

    os.str("");
    soil->FlushStatistics();
    // Since its block of 2621 records the ring has taken 3449 - 2621 = 828 more. The message
    // counts 72 bytes for each, 59616 in sum.
    EXPECT_NE(os.str().find("write cp3.txt\n(" + std::to_string(828 * 72) + " of 262143 buffer-bytes)\n"),
              std::string::npos)
        << os.str();
    EXPECT_EQ(Shape("cp3.txt").first, 1 + 3449);
    EXPECT_EQ(Shape("cp0.txt").first, 1 + 3449);  // nothing new there
}

// The state word decides what the end of a run leaves behind: with 1 the storage file, the end
// lines and the buffered records, with 0 none of them.
TEST_F(SoilControlPoint, EndOfRunLeavesItsLinesAndBufferedRecordsOnlyWithOutput) {
    ASSERT_EQ(Start("2 2"), 0) << os.str();
    Run(3);
    // The last record holds the cell's values of the step.
    const float* other = soil->control_rings[fq::kOtherdataFile].Record(3).values;
    float** g = nullptr;
    const std::pair<int, const char*> columns[] = {{1, "directflow"}, {3, "baseflow"}, {14, "groundwater_distance"},
                                                   {15, "groundwater_level"}, {16, "ROOTgrid"}};
    // k is the position in the title line of cp3.txt: 1 is QD, 3 DELTAGW/QB, 14 GWST.
    for (const auto& [k, label] : columns) {
        g = model->table[soil->FindGridIndex(label)].grid;
        EXPECT_EQ(other[k], g[2][2]) << label;
    }
    EXPECT_EQ(other[11], fqtest::submodel_model::kNodata);  // no drains
    EXPECT_EQ(soil->control_rings[fq::kThetaFile].Record(3).values[10], soil->stacks.theta[2][2][10]);
    // Water per area is theta times the 0.25 m of a layer, summed over the eight cells without
    // (1,1) and divided by 8 below.
    double sum = 0.0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            if (r + c > 2)
                for (int k = 1; k <= 10; ++k) sum += soil->stacks.theta[r][c][k] * 0.25;
    double cell = 0.0;
    // 250 is the layer's 0.25 m in mm, so the sum is the column's water in mm.
    for (int k = 1; k <= 10; ++k) cell += soil->stacks.theta[2][2][k] * 250.0;
    soil->Release();
    soil.reset();
    const std::string log = dir.Read("modell.log");
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "soil water content (control point r=2 c=2) at model-end: %lf mm\n"
                  "mean soil water content for all cells at model-end: %lf m^3/m^2\n",
                  cell, sum / 8.0);
    EXPECT_NE(log.find(expected), std::string::npos) << log << expected;
    // Three records are far from filling a ring of 3449, so it was the end of the run that wrote
    // them.
    EXPECT_EQ(Shape("cp0.txt").first, 1 + 3);
    EXPECT_EQ(Shape("cp3.txt").first, 1 + 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "storage.ftz"));

    // Set-up not completed: no section, no end lines, no buffered lines.
    std::filesystem::remove(dir / "storage.ftz");
    std::filesystem::remove(dir / "modell.log");
    ASSERT_EQ(Start("2 2"), 0) << os.str();
    Run(3);
    soil->SetState(0);
    soil->Release();
    soil.reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "storage.ftz"));
    EXPECT_EQ(dir.Read("modell.log").find("model-end"), std::string::npos);
    EXPECT_EQ(Shape("cp0.txt").first, 1);
    EXPECT_EQ(Shape("cp3.txt").first, 1);
}

TEST_F(SoilControlPoint, TheProfileLinesAreTheControlCellsAmongTheCellsSteppedWithIt) {
    // The row's other cells step beside it with other demands and inputs:
    // the lines read the control cell's own column after its step.
    ASSERT_EQ(Start("2 3"), 0) << os.str();
    const auto grid = [&](const char* label) { return model->table[soil->FindGridIndex(label)].grid; };
    for (int c = 1; c <= 3; ++c) {
        grid("precipitation")[2][c] = 2.0f * static_cast<float>(c);
        // Rain rises along the row as 2, 4, 6 while the demand falls as 0.3, 0.2, 0.1, so no two
        // cells have the same inputs.
        grid("pot_transpiration0")[2][c] = grid("pot_transpiration1")[2][c] = 0.1f * static_cast<float>(4 - c);
    }
    soil->Step(1, 1, 1, 2000);
    const float* etr = soil->control_rings[fq::kEtrFile].Record(1).values;
    double taken = 0.0;
    for (int k = 0; k <= 10; ++k) taken += etr[k];
    float** transpired = grid("real_transpiration0");
    EXPECT_NEAR(taken, transpired[2][3], 1e-5);
    // Without a clear gap to the neighbour, a record taken from the wrong column could pass the
    // check above.
    EXPECT_GT(std::fabs(transpired[2][2] - transpired[2][3]), 1e-2f);
    float** infiltration = grid("total_infiltration");
    EXPECT_FLOAT_EQ(soil->control_rings[fq::kOtherdataFile].Record(1).values[4], infiltration[2][3]);
    EXPECT_GT(std::fabs(infiltration[2][2] - infiltration[2][3]), 0.5f);
}

// Row 0 stands for no control cell, so stepping and flushing have no ring to write.
TEST_F(SoilControlPoint, ControlRowZeroCreatesNoFiles) {
    ASSERT_EQ(Start("0 0"), 0) << os.str();
    EXPECT_TRUE(soil->control_rings.empty());
    Run(2);
    os.str("");
    soil->FlushStatistics();
    EXPECT_EQ(os.str().find("write cp"), std::string::npos) << os.str();
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(std::filesystem::exists(dir / ("cp" + std::to_string(k) + ".txt")));
}

}  // namespace
