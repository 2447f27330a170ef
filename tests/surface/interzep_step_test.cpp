// The interception model's step over the grid: single and layered cells,
// bare layers, glaciers, cells outside the domain, statistics, substances
// and the water balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "interception_fixture.h"

namespace {

using InterceptionStep = fqtest::InterceptionFixture;
// Serves two roles below: as a land use it makes a layer bare at that cell, and as a result it is
// the value expected at cells outside the domain.
constexpr float kNodata = fqtest::submodel_model::kNodata;

TEST_F(InterceptionStep, SingleLayerFillsOverflowsAndEvaporatesByMethod) {
    // Capacity 3 * 0.35 = 1.05 mm: 8.95 mm fall through.
    const struct {
        // Method 1 stops at the 0.5 mm of potential transpiration and leaves 1.05 - 0.5 = 0.55 mm
        // stored; method 2 empties the store.
        const char* method;
        float evaporation, storage;
    } cases[] = {{"1", 0.5f, 0.55f}, {"2", 1.05f, 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.method);
        // The step takes evaporation off these grids and leaves them at 0, so the second case
        // needs the potential again.
        for (int i : {0, 1}) Layer("pot_transpiration", i)[2][2] = 0.5f;
        fqtest::interception_section_text s;
        s.method = k.method;
        ASSERT_EQ(Build(s), 0) << os.str();
        Step();
        for (int i : {0, 1}) {
            // Index 0 is the whole cell and index 1 the layer, which agree when there is just one
            // layer. The second case gets 8.95 mm again only because the rebuilt model starts
            // empty; with 0.55 mm still held it would be 9.5.
            EXPECT_FLOAT_EQ(Layer("throughfall", i)[2][2], 8.95f);
            EXPECT_FLOAT_EQ(Layer("interception_evaporation", i)[2][2], k.evaporation);
            EXPECT_NEAR(Layer("interception_storage", i)[2][2], k.storage, 1e-6);
            EXPECT_EQ(Layer("pot_transpiration", i)[2][2], 0.0f);
        }
    }
}

TEST_F(InterceptionStep, CapacityFromTheLanduseTable) {
    float** landuse = Registered("landuse1");
    landuse[2][2] = 2.0f;  // 0.2 mm per unit of leaf area index: 0.6 mm
    // Without potential nothing evaporates, so the storage after the step shows the full capacity.
    Registered("pot_transpiration1")[2][2] = 0.0f;
    ASSERT_EQ(Build(), 0);
    Step();
    EXPECT_FLOAT_EQ(Layer("interception_storage", 1)[2][2], 0.6f);
    EXPECT_FLOAT_EQ(Layer("throughfall", 0)[2][2], 9.4f);
}

TEST_F(InterceptionStep, ABareSingleLayerPassesTheWaterUnchanged) {
    // Nodata as land use means no vegetation here, while the cell itself stays inside the domain.
    Registered("landuse1")[2][2] = kNodata;
    ASSERT_EQ(Build(), 0);
    Step();
    EXPECT_EQ(Layer("throughfall", 0)[2][2], 10.0f);
    EXPECT_EQ(Layer("interception_storage", 0)[2][2], 0.0f);
    EXPECT_EQ(Layer("interception_evaporation", 0)[2][2], 0.0f);
    // Nothing was intercepted, so the potential must not be reduced either.
    EXPECT_EQ(Layer("pot_transpiration", 1)[2][2], 0.5f);
}

TEST_F(InterceptionStep, OutsideTheDomainOnlyTheStorageKeepsItsValue) {
    ASSERT_EQ(Build(), 0);
    // 4 mm is well above the 1.05 mm capacity, so a step that treated this cell at all would
    // change it. It is set after Build, which starts the storage empty.
    Layer("interception_storage", 1)[1][1] = 4.0f;
    Step();
    for (int i : {0, 1}) {
        EXPECT_EQ(Layer("throughfall", i)[1][1], kNodata);
        EXPECT_EQ(Layer("interception_evaporation", i)[1][1], kNodata);
    }
    EXPECT_EQ(Layer("interception_storage", 1)[1][1], 4.0f);
}

TEST_F(InterceptionStep, LayersPassTheirThroughfallDownBareOnesPassWhatArrives) {
    AddLayer();
    // Cells 2,1 and 2,2 both vegetated, 2,3 the lower layer bare, 3,1 the
    // upper one bare, 3,2 both bare.
    float** upper = Registered("landuse1");
    float** lower = Registered("landuse2");
    // The four combinations of vegetated and bare layers take separate paths, and the remaining
    // cells keep both layers.
    lower[2][3] = upper[3][1] = upper[3][2] = lower[3][2] = kNodata;
    ASSERT_EQ(Build(), 0);
    Step();
    float** tf0 = Layer("throughfall", 0);
    float** tf1 = Layer("throughfall", 1);
    float** tf2 = Layer("throughfall", 2);
    // Upper: 8.95 mm on to the lower layer, which lets 1.79 through, catches
    // 7.16 and runs 6.11 over.
    EXPECT_FLOAT_EQ(tf1[2][2], 8.95f);
    // The lower layer's throughfall is the part that never touched it plus its overflow: 1.79 +
    // 6.11 = 7.9 mm.
    EXPECT_NEAR(tf2[2][2], 7.9f, 1e-5);
    // What leaves the lowest layer is the throughfall of the cell, whereas storage and evaporation
    // of the cell are sums over the layers.
    EXPECT_EQ(tf0[2][2], tf2[2][2]);
    EXPECT_NEAR(Layer("interception_storage", 0)[2][2],
                Layer("interception_storage", 1)[2][2] + Layer("interception_storage", 2)[2][2], 1e-6);
    EXPECT_EQ(tf0[2][3], tf1[2][3]);
    EXPECT_FLOAT_EQ(tf0[2][3], 8.95f);
    EXPECT_EQ(tf1[3][1], 10.0f);  // the lower layer receives the input
    // The lower layer fills its own 1.05 mm from the full 10 mm, because the bare upper layer held
    // nothing back.
    EXPECT_FLOAT_EQ(tf0[3][1], 8.95f);
    EXPECT_EQ(tf0[3][2], 10.0f);
    EXPECT_EQ(Layer("interception_storage", 0)[3][2], 0.0f);
}

TEST_F(InterceptionStep, LayersTakeTheirEvaporationOffTheirAndTheCellsPotential) {
    AddLayer();
    // 1.5 mm is 0.5 for each of the two layers and 0.5 for the soil. The layers evaporate 1.0 mm
    // in all, and the soil's 0.5 must be left in the cell's grid.
    Registered("pot_transpiration0")[2][2] = 1.5f;  // with the soil's potential
    ASSERT_EQ(Build(), 0);
    Step();
    EXPECT_EQ(Layer("pot_transpiration", 1)[2][2], 0.0f);
    EXPECT_EQ(Layer("pot_transpiration", 2)[2][2], 0.0f);
    EXPECT_FLOAT_EQ(Layer("pot_transpiration", 0)[2][2], 0.5f);
    EXPECT_FLOAT_EQ(Layer("interception_evaporation", 0)[2][2], 1.0f);
}

TEST_F(InterceptionStep, ASingleLayerKeepsTheSoilsShareOfTheCellsPotential) {
    // Penman-Monteith adds the soil's potential to the cell's.
    Registered("pot_transpiration0")[2][2] = 1.5f;
    ASSERT_EQ(Build(), 0);
    Step();
    EXPECT_EQ(Layer("pot_transpiration", 1)[2][2], 0.0f);
    // The cell's potential falls by the 0.5 mm evaporated, from 1.5 to 1.0; setting it to the
    // layer's remaining 0 would lose the soil's share.
    EXPECT_FLOAT_EQ(Layer("pot_transpiration", 0)[2][2], 1.0f);
}

TEST_F(InterceptionStep, GlacierCellsInterceptNothingWhateverTheNodataValue) {
    // A nodata value far beyond any int.
    const float nodata = -3.0e38f;
    // The context and the zone grid must change together, since cell 1,1 counts as outside only
    // while it holds the context's nodata value.
    model->ctx.geometry.nodata = nodata;
    model->zone_grid[1][1] = nodata;
    float** ice = Grid("ice_firn", nodata);
    // Codes 1 and 2 both have to count as ice; the other cells hold nodata and are treated as free
    // of it.
    ice[2][2] = 1.0f;
    ice[3][3] = 2.0f;
    ASSERT_EQ(Build(), 0);
    Layer("interception_storage", 1)[3][3] = 0.4f;  // read at the start
    Step();
    for (auto [r, c] : {std::pair{2, 2}, std::pair{3, 3}}) {
        SCOPED_TRACE(testing::Message() << r << "," << c);
        for (int i : {0, 1}) {
            EXPECT_EQ(Layer("interception_storage", i)[r][c], 0.0f);
            EXPECT_EQ(Layer("interception_evaporation", i)[r][c], 0.0f);
        }
        // Ice takes no evaporation, so the layer's potential stays whole.
        EXPECT_EQ(Layer("pot_transpiration", 1)[r][c], 0.5f);
    }
    EXPECT_EQ(Layer("throughfall", 0)[2][2], 10.0f);
    EXPECT_FLOAT_EQ(Layer("throughfall", 0)[3][3], 10.4f);  // what it held comes down
    // An ice-free neighbour still intercepts its 1.05 mm, so a nodata value in the ice grid is not
    // mistaken for ice.
    EXPECT_FLOAT_EQ(Layer("throughfall", 0)[2][3], 8.95f);
    EXPECT_EQ(Layer("throughfall", 0)[1][1], nodata);
}

TEST_F(InterceptionStep, ZoneStatisticsOfEveryLayer) {
    AddLayer();
    Registered("landuse2")[3][3] = kNodata;
    fqtest::interception_section_text s;
    s.statistics_code = "2001";  // every zone, means, a line per step
    ASSERT_EQ(Build(s), 0);
    Step();
    // The files are read back below, so the lines have to be written out first.
    ic->FlushStatistics();
    // Zone 1 has cells 2,1 3,1 2,2 3,2; zone 2 the column 3, whose cell 3,3
    // passes 8.95 mm through the bare lower layer.
    const double tf2 = Layer("throughfall", 2)[2][2];
    // The mean of column 3 is (7.9 + 7.9 + 8.95) / 3 = 8.25 mm, against 7.9 in zone 1.
    const double zone2 = (2.0 * tf2 + 8.95) / 3.0;
    const std::string line = dir.Read("tf_Layer_2.stat");
    char expected[64];
    std::snprintf(expected, sizeof expected, "\t%.5f\t%.5f\t", tf2, zone2);
    EXPECT_NE(line.find(expected), std::string::npos) << line << expected;
    // The cell's own file shows the same means, because its throughfall equals that of the lowest
    // layer, bare or not.
    EXPECT_NE(dir.Read("tf.stat").find(expected), std::string::npos);
}

TEST_F(InterceptionStep, WaterBalancesPerCellOverARun) {
    AddLayer();
    Registered("landuse2")[2][3] = kNodata;
    Registered("landuse1")[3][1] = 2.0f;
    for (const char* method : {"1", "2"}) {
        SCOPED_TRACE(method);
        fqtest::interception_section_text s;
        s.method = method;
        ASSERT_EQ(Build(s), 0);
        float** rain = Registered("precipitation");
        // Wet, dry and nearly dry steps make the store fill, drain and refill, so errors in
        // carrying it over would add up.
        const float series[] = {10.0f, 0.0f, 0.2f, 3.0f, 0.0f};
        double in = 0.0, out = 0.0;
        for (float w : series) {
            for (int i : {0, 1, 2}) {
                // Each step uses up the potentials, so they are renewed before it.
                Layer("pot_transpiration", i)[2][3] = i == 0 ? 1.0f : 0.3f;
                Layer("potential_InterceptionEvap", i)[2][3] = 0.4f;
            }
            rain[2][3] = w;
            const double before = Layer("interception_storage", 0)[2][3];
            Step();
            const double tf = Layer("throughfall", 0)[2][3], e = Layer("interception_evaporation", 0)[2][3];
            const double after = Layer("interception_storage", 0)[2][3];
            // Rain plus the old storage must reappear as throughfall, evaporation and new storage.
            // In the first step with method 1: 10 + 0 = 8.95 + 0.3 + 0.75.
            EXPECT_NEAR(w + before, tf + e + after, 1e-5);
            in += w;
            out += tf + e;
        }
        // The sum over the run needs no opening storage, because each Build starts with an empty
        // store.
        EXPECT_NEAR(in, out + Layer("interception_storage", 0)[2][3], 1e-5);
    }
}

struct InterceptionTracerStep : InterceptionStep {
    // Tracers are numbered from 1, so element 0 is only a placeholder and a vector of three
    // carries two tracers.
    std::vector<tracer_info> tracers = std::vector<tracer_info>(3);
    float** inflow1 = nullptr;
    void SetUp() override {
        tracers[1].name = "con";
        tracers[1].max_conc = 100.0;
        tracers[1].half_time = fq::kNoHalfTime;
        tracers[2].name = "rad";
        tracers[2].radioactive = 1;
        tracers[2].half_time = 1.0;  // days: a daily step halves it
        tracers[2].max_conc = 100.0;
        // The input concentrations are registered before Start builds the model; at 2 per mm, 10
        // mm of rain bring a mass of 20.
        inflow1 = Grid("concflux_tracer_1_input", 2.0f);
        Grid("concflux_tracer_2_input", 0.0f);
    }
    void Start() {
        ASSERT_EQ(Build(), 0);
        // Starts as a failure value, so that success has to be reported by the call itself.
        int status = -1;
        ic->SetupTracers(status, 2, tracers.data(), nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
    }
    // For these two tracers the store holds a mass, not a concentration, and can be added to a
    // balance directly.
    float** Stored(int j) const { return ic->tracer_records[j].storage_grid; }
    // The outflow is a concentration; it must be multiplied by the throughfall to give a mass.
    float** Out(int j) const { return ic->tracer_records[j].flux_grid; }
};

TEST_F(InterceptionTracerStep, AConservativeTracersMassIsKept) {
    Start();
    float** rain = Registered("precipitation");
    const float series[] = {10.0f, 0.0f, 3.0f};
    double in = 0.0, out = 0.0;
    for (float w : series) {
        rain[2][2] = w;
        Step();
        in += 2.0 * w;
        out += Out(1)[2][2] * Layer("throughfall", 0)[2][2];
    }
    EXPECT_NEAR(in, out + Stored(1)[2][2], 1e-4);
    // Some mass must remain stored, or the balance would not test the storage term.
    EXPECT_GT(Stored(1)[2][2], 0.0f);
}

TEST_F(InterceptionTracerStep, ARadioactiveTracerDecaysOncePerStep) {
    Start();
    Registered("precipitation")[2][2] = 0.0f;
    // With no rain nothing washes out or comes in, so decay alone changes the 8 units: 4 after one
    // step, 2 after the next. Decaying twice in a step would already give 2 after the first.
    Stored(2)[2][2] = 8.0f;
    Step();
    EXPECT_FLOAT_EQ(Stored(2)[2][2], 4.0f);
    Step();
    EXPECT_FLOAT_EQ(Stored(2)[2][2], 2.0f);
}

// On ice the inflow passes; what a storage read at the start held comes
// down with its water, its substance too: a conservative tracer (2 mm^-1
// in 10 mm of rain, 1.2 held with 0.4 mm) and a radioactive one (8 held,
// halved by the day's decay), with and without a start.
TEST_F(InterceptionTracerStep, OnGlaciersTheStartsSubstanceComesDownWithItsWater) {
    Grid("ice_firn", kNodata)[2][2] = 1.0f;
    Start();
    const struct {
        float water, mass1, mass2;
    } starts[] = {{0.0f, 0.0f, 0.0f}, {0.4f, 1.2f, 8.0f}};
    for (const auto& k : starts) {
        SCOPED_TRACE(testing::Message() << "held " << k.water);
        // Both cases run on the same model, so water and masses are set afresh before each step.
        Layer("interception_storage", 1)[2][2] = k.water;
        Stored(1)[2][2] = k.mass1;
        Stored(2)[2][2] = k.mass2;
        Step();
        const double down = Layer("throughfall", 0)[2][2];
        EXPECT_FLOAT_EQ(static_cast<float>(down), 10.0f + k.water);
        // In the second case 20 + 1.2 = 21.2 units leave in 10.4 mm, and 8 / 2 = 4 of the
        // radioactive tracer.
        const double held1 = 2.0 * 10.0 + k.mass1, held2 = k.mass2 / 2.0;
        EXPECT_NEAR(Out(1)[2][2] * down + Stored(1)[2][2], held1, 1e-6 * held1);
        // The floor of 1 keeps the tolerance above zero in the first case, where nothing is held.
        EXPECT_NEAR(Out(2)[2][2] * down + Stored(2)[2][2], held2, 1e-6 * std::max(held2, 1.0));
        EXPECT_EQ(Stored(1)[2][2], 0.0f);
        EXPECT_EQ(Stored(2)[2][2], 0.0f);
    }
}

}  // namespace
