// Substances through the interception model with several vegetation
// layers: the mass of every cell balances each step, an evaporating
// substance keeps a uniform concentration, a bare lower layer changes
// nothing, and layered cells count in the tracer statistics.
#include <gtest/gtest.h>

#include <vector>

#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "interception_fixture.h"

namespace {

constexpr float kNodata = fqtest::submodel_model::kNodata;

// Tracer 1 conservative, tracer 2 evaporating; statistics of every zone.
struct InterceptionTracerLayers : fqtest::InterceptionFixture {
    std::vector<tracer_info> tracers = std::vector<tracer_info>(3);
    float** inflow1 = nullptr;
    InterceptionTracerLayers() {
        for (int j : {1, 2}) {
            tracer_info& t = tracers[static_cast<std::size_t>(j)];
            t.name = j == 1 ? "con" : "eva";
            t.evaporating = j == 2 ? 1 : 0;
            t.max_conc = 100.0;
            t.half_time = fq::kNoHalfTime;
            t.statext = "sta";
            t.statcode = 2001;
        }
        inflow1 = Grid("concflux_tracer_1_input", 2.0f);
        Grid("concflux_tracer_2_input", 3.0f);
    }
    void Start(const fqtest::interception_section_text& s = {}) {
        ASSERT_EQ(Build(s), 0) << os.str();
        int status = -1;
        ic->SetupTracers(status, 2, tracers.data(), nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
    }
    // The stored value of a tracer in layer i at a cell.
    float& Stored(int j, int i, int r, int c) const {
        return ic->tracer_stores[static_cast<std::size_t>(j)].grid[static_cast<std::size_t>(i)][r][c];
    }
    double Held(int j, int r, int c) const {
        double m = 0.0;
        for (int i = 1; i <= ic->vegetation_layers; ++i) m += Stored(j, i, r, c);
        return m;
    }
    float Out(int j, int r, int c) const { return ic->tracer_records[j].flux_grid[r][c]; }
    // Fresh potentials each step, as the evapotranspiration gives them.
    void StepWithPotentials() {
        for (int i = 0; i <= ic->vegetation_layers; ++i) {
            float** p = Layer("pot_transpiration", i);
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) p[r][c] = i == 0 ? 1.0f : 0.3f;
        }
        Step();
    }
};

// Cells 2,2 both layers vegetated, 2,3 the lower one bare, 3,1 the upper one
// bare, 3,2 both bare, 3,3 a small upper capacity.
const std::pair<int, int> kCells[] = {{2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};

TEST_F(InterceptionTracerLayers, EveryLayeredCellBalancesItsMassEachStep) {
    AddLayer();
    float** upper = Registered("landuse1");
    float** lower = Registered("landuse2");
    lower[2][3] = upper[3][1] = upper[3][2] = lower[3][2] = kNodata;
    upper[3][3] = 2.0f;
    for (const char* method : {"1", "2"}) {
        SCOPED_TRACE(method);
        fqtest::interception_section_text s;
        s.method = method;
        Start(s);
        float** rain = Registered("precipitation");
        const float series[] = {10.0f, 0.0f, 0.4f, 3.0f, 0.0f, 1.5f};
        const float conc[] = {2.0f, 5.0f, 1.0f, 0.5f, 1.0f, 4.0f};
        for (int step = 0; step < 6; ++step) {
            std::vector<double> before;
            for (auto [r, c] : kCells) {
                rain[r][c] = series[step];
                inflow1[r][c] = conc[step];
                before.push_back(Held(1, r, c));
            }
            StepWithPotentials();
            for (std::size_t k = 0; k < std::size(kCells); ++k) {
                const auto [r, c] = kCells[k];
                SCOPED_TRACE(testing::Message() << "step " << step << ", cell " << r << "," << c);
                const double in = double{conc[step]} * series[step];
                const double out = double{Out(1, r, c)} * Layer("throughfall", 0)[r][c];
                EXPECT_NEAR(in + before[k], out + Held(1, r, c), 1e-4 * (1.0 + in + before[k]));
                // A uniform input leaves an evaporating tracer's concentration as it is.
                if (Layer("throughfall", 0)[r][c] > 0.0f) {
                    EXPECT_NEAR(Out(2, r, c), 3.0f, 1e-5);
                }
                for (int i = 1; i <= 2; ++i) {
                    if (Layer("interception_storage", i)[r][c] > 0.0f) {
                        EXPECT_NEAR(Stored(2, i, r, c), 3.0f, 1e-5);
                    }
                }
            }
        }
        EXPECT_GT(Stored(1, 2, 2, 2), 0.0f);  // the lower layer holds mass of its own
    }
}

TEST_F(InterceptionTracerLayers, ABareLowerLayerLeavesTheUpperLayersOutflow) {
    // The single-layer model's results at 2,2, then two layers with the
    // lower one bare everywhere.
    const float series[] = {10.0f, 0.0f, 0.4f, 3.0f};
    std::vector<float> out1, out2, stored1, stored2;
    AddLayer();  // all grids before the first model, which fills the table after them
    float** lower = Registered("landuse2");
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) lower[r][c] = kNodata;
    multilayer_landuse_class* two = model->ctx.multilayer_table;
    for (int layers : {1, 2}) {
        model->ctx.multilayer_table = layers == 1 ? nullptr : two;
        Start();
        ASSERT_EQ(ic->vegetation_layers, layers);
        std::vector<float>& out = layers == 1 ? out1 : out2;
        std::vector<float>& stored = layers == 1 ? stored1 : stored2;
        for (float w : series) {
            Registered("precipitation")[2][2] = w;
            StepWithPotentials();
            for (int j : {1, 2}) {
                out.push_back(Out(j, 2, 2));
                stored.push_back(Stored(j, 1, 2, 2));
            }
        }
        if (layers == 2) {
            EXPECT_EQ(Stored(1, 2, 2, 2), 0.0f);
            EXPECT_EQ(Layer("throughfall", 0)[2][2], Layer("throughfall", 1)[2][2]);
        }
    }
    ASSERT_EQ(out1.size(), out2.size());
    for (std::size_t k = 0; k < out1.size(); ++k) {
        EXPECT_FLOAT_EQ(out2[k], out1[k]) << k;
        EXPECT_EQ(stored2[k], stored1[k]) << k;
    }
}

TEST_F(InterceptionTracerLayers, LayeredCellsCountInTheStatisticsWithTheWaterOfAllLayers) {
    AddLayer();
    Registered("landuse2")[3][3] = kNodata;
    Start();
    Registered("precipitation")[2][3] = 0.0f;
    StepWithPotentials();  // 2,3 holds nothing and counts with no water
    // Zone 2 is the column 3.
    double water = 0.0, evaporating = 0.0, mass = 0.0;
    for (int r : {1, 2, 3})
        for (int i : {1, 2}) {
            const double s = Layer("interception_storage", i)[r][3];
            water += s;
            evaporating += s * Stored(2, i, r, 3);
            mass += Stored(1, i, r, 3);
        }
    ASSERT_GT(water, 0.0);
    const zone_record& con = ic->tracer_records[1].zones[2];
    EXPECT_EQ(con.n, 3.0);
    EXPECT_NEAR(con.sx, mass, 1e-4);
    const zone_record& eva = ic->tracer_records[2].zones[2];
    EXPECT_NEAR(eva.RelCellSum, water, 1e-5);
    EXPECT_NEAR(eva.sx, evaporating, 1e-4);
    EXPECT_NEAR(eva.sx / eva.RelCellSum, 3.0, 1e-5);
}

}  // namespace
