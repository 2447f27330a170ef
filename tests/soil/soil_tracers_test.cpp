// The soil model with substances: their set-up, the steps and the
// control cell's file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/landuse_class.h"
#include "framework/tracer_info.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;
constexpr float kNodata = fqtest::submodel_model::kNodata;

struct SoilTracers : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    std::vector<tracer_info> table = std::vector<tracer_info>(2);

    SoilTracers() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
        tracer_info& t = table[1];
        t.name = "cl_";
        t.statext = "txt";
        t.gridext = "asc";
        t.statcode = 1001;
    }
    float** Of(const std::string& label) {
        const int i = soil->FindGridIndex(label);
        EXPECT_GT(i, 0) << label;
        return i > 0 ? model->table[i].grid : nullptr;
    }
    float*** Stack() { return model->table[soil->FindGridIndex("concstor_tracer_1_unsatzon_model")].stack; }
    int SetUp(const soil_section_text& s) {
        const int built = Build(s);
        if (built != 0) return built;
        int status = -1;
        soil->SetupTracers(status, 1, table.data(), nullptr, 100);
        if (status == 0) soil->SetState(1);  // as the driver does
        return status;
    }
};

TEST_F(SoilTracers, StacksStartWithTheSoilAndGroundwaterValuesInTheirForm) {
    Grid("concflux_tracer_1_input", 0.0f);
    table[1].soilini = 1.0;
    table[1].gwini = 5.0;
    soil_section_text text;
    text.rows[4] = "0.1\t0.1";  // Q0: every cell starts with baseflow
    for (const int evaporating : {0, 1}) {
        table[1].evaporating = evaporating;
        ASSERT_EQ(SetUp(text), 0) << os.str();
        float*** s = Stack();
        ASSERT_NE(s, nullptr);
        const int G = static_cast<int>(soil->grids.groundwater_level[2][2]);
        ASSERT_GT(G, 1);
        for (int k = 1; k <= 4; ++k) {
            const double conc = k < G ? 1.0 : 5.0;
            const double water = soil->stacks.theta[2][2][k] * 250.0;
            EXPECT_NEAR(s[2][2][k], evaporating ? conc : conc * water, 1e-4) << k;
        }
        EXPECT_EQ(s[1][1][1], kNodata);
        EXPECT_EQ(Of("_CONC_QD_1_")[2][2], 0.0f);
        EXPECT_EQ(Of("_CONC_QI_1_")[1][1], kNodata);
        // The routing starts from the baseflow at the groundwater's value.
        for (int i = 1; i <= 8; ++i) EXPECT_NEAR(soil->GetQg()[1][i], 5.0, 1e-4) << i;
        EXPECT_NE(dir.Read("cl_unsat.txt").find("tracer concentration for tracer 1 (cl_) "), std::string::npos);
    }
}

TEST_F(SoilTracers, RequiredGridsAreError33) {
    // No grid of the input's concentration.
    EXPECT_EQ(SetUp(soil_section_text{}), 33) << os.str();
    Grid("concflux_tracer_1_input", 0.0f);
    // With the groundwater model, no groundwater tracer grid.
    for (const char* label : {"aquifer_thickness_1", "gw_storage_coeff_1"}) Grid(label, 1.0f);
    ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
    soil->groundwater_switch = 1;
    int status = -1;
    soil->SetupTracers(status, 1, table.data(), nullptr, 100);
    EXPECT_EQ(status, 33) << os.str();
    EXPECT_NE(os.str().find("concstor_tracer_1_layer_1_groundwater_flow"), std::string::npos) << os.str();
}

// A tracer at one concentration everywhere, in the soil, the groundwater
// and the rain, reaches every subbasin's runoff at that concentration
// whatever its storage form; a half-life of one day over daily steps
// halves it each day.
TEST_F(SoilTracers, AUniformConcentrationReachesEverySubbasinsRunoff) {
    Grid("concflux_tracer_1_input", 3.0f);
    table[1].soilini = table[1].gwini = 3.0;
    for (const int evaporating : {0, 1}) {
        table[1].evaporating = evaporating;
        soil_section_text s;
        s.rows[4] = "0.1\t0.1";  // Q0
        ASSERT_EQ(SetUp(s), 0) << os.str();
        for (int step = 1; step <= 3; ++step) {
            Of("precipitation")[2][2] = Of("precipitation")[3][2] = 40.0f;
            soil->Step(step, 1, 1, 2000);
            for (int i = 1; i <= 8; ++i) {
                if (!(soil->GetQg()[0][i] > 0.0f)) continue;
                EXPECT_NEAR(soil->GetQg()[1][i], 3.0, 1e-3) << evaporating << " step " << step << " subbasin " << i;
            }
        }
        EXPECT_GT(Of("_CONC_QD_1_")[2][2], 0.0f);
        EXPECT_NEAR(Of("concstor_tracer_1_unsatzon_model")[2][2], 3.0, 1e-3);  // level 1 as a concentration
    }
}

// Every cell is a subbasin of its own here, so its baseflow's tracer is
// the subbasin's: per cell and step the input equals the change of the
// stack and what left with direct runoff, interflow and baseflow, to 1e-6
// of the mass held (the stacks hold single precision).
TEST_F(SoilTracers, AConservativeTracerKeepsItsMassInEveryCell) {
    Grid("concflux_tracer_1_input", 5.0f);
    table[1].soilini = 1.0;
    table[1].gwini = 2.0;
    for (const char* methode : {"2", "3"}) {
        soil_section_text s;
        s.methode = methode;
        s.rows[4] = "0.1\t0.1";  // Q0
        ASSERT_EQ(SetUp(s), 0) << os.str();
        Of("pot_transpiration1")[2][3] = Of("pot_transpiration0")[2][3] = 0.3f;
        const auto held = [&](int r, int c) {
            double m = 0.0;
            for (int k = 0; k <= 4; ++k) m += Stack()[r][c][k];
            return m;
        };
        for (int step = 1; step <= 3; ++step) {
            Of("precipitation")[2][2] = Of("precipitation")[2][3] = 30.0f * static_cast<float>(step);
            double before[4][4] = {};
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    if (r + c > 2) before[r][c] = held(r, c);
            soil->Step(step, 1, 1, 2000);
            int i = 0;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) {
                    if (r + c == 2) continue;
                    ++i;
                    const double in = 5.0 * Of("precipitation")[r][c];
                    const double out = Of("_CONC_QD_1_")[r][c] + Of("_CONC_QI_1_")[r][c] +
                                       static_cast<double>(soil->GetQBb()[0][i]) * soil->GetQBb()[1][i];
                    EXPECT_NEAR(held(r, c) - before[r][c], in - out, 1e-6 * held(r, c))
                        << "methode " << methode << ", step " << step << ", cell " << r << "," << c;
                }
        }
        EXPECT_GT(Of("_CONC_QD_1_")[2][2], 0.0f);
    }
}

TEST_F(SoilTracers, ADailyHalfLifeHalvesTheStoredTracerEachDay) {
    Grid("concflux_tracer_1_input", 0.0f);
    table[1].soilini = table[1].gwini = 2.0;
    table[1].radioactive = 1;
    table[1].half_time = 1.0;
    soil_section_text s;
    s.methode = "3";
    ASSERT_EQ(Build(s), 0) << os.str();
    soil->time_step = 1440.0f;
    int status = -1;
    soil->SetupTracers(status, 1, table.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_NEAR(table[1].decay_per_step, 0.5, 1e-9);
    const auto mass = [&] {
        double m = 0.0;
        for (int k = 0; k <= 4; ++k) m += Stack()[2][2][k];
        return m;
    };
    const double before = mass();
    soil->Step(0, 2, 1, 2000);
    EXPECT_NEAR(mass() / before, 0.5, 1e-3);
}

TEST_F(SoilTracers, TheControlCellGetsOneFileWithTheTracersLayerConcentrations) {
    Grid("concflux_tracer_1_input", 0.0f);
    table[1].soilini = table[1].gwini = 2.0;
    soil_section_text s;
    s.control_cell = "2 2";
    ASSERT_EQ(SetUp(s), 0) << os.str();
    EXPECT_EQ(dir.Read("cl_point.txt"),
              "YY\tMM\tDD\tHH\ttracer concentration for tracer 1 (cl_) [2][2][1]\t[2]\t[3]\t[4]\t\n");
    soil->Step(1, 1, 1, 2000);
    soil->FlushStatistics();
    const std::string text = dir.Read("cl_point.txt");
    const auto line = text.find("2000\t1\t1\t1\t2\t2\t2\t2\n");
    EXPECT_NE(line, std::string::npos) << text;
}

}  // namespace
