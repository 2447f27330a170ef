/*
 * Checks what a groundwater table imposed from outside does to a soil column, first on a bare
 * column and then through the whole soil model. The column test hands ApplyExternalTable pointers
 * into a small record and compares layer, table and water with hand-worked numbers. The model
 * tests build through Start, write into the model's grids and read the results back from them. One
 * applies the table once and then steps the model, since the zero baseflow has to outlast the
 * call; the other picks pumpable water by groundwater layer.
 */
#include "soil/external_gw_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "column_fixture.h"
#include "control/irrigation_type_class.h"
#include "control/landuse_class.h"
#include "soil/max_pumping.h"
#include "soil_fixture.h"

namespace {

// Four layers of 0.25 m below 500 m, groundwater layer 3 with the table at
// 499.3 m (0.05 m above the layer's bottom).
struct external_column {
    fqtest::column_fixture f{4, 0.25};
    std::vector<double> fc = std::vector<double>(5, 0.0);
    std::vector<float> theta = {0.45f, 0.3f, 0.3f, 0.4f, 0.45f};
    external_column() {
        for (int k = 1; k <= 4; ++k) fc[k] = f.soil.ThetaFromSuction(k, static_cast<double>(3.45f));
    }
    // Hands out pointers into this object's own vectors, so the object must outlive the returned
    // column. The call writes the new contents straight into theta, which is why Storage can be
    // compared before and after it.
    fq::external_table_column Column() {
        return {4, f.s.dz, f.s.theta_sat, fc.data(), f.g.data(), theta.data()};
    }
    double Storage() const {
        double s = 0.0;
        for (int k = 1; k <= 4; ++k) s += static_cast<double>(theta[k]) * 0.25;
        return s;
    }
};

TEST(ApplyExternalTable, RisesAndFallsThroughTheLayersWithTheWaterItMoves) {
    const double d = 0.45 - external_column().fc[3];  // drainable share, equal in every layer
    // Worked example, the rise to 499.85 m: layer 3 lacks 0.05 over its 0.25 m and layer 2 lacks
    // 0.15, so both fill. The table stands 0.1 m above the bottom of layer 1, which takes 0.1 *
    // 0.15 = 0.015 m and goes from 0.3 to 0.36.
    const struct {
        const char* name;
        float table;
        int layer;
        float imposed;
        double water;  // [m]
        std::vector<float> theta;
    } cases[] = {
        {"rise within the layer", 499.4f, 3, 499.4f, 0.1 * 0.05, {0.3f, 0.3f, 0.42f, 0.45f}},
        {"rise across layers", 499.85f, 1, 499.85f, 0.25 * 0.05 + 0.25 * 0.15 + 0.1 * 0.15, {0.36f, 0.45f, 0.45f, 0.45f}},
        {"rise above the surface stops at it", 501.0f, 1, 500.0f, 0.25 * 0.05 + 0.25 * 0.15 + 0.25 * 0.15,
         {0.45f, 0.45f, 0.45f, 0.45f}},
        {"fall within the layer", 499.27f, 3, 499.27f, -0.03 * d, {}},
        {"fall across layers", 499.1f, 4, 499.1f, -0.2 * d, {}},
        {"fall below the profile", 498.0f, 4, 499.0f, -0.3 * d, {}},
    };
    for (const auto& k : cases) {
        external_column e;
        const double before = e.Storage();
        // The old table is given as a distance from the surface, negative downward: 500 - 0.7 =
        // 499.3 m, which lies in layer 3.
        const fq::external_table_result r = fq::ApplyExternalTable(e.Column(), k.table, -0.7f, 3);
        EXPECT_EQ(r.layer, k.layer) << k.name;
        EXPECT_FLOAT_EQ(r.table, k.imposed) << k.name;
        // Elevations near 500 m in single precision are good to 3e-5 m.
        EXPECT_NEAR(r.water, k.water, 1e-5) << k.name;
        // The water reported is the storage change, to the last digit.
        EXPECT_NEAR(e.Storage() - before, r.water, 1e-12) << k.name;
        // The falling cases list no contents, so for them this loop checks nothing and the water
        // balance carries the test.
        for (std::size_t l = 0; l < k.theta.size(); ++l) EXPECT_NEAR(e.theta[l + 1], k.theta[l], 1e-5) << k.name;
        for (int l = 1; l <= 4; ++l) EXPECT_LE(e.theta[l], 0.45f + 1e-7f) << k.name;
    }
}

struct SoilExternalTable : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    SoilExternalTable() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
    }
    // Water in the four layers in mm, each layer being 250 mm thick; the Balance grid is compared
    // in the same unit.
    double Storage(int r, int c) {
        double sum = 0.0;
        for (int k = 1; k <= 4; ++k) sum += soil->stacks.theta[r][c][k] * 250.0;
        return sum;
    }
    void Start() {
        fqtest::soil_section_text s;
        s.rows[4] = "0.1\t0.1";  // Q0: the baseflow formula gives water
        ASSERT_EQ(Build(s), 0) << os.str();
    }
};

TEST_F(SoilExternalTable, TheExternalTableReplacesTheBaseflowFormulaForGood) {
    Start();
    float** X = Of("GWTableExtern");
    // The distance is negative below the surface at 500 m, so the sum is the table's elevation.
    // The neighbouring cell gets its table from the same value, one cell rising and the other
    // falling by 0.2 m.
    const float table = Of("groundwater_distance")[2][2] + 500.0f;
    X[2][2] = table + 0.2f;
    X[2][3] = table - 0.2f;
    // A cell without an external value keeps its water: its balance is 0, while cell (1,1),
    // outside the model, stays at -9999.
    X[3][2] = -9999.0f;
    const double before22 = Storage(2, 2), before23 = Storage(2, 3);
    soil->ApplyExternalGWTable(60);
    EXPECT_EQ(soil->external_table_applied, 1);
    EXPECT_NEAR(Of("Balance")[2][2], Storage(2, 2) - before22, 1e-3);
    EXPECT_GT(Of("Balance")[2][2], 0.0f);
    EXPECT_NEAR(Of("Balance")[2][3], Storage(2, 3) - before23, 1e-3);
    EXPECT_LT(Of("Balance")[2][3], 0.0f);
    EXPECT_EQ(Of("Balance")[3][2], 0.0f);
    EXPECT_EQ(Of("Balance")[1][1], -9999.0f);
    EXPECT_EQ(Of("baseflow")[2][2], 0.0f);
    EXPECT_NEAR(Of("groundwater_distance")[2][2], table + 0.2f - 500.0f, 1e-5);

    for (int step = 0; step < 2; ++step) {
        soil->StepRows();
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // Only cell (1,1) has this sum, and it holds no data.
                if (r + c == 2) continue;
                EXPECT_EQ(Of("baseflow")[r][c], 0.0f) << r << "," << c;
                // The recharge is the flux into the groundwater layer from above.
                const int G = static_cast<int>(Of("groundwater_level")[r][c]);
                // Fluxes are in m/s and negative downward, so -1e-6 becomes a recharge of 3.6 mm
                // per hour. With the table in layer 1 there is no layer above to feed it, hence 0.
                const double expected = G < 2 ? 0.0 : -soil->stacks.q_down[r][c][G - 1] * 3.6e6;
                EXPECT_NEAR(Of("groundwater_recharge")[r][c], expected, 1e-3 + 1e-5 * std::fabs(expected));
            }
    }
    // Without an external table the formula drains the columns.
    Start();
    // The positive baseflow here shows that the zeros above come from the external table and not
    // from a formula that yields nothing.
    soil->StepRows();
    EXPECT_GT(Of("baseflow")[2][2], 0.0f);
}

TEST_F(SoilExternalTable, MaxPumpingIsTheWaterAboveFieldCapacityBelowTheTable) {
    irrigation_type_class types[2];
    types[0].code = 1;
    Grid("irrigation_codes", 0.0f);
    irrigation = types;
    Start();
    const std::vector<double> sum = fq::PumpableWaterByLayer(soils[1]);
    const double fc = soils[1].ThetaFromSuction(3, 3.45);
    // As layer 4 adds nothing, the entry for layer 3 is that layer's drainable water alone, in mm.
    EXPECT_NEAR(sum[3], 1000.0 * 0.25 * (0.45 - fc), 1e-9);
    EXPECT_EQ(sum[4], 0.0);  // the last layer gives nothing
    float** G = Of("groundwater_level");
    // The levels are overwritten by hand so that each cell must pick the entry of its own
    // groundwater layer.
    G[2][2] = 4.0f;
    G[2][3] = 3.0f;
    G[3][3] = 1.0f;
    soil->CalcMaxPumping();
    float** pumping = Of("Max_Pumping");
    EXPECT_EQ(pumping[2][2], 0.0f);
    EXPECT_FLOAT_EQ(pumping[2][3], static_cast<float>(sum[3]));
    EXPECT_FLOAT_EQ(pumping[3][3], static_cast<float>(sum[1]));
    EXPECT_EQ(pumping[1][1], -9999.0f);
}

}  // namespace
