// The snow model on the 3 x 3 grid: its set-up from the sections, the
// time step with its balance, lakes, glaciers and their wiring into Qg.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control/landuse_class.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "snow_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::SnowFixture;
using fqtest::snow_section_text;

// Degree-day melt: C0 of 3 mm per degree and day times 4 degrees above T0 = 0 gives 12 mm in one
// day. The 20 mm of snow fall to 8 and the whole melt runs off; none stays as liquid water
// although CWH is 0.1.
TEST_F(SnowFixture, DailyDegreeDayStepMeltsTwelveMillimetresIntoOutflow) {
    Fill(night, 4.0f);
    Fill(temperature, 4.0f);
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    // The storage grids belong to the snow model, so the snow can be laid only after Build.
    snow->own.solid[2][2] = 20.0f;
    snow->Step(24, 10, 4, 2000);
    EXPECT_NEAR(snow->own.outflow[2][2], 12.0f, 1e-4f);
    EXPECT_NEAR(snow->own.melt_only[2][2], 12.0f, 1e-4f);
    EXPECT_NEAR(snow->own.solid[2][2], 8.0f, 1e-4f);
    EXPECT_FLOAT_EQ(snow->own.liquid[2][2], 0.0f);
    EXPECT_FLOAT_EQ(snow->own.total[2][2], snow->own.solid[2][2]);
    // Compares pointers: the getter hands out the model's own grid and not a copy.
    EXPECT_EQ(snow->GetSolidSnowStorage(), snow->own.solid);
    // Outside the domain nothing is written.
    EXPECT_FLOAT_EQ(snow->own.outflow[1][1], -9999.0f);
}

// Adds up precipitation and outflow per cell over five days from hard frost to strong melt; what
// came in must have left or still lie in the cell. Method 3, a transition zone and a larger CWH
// bring mixed precipitation and held liquid water into the balance.
TEST_F(SnowFixture, FiveDaysCloseTheMassBalanceOfEveryCell) {
    snow_section_text s;
    s.method = "3";
    s.transzone = "1";
    s.CWH = "0.2";
    s.T0 = "-0.5";
    ASSERT_EQ(Build(s), 0) << os.str();
    const float t[5] = {-6.0f, -1.0f, 0.5f, 3.0f, 8.0f};
    const float p[5] = {12.0f, 6.0f, 4.0f, 0.5f, 9.0f};
    // Index 0 is unused, so that the sums share the grids' counting from 1.
    double in[4][4] = {}, out[4][4] = {};
    for (int d = 0; d < 5; ++d) {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // The offset r - c runs from -2 to 2, so cells differ on the same day: on the
                // third day cell 3,1 has 2.5 degrees and cell 1,3 has -1.5.
                temperature[r][c] = t[d] + static_cast<float>(r - c);
                night[r][c] = temperature[r][c] - 3.0f;
                // Scaled by the column: over the five days column 1 gets 31.5 mm and column 3 gets
                // 94.5 mm.
                precipitation[r][c] = p[d] * static_cast<float>(c);
            }
        snow->Step(24, 1 + d, 3, 2000);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // The outflow of the cell outside the domain is the no-data value -9999, which is
                // no amount of water.
                if (r == 1 && c == 1) continue;
                in[r][c] += precipitation[r][c];
                out[r][c] += snow->own.outflow[r][c];
            }
    }
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            if (r == 1 && c == 1) continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const double storage = snow->own.solid[r][c] + snow->own.liquid[r][c];
            // Without any outflow the balance would close merely by storing everything, and the
            // melt would go untested.
            EXPECT_GT(out[r][c], 0.0);
            EXPECT_NEAR(in[r][c], out[r][c] + storage, 1e-4);
            EXPECT_FLOAT_EQ(snow->own.total[r][c], static_cast<float>(storage));
        }
}

// Each case changes one field of an otherwise valid section through a pointer to member, then
// checks the status and the message. A refusal gives its own code; the T0 case only warns, goes on
// with status 0 and raises T0R to T0.
TEST_F(SnowFixture, SetUpFaultsAndWarnings) {
    struct Case {
        const char* what;
        std::string snow_section_text::* field;
        const char* value;
        bool glacier;
        bool night;
        int status;
        const char* message;
    };
    // The two step lengths stand on either side of the limit: 720 minutes set up without a night
    // temperature, 721 fail with status 33.
    const Case cases[] = {
        {"melt method 0", &snow_section_text::method, "0", false, true, 17, "melt method 0 is none of"},
        {"glacier method 3", &snow_section_text::glacier_method, "3", true, true, 70,
         "error: method for glacier melt must be 1 (t-index)\n or 2 (t-index with correction by radiation)\n"},
        {"720 minutes need no night temperature", &snow_section_text::time_step, "720", false, false, 0, ""},
        {"721 minutes do", &snow_section_text::time_step, "721", false, false, 33, "temperature_night not found"},
        {"T0 above T0R", &snow_section_text::T0, "1", false, true, 0,
         "   das kann nicht sein, es wurde T0R = T0 gesetzt !                    \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Grids are registered anew so that the ice_firn grid of the glacier case does not reach
        // the cases after it, whose text has no glacier section.
        AddGrids(c.night);
        // No cell is a glacier; the presence of the grid is enough for the glacier section to be
        // read and its method checked.
        if (c.glacier) model->AddGrid("ice_firn", -9999.0f);
        snow_section_text s;
        s.*c.field = c.value;
        s.glacier_section = c.glacier;
        // Clears the messages of earlier cases, which could otherwise satisfy the search below.
        os.str("");
        const int status = Build(s);
        EXPECT_EQ(status, c.status) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        if (c.field == &snow_section_text::T0) {
            EXPECT_FLOAT_EQ(snow->section.melt.T0R, 1.0f);
        }
    }
    // T0 equal to T0R is allowed: the warning comes only when T0 is strictly above.
    AddGrids(true);
    snow_section_text same;
    same.T0 = "0";
    os.str("");
    ASSERT_EQ(Build(same), 0);
    EXPECT_EQ(os.str().find("das kann nicht sein"), std::string::npos);
}

// At -5 degrees the 4 mm would fall as snow everywhere. Lake cell 2,2 holds water, so they count
// as rain and leave as outflow in the same step; lake cell 3,3 has an empty pond and takes them as
// snow.
TEST_F(SnowFixture, PondedLakeCellsTakeRainAndLandUseNodataKeepsTheAlbedo) {
    Fill(night, -5.0f);
    Fill(temperature, -5.0f);
    Fill(precipitation, 4.0f);
    float** lakes = model->AddGrid("lake_codes", 0.0f);
    float** pond = model->AddGrid("ponding_storage", 0.0f);
    lakes[2][2] = 1.0f;
    pond[2][2] = 0.5f;
    lakes[3][3] = 1.0f;  // a lake without water freezes over
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    // Replaces the snow section, which Build has already read, by the one that InitLakeModel looks
    // for.
    dir.Write("run.$$$", "[lake_model]\n1 flow control parameter\n");
    snow->InitLakeModel("[lake_model]");
    snow->Step(24, 10, 1, 2000);
    EXPECT_FLOAT_EQ(snow->own.rain_rate[2][2], 4.0f);
    EXPECT_FLOAT_EQ(snow->own.snow_rate[2][2], 0.0f);
    EXPECT_FLOAT_EQ(snow->own.outflow[2][2], 4.0f);
    EXPECT_FLOAT_EQ(snow->own.snow_rate[3][3], 4.0f);
    // 4 mm is no snow cover: the land use would give the albedo, but the
    // cell has none.
    EXPECT_FLOAT_EQ(albedo[3][3], 0.2f);
}

// The same call is made twice on one model: without a lake grid it warns and switches lakes off,
// and once a lake grid exists it throws 28 for want of a pond grid. The grids are thus looked up
// at the call and not at Build.
TEST_F(SnowFixture, LakeSetUpWarnsWithoutALakeGridAndNeedsAPond) {
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    os.str("");
    snow->InitLakeModel("[lake_model]");
    EXPECT_EQ(os.str(),
              "WARNING --> no LAKE-grid was found in snow_model\nLake modelling is switched off for snow_model.\n");
    EXPECT_EQ(snow->lake_flag, 0);
    model->AddGrid("lake_codes", 1.0f);
    dir.Write("run.$$$", "[lake_model]\n1 flow control parameter\n");
    EXPECT_THROWS_CODE(snow->InitLakeModel("[lake_model]"), 28);
    EXPECT_NE(os.str().find("LAKE-grid was found, but no POND-Grid."), std::string::npos);
}

// Zone 2 (column 3) as a glacier: ice in rows 1 and 2, firn in row 3.
struct GlacierFixture : SnowFixture {
    float** ice_firn = nullptr;
    // One row of values with a column per subbasin; column 0 is unused. The row starts at zero, so
    // a value in it comes from the model.
    float qg_rows[1][4] = {};
    float* qg[1] = {qg_rows[0]};

    // Code 1 marks ice and code 2 firn. The section is taken by value, so switching on its glacier
    // part leaves the caller's copy alone.
    int BuildGlacier(snow_section_text s = {}) {
        ice_firn = model->AddGrid("ice_firn", -9999.0f);
        ice_firn[1][3] = ice_firn[2][3] = 1.0f;
        ice_firn[3][3] = 2.0f;
        s.glacier_section = true;
        return Build(s);
    }
};

TEST_F(GlacierFixture, ReservoirsRecedeAndWriteTheirSubbasinInQg) {
    Fill(temperature, -5.0f);
    Fill(night, -5.0f);
    ASSERT_EQ(BuildGlacier(), 0) << os.str();
    // The initial outflows go to every zone, glacier or not.
    EXPECT_FLOAT_EQ(snow->glacier.outflow[1].ice, 1.0f);
    EXPECT_FLOAT_EQ(snow->glacier.outflow[2].ice, 1.0f);
    EXPECT_EQ(snow->glacier.zone_flags[1], 0);
    EXPECT_EQ(snow->glacier.zone_flags[2], 1);
    const int subbasins[5] = {0, 0, 3, 0, 0};  // zone code 2 is subbasin 3
    // Both calls come before Step, which writes the glacier outflow through them. The second
    // argument is the largest zone code, so the array needs one element more than that.
    snow->SetQg(qg);
    snow->SetSubbasinCodeIndex(subbasins, 4);
    snow->Step(24, 10, 1, 2000);
    // In frost nothing melts into the reservoir, so the initial 1 mm only recedes: one day with
    // kice = 1 leaves exp(-1) = 0.368.
    EXPECT_NEAR(snow->glacier.outflow[2].ice, 0.368f, 5e-4f);
    // Zone code 2 is translated through the table, so its outflow lands in column 3 and not in
    // column 2.
    EXPECT_NEAR(qg_rows[0][3], 0.368f, 5e-4f);
    EXPECT_FLOAT_EQ(qg_rows[0][1], 0.0f);
    EXPECT_FLOAT_EQ(snow->glacier.outflow[1].ice, 1.0f);  // no glacier, no reservoir
}

TEST_F(GlacierFixture, WarmStepMeltsBareIceAndFirnIntoTheZoneMeans) {
    Fill(temperature, 2.0f);
    snow_section_text s;
    s.kice = "1e-6";  // the reservoir passes its input on at once
    ASSERT_EQ(BuildGlacier(s), 0) << os.str();
    snow->Step(24, 10, 7, 2000);
    // Bare ice melts at DDFice 7 times 2 degrees = 14 mm, firn at 5 times 2 = 10 mm. No snow lies
    // on the cells to hold this back.
    EXPECT_FLOAT_EQ(snow->own.ice[1][3], 14.0f);
    EXPECT_FLOAT_EQ(snow->own.firn[3][3], 10.0f);
    EXPECT_FLOAT_EQ(snow->own.ice[3][3], 0.0f);
    // The mean is over all three cells of the zone, not only those with ice: two ice cells with 14
    // mm each give 28 / 3, and the single firn cell gives 10 / 3.
    EXPECT_NEAR(snow->glacier.inputs[2].ice, 28.0 / 3.0, 1e-5);
    EXPECT_NEAR(snow->glacier.inputs[2].firn, 10.0 / 3.0, 1e-5);
    EXPECT_NEAR(snow->glacier.outflow[2].ice, 28.0f / 3.0f, 1e-4f);
}

// Two ways for zone 2 to have no subbasin: its entry in the table is 0, or the code lies above the
// largest one passed in. Both end with code 57.
TEST_F(GlacierFixture, AGlacierCodeThatIsNoSubbasinFailsAtWiring) {
    ASSERT_EQ(BuildGlacier(), 0) << os.str();
    const int subbasins[3] = {0, 1, 0};  // the soil model knows code 1 only
    os.str("");
    EXPECT_THROWS_CODE(snow->SetSubbasinCodeIndex(subbasins, 2), 57);
    EXPECT_NE(os.str().find("the glacier zone 2 of \"ice_firn\" is no subbasin"), std::string::npos) << os.str();
    EXPECT_THROWS_CODE(snow->SetSubbasinCodeIndex(subbasins, 1), 57);  // beyond the largest code
}

}  // namespace

namespace {

TEST_F(SnowFixture, BareCellsTakeTheAlbedoOfTheirLandUseAtTheirOwnElevation) {
    // Sample days that move 1 day per 100 m: the albedo on a day depends
    // on the elevation.
    std::vector<landuse_class> table(2);
    table[0].SetCode(1);
    std::ostringstream log;
    table[1].ParseBlock(log,
                        " 1 meadow { method = VariableDayCount; RootDist = 1; TReduWet = 1; HReduDry = 1;"
                        " JulDays = 50 250; AltDep = 0.01 0.01; Albedo = 0.1 0.5; LAI = 1 1; rsc = 1 1; Z0 = 1 1;"
                        " VCF = 1 1; RootDepth = 1 1; }\n",
                        "VariableDayCount");
    // The context only points into the vector, so the table must neither grow nor go away while
    // the snow model uses it.
    model->ctx.landuse_table = table.data();
    float** use = nullptr;
    // Table entries may have no label, so the pointer is tested before the name is compared.
    for (int k = 1; k < gridmaxanzahl; ++k)
        if (model->table[k].label && *model->table[k].label == "landuse1") use = model->table[k].grid;
    ASSERT_NE(use, nullptr);
    Fill(use, 1.0f);
    float** elevation = model->table[2].grid;
    // Only this cell is raised. At 1 day per 100 m it lies 12 days apart from the cells at 500 m;
    // on a straight line between the sample albedos 0.1 and 0.5 over 200 days that is a difference
    // of 0.024.
    elevation[2][3] = 1700.0f;
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    snow->Step(24, 15, 4, 2000);
    const float expected = table[1].GetAlbedoByDate(log, 15, 4, 2000, 1, 2, 3, 1700.0f);
    EXPECT_FLOAT_EQ(albedo[2][3], expected);
    // These two inequalities give the check above its force: if 500 m, or 3 m (the cell's column
    // number), led to the same albedo, a wrong elevation would pass unnoticed.
    EXPECT_NE(expected, table[1].GetAlbedoByDate(log, 15, 4, 2000, 1, 3, 2, 500.0f));
    EXPECT_NE(expected, table[1].GetAlbedoByDate(log, 15, 4, 2000, 1, 2, 3, 3.0f));
    EXPECT_FLOAT_EQ(albedo[3][2], table[1].GetAlbedoByDate(log, 15, 4, 2000, 1, 3, 2, 500.0f));
    // The land-use table is local to this test and dies before the fixture's destructor runs, so
    // the snow model is released here.
    snow->Release();
    snow.reset();
}

}  // namespace

namespace {

TEST_F(SnowFixture, TracerMassFallsWithTheSnowAndLeavesWithItsOutflow) {
    Fill(temperature, -5.0f);
    Fill(night, -5.0f);
    Fill(precipitation, 10.0f);
    float** input = model->AddGrid("concflux_tracer_1_input", 2.0f);  // mass per mm
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    // Tracers count from 1; element 0 is only a filler.
    std::vector<tracer_info> tracers(2);
    tracers[1].name = "tri";
    tracers[1].max_conc = 1000.0;
    // Without decay the mass changes only by input and outflow, so it can be balanced exactly.
    tracers[1].half_time = fq::kNoHalfTime;
    tracers[1].statcode = 2001;  // every zone, a line per step
    tracers[1].statext = "sta";
    int status = -1;
    snow->SetupTracers(status, 1, tracers.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << os.str();
    // The input grid is found by its name, which carries the tracer's number.
    ASSERT_EQ(snow->tracer_records[1].input_flux_grid, input);
    float** stored = snow->tracer_records[1].storage_grid;
    snow->Step(24, 10, 1, 2000);  // 10 mm of snow bring 20
    EXPECT_FLOAT_EQ(stored[2][2], 20.0f);
    const zone_record& zone = snow->tracer_records[1].zones[2];
    EXPECT_DOUBLE_EQ(zone.sx / zone.RelCellSum, 20.0);  // the zone's mean stored mass
    Fill(temperature, 5.0f);
    Fill(night, 5.0f);
    Fill(precipitation, 0.0f);
    snow->Step(24, 11, 1, 2000);  // all of it melts
    const float q = snow->own.outflow[2][2];
    ASSERT_GT(q, 0.0f);
    // The flux grid holds mass per mm, so it becomes a mass only when multiplied by the outflow in
    // mm.
    const float out = snow->tracer_records[1].flux_grid[2][2] * q;
    EXPECT_NEAR(out + stored[2][2], 20.0f, 1e-4f);
    // The mass leaves in the same share as the water: outflow divided by outflow plus what stays
    // as snow and liquid.
    EXPECT_NEAR(out, 20.0f * q / (q + snow->own.solid[2][2] + snow->own.liquid[2][2]), 1e-4f);
    snow->ReleaseTracers();
}

// Rain on a snow-free cell passes in the same step with all it brings,
// whether below 1 mm or not a whole number: the cell's mass closes.
TEST_F(SnowFixture, RainOnBareGroundTakesItsSubstanceWhateverItsAmount) {
    Fill(temperature, 8.0f);
    Fill(night, 8.0f);
    model->AddGrid("concflux_tracer_1_input", 3.0f);  // mass per mm
    ASSERT_EQ(Build(snow_section_text{}), 0) << os.str();
    std::vector<tracer_info> tracers(2);
    tracers[1].name = "tri";
    tracers[1].max_conc = 1000.0;
    tracers[1].half_time = fq::kNoHalfTime;
    int status = -1;
    snow->SetupTracers(status, 1, tracers.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << os.str();
    float** stored = snow->tracer_records[1].storage_grid;
    // Mass left in the cell after the last step; it is part of what the next step can give off.
    double held = 0.0;
    int day = 10;
    // Each amount brings three times its depth in mass: 0.4 mm bring 1.2 and 2.5 mm bring 7.5.
    for (float p : {0.4f, 0.99f, 1.7f, 0.2f, 2.5f}) {
        Fill(precipitation, p);
        snow->Step(24, day++, 6, 2000);
        const double q = snow->own.outflow[2][2];
        EXPECT_FLOAT_EQ(static_cast<float>(q), p);
        const double out = snow->tracer_records[1].flux_grid[2][2] * q;
        EXPECT_NEAR(held + 3.0 * p, out + stored[2][2], 1e-6 * (held + 3.0 * p)) << "rain " << p;
        // Stricter than the balance before it: the outflow carries just this step's input, so
        // nothing may gather in the cell from one rain to the next.
        EXPECT_NEAR(out, 3.0 * p, 1e-6 * 3.0 * p) << "rain " << p;
        held = stored[2][2];
    }
    snow->ReleaseTracers();
}

}  // namespace
