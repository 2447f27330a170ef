// The set-up of the evapotranspiration model: its section checks, the grids
// it needs and registers, its lake settings.
#include <gtest/gtest.h>

#include <functional>

#include "et_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::et_section_text;
using Fixture = fqtest::EtFixture;
using Model = fqtest::et_model;

// Every row changes a section that is otherwise accepted, so the code and message it expects
// belong to that one change. The order of the checks shows too: Penman-Monteith with h 0 expects
// 10 although its radiation grids are absent as well, which alone would give 46. Coefficients are
// therefore judged before the search for data grids, and moving that search forward would break
// the row.
TEST(EtSetup, SectionChecksRefuseWithTheirCodeAndMessage) {
    struct Case {
        const char* name;
        // Changes the section text before the model is built from it; an empty body leaves the
        // fault to the grids or layers alone.
        std::function<void(et_section_text&)> edit;
        std::function<void(Model&)> prepare;  // grids or layers beyond temperature and landuse1
        int code;
        // A part of the expected log, not the whole of it. The row keeps a bare pointer, so the
        // text must outlive the loop over the rows.
        const char* message;
    };
    // Satisfies the radiation requirement, so that a row can reach another check: Penman-Monteith
    // then fails for its humidity and not already for its radiation.
    auto radiation = [](Model& f) { f.Grid("global_radiation", 3000.0f); };
    // The first number without a row, whichever rows the table has.
    const std::string unknown = std::to_string(et_method::kEnd);
    // Kept in a named string because the table stores its c_str(); a temporary would be gone
    // before the message is compared.
    const std::string unknown_message = "method " + unknown + " is none of 1 (Penman-Monteith), 2 (Hamon)";
    // The values are chosen to break one rule at a time. Both c0 rows still sum to 1 (0.049 +
    // 0.351 + 0.3 + 0.3 and 0.51 + 0.19 + 0.2 + 0.1), so the range check must catch them, not the
    // sum. CS "0 1 0 1" is x + x^3, whose slope 1 + 3x^2 is nowhere 0. For a - |b| and a + |b|,
    // 0.75 with 0.5 gives 0.25 and 1.25, so just the upper limit fails; 0.75 with -1 gives -0.25
    // and 1.75, and there the lower limit is the one reported.
    const Case cases[] = {
        {"Hamon with two layers", [](et_section_text&) {}, [](Model& f) { f.UseLayers(2); }, 44,
         "for unlayered Vegetation. Actual parameters: method: 2, number of layers: 2\n"},
        {"Wendling at 720 minutes", [](et_section_text& s) { s.method = "3", s.time_step = "720"; }, radiation, 44,
         "The actual time step is less than 1440 min.\nactual parameters: method: 3, timestep: 720 minutes\n"},
        {"unknown method", [&](et_section_text& s) { s.method = unknown; }, nullptr, 44, unknown_message.c_str()},
        {"11 PEC values", [](et_section_text& s) { s.PEC = "1 1 1 1 1 1 1 1 1 1 1"; }, nullptr, 45,
         "there have to be 12 (monthly) values for the PEC-parameter for \nHAMON-evaporation"},
        // Named on its own line, not blamed on the Haude line after it.
        {"text after the PEC values", [](et_section_text& s) { s.PEC += " PEC values"; }, nullptr, 45,
         "run.$$$, line 5, holds the twelve values only; after them stands: PEC values"},
        {"Wendling without radiation or sunshine", [](et_section_text& s) { s.method = "3"; }, nullptr, 46,
         "Sonnenscheindauer (SSD, in 1/1)  bzw.  Globalstrahlung  (RG, in Wh/m^2).\n"},
        {"Penman-Monteith without radiation or sunshine", [](et_section_text& s) { s.method = "1"; }, nullptr, 46,
         "oder Nettostrahlung (RN, auch in Wh/m^2) (entweder RG oder RN!)\n"},
        {"Penman-Monteith without humidity", [](et_section_text& s) { s.method = "1"; }, radiation, 46,
         "Dampfdruck (e, in mbar) bzw. relative Luftfeuchtigkeit (RLF, in 1/1).\n"},
        {"Haude without humidity", [](et_section_text& s) { s.method = "4"; },
         [](Model& f) { f.Grid("temperature_14", 25.0f); }, 46, "Dampfdruck (e, in mbar)"},
        // The line after the text names the labels of the 14 o'clock values.
        {"Haude without humidity, the names", [](et_section_text& s) { s.method = "4"; },
         [](Model& f) { f.Grid("temperature_14", 25.0f); }, 46,
         "in 1/1).\n-------------------------------------------------------------------\nevapotranspiration method "
         "4 needs a meteorological variable named \"vapor_pressure_14\" (in mbar) or \"air_humidity_14\""},
        {"Wendling without radiation or sunshine, the names", [](et_section_text& s) { s.method = "3"; }, nullptr, 46,
         "evapotranspiration method 3 needs a meteorological variable named \"sunshine_duration\""},
        {"c0 0.049", [](et_section_text& s) { s.c = "0.049 0.351 0.3 0.3"; }, nullptr, 10,
         "Anteil diffuser Strahlung an max. moegl. Strahlung ist mit 0.049 zu klein (0.05 ... 0.5)\n"},
        {"c0 0.51", [](et_section_text& s) { s.c = "0.51 0.19 0.2 0.1"; }, nullptr, 10,
         "ist mit 0.51 zu gross (0.05 ... 0.5)\n"},
        {"c0 nan", [](et_section_text& s) { s.c = "nan 0.3 0.3 0.2"; }, nullptr, 10,
         "run.$$$, line 27, [evapotranspiration], c[0]: nan; expected a finite number"},
        {"c sum 1.02", [](et_section_text& s) { s.c = "0.2 0.3 0.3 0.22"; }, nullptr, 10,
         " derzeitige Summe: 0.2 + 0.3 + 0.3 + 0.22 = 1.02\n"},
        {"c1 nan", [](et_section_text& s) { s.c = "0.2 nan 0.3 0.2"; }, nullptr, 10, "c[1]: nan; expected a finite number"},
        {"CS without a relation", [](et_section_text& s) { s.CS = "0.3 0 0 0"; }, nullptr, 10,
         "Es muss mindestens eine lineare Beziehung hergestellt werden\nzwischen der relativen Strahlung und der "
         "Sonnenscheindauer\nCS[0]=0.3, CS[1]=0, CS[2]=0, CS[3]=0\n\n"},
        {"CS without a root in 0..1", [](et_section_text& s) { s.CS = "0 1 0 1"; }, nullptr, 10,
         "Es wurde keine Nullstelle zwischen 0 und 1 gefunden!\nCS[0]=0, CS[1]=1, CS[2]=0, CS[3]=1\n\nBesser"},
        {"day share 1.5", [](et_section_text& s) { s.share = "1.5 0"; }, nullptr, 10,
         "gelesen: Amplitude_Anteil_Tag: 1.5\n"},
        {"day share -0.1", [](et_section_text& s) { s.share = "-0.1 0"; }, nullptr, 10,
         "gelesen: Amplitude_Anteil_Tag: -0.1\n"},
        {"day share nan", [](et_section_text& s) { s.share = "nan 0"; }, nullptr, 10, "Amplitude_Anteil_Tag: nan"},
        {"day share without dtj", [](et_section_text& s) { s.share = "0.5"; }, nullptr, 10,
         "Fehler beim Lesen der Aufteilungsrate der Temperaturamplitude auf Tag/Nacht"},
        // tau = a + b cos(...) of the year must stay a share of the sun.
        {"transmissivity down to 0", [](et_section_text& s) { s.ab = "0.05 0.05"; }, nullptr, 10,
         "[evapotranspiration], the lowest transmissivity a - |b|: 0; expected a number in (0, 1]"},
        {"transmissivity negative in winter", [](et_section_text& s) { s.ab = "0.75 -1"; }, nullptr, 10,
         "the lowest transmissivity a - |b|: -0.25; expected"},
        {"transmissivity above 1 in summer", [](et_section_text& s) { s.ab = "0.75 0.5"; }, nullptr, 10,
         "the highest transmissivity a + |b|: 1.25; expected a number in (0, 1]"},
        {"Penman-Monteith with h 0", [](et_section_text& s) { s.method = "1", s.h = "0"; }, nullptr, 10,
         "height scale h of the temperature amplitude must be above 0 m, not 0"},
        {"no temperature", [](et_section_text&) {},
         [](Model& f) { f.model->table[2].label = "air_temperature"; }, 33, "Wether "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each row: grids, layer counts and the renamed label of one row must not
        // reach the next.
        Model f;
        et_section_text s;
        c.edit(s);
        // Rows without extra grids hold nullptr here, and calling an empty std::function would
        // throw.
        if (c.prepare) c.prepare(f);
        // Drops whatever the preparation logged, so the message searched for below must come from
        // Build.
        f.os.str("");
        EXPECT_EQ(f.Build(s), c.code) << f.os.str();
        EXPECT_NE(f.os.str().find(c.message), std::string::npos) << f.os.str();
        // A refused set-up leaves nothing behind: its grid label is not in the table and the
        // control file pointer is null again.
        EXPECT_EQ(f.Registered("pot_transpiration0"), nullptr);
        EXPECT_EQ(f.et->control_file, nullptr);
    }
}

// Both ends of the c0 range, 0.05 and 0.5, are valid. The third set sums to 1.005 and passes,
// while 1.02 is refused above, so the sum is compared with a tolerance and not for equality.
TEST_F(Fixture, CoefficientsAtTheirBoundsAreAccepted) {
    const char* const accepted[] = {"0.05 0.45 0.3 0.2", "0.5 0.1 0.2 0.2", "0.2 0.3 0.3 0.205"};
    for (const char* c : accepted) {
        et_section_text s;
        s.c = c;
        EXPECT_EQ(Build(s), 0) << c << "\n" << os.str();
    }
    // The extremum of the recommended cubic lies at 0.243.
    EXPECT_NEAR(et->section.x0, 0.24308, 1e-4);
    // For a cubic, x0 is the extremum; for the linear and quadratic relations that follow, it is
    // the zero of the relation itself: -0.5 + 2x = 0 gives 0.25.
    et_section_text s;
    s.CS = "-0.5 2 0 0";  // linear: no sunshine below 0.25
    ASSERT_EQ(Build(s), 0);
    EXPECT_FLOAT_EQ(et->section.x0, 0.25f);
    // The extremum of this parabola lies at x = 0, so expecting 0.3 shows that the positive zero
    // of x^2 - 0.09 is taken.
    s.CS = "-0.09 0 1 0";  // quadratic: root 0.3
    ASSERT_EQ(Build(s), 0);
    EXPECT_NEAR(et->section.x0, 0.3f, 1e-6);
}

// The arguments are p and q of x^2 + p x + q, and the result is the number of distinct real roots.
// For p = -3, q = 2 the roots are 1.5 -+ sqrt(2.25 - 2), that is 1 and 2.
TEST_F(Fixture, SolveQuadraticGivesTheRealRootsSmallerFirst) {
    ASSERT_EQ(Build(et_section_text{}), 0);
    float x1 = -1.0f, x2 = -1.0f;
    EXPECT_EQ(et->SolveQuadratic(-3.0f, 2.0f, x1, x2), 2);  // (x - 1)(x - 2)
    EXPECT_FLOAT_EQ(x1, 1.0f);
    EXPECT_FLOAT_EQ(x2, 2.0f);
    // (x + 1)^2: the discriminant is 0, one root is counted, yet both outputs receive it.
    EXPECT_EQ(et->SolveQuadratic(2.0f, 1.0f, x1, x2), 1);
    EXPECT_FLOAT_EQ(x1, -1.0f);
    EXPECT_FLOAT_EQ(x2, -1.0f);
    // x^2 + 1 has no real root and both outputs are set to 0. As 0 can also be a genuine root, a
    // caller has to look at the count first.
    EXPECT_EQ(et->SolveQuadratic(0.0f, 1.0f, x1, x2), 0);
    EXPECT_EQ(x1, 0.0f);
    EXPECT_EQ(x2, 0.0f);
}

// Grids for everything except the elevation model come first, so the first Build can fail for that
// reason alone; adding the one grid then makes the same section pass.
TEST_F(Fixture, PenmanMonteithBuildsOnceItsSetUpHolds) {
    for (const char* label : {"global_radiation", "air_humidity", "wind_speed", "temperature_night", "albedo",
                              "leaf_area_index1", "root_depth1", "vegetation_coverage_degree1",
                              "SurfaceCanopyResistance1", "SurfaceIntercepResistance1", "RoughnessLength1",
                              "SurfaceEvaporationResistance"})
        Grid(label, 1.0f);
    et_section_text s;
    s.method = "1";
    EXPECT_EQ(Build(s), 33);  // the elevation model is missing
    EXPECT_NE(os.str().find("[elevation_model] not found in memory"), std::string::npos);
    Grid("[elevation_model]", 500.0f);
    os.str("");
    EXPECT_EQ(Build(s), 0) << os.str();
    EXPECT_NE(Registered("pot_transpiration0"), nullptr);
    // The control file pointer is null after a successful set-up as well, not just after a
    // refusal.
    EXPECT_EQ(et->control_file, nullptr);
}

TEST_F(Fixture, DataKindsFoundSetTheMask) {
    Grid("global_radiation", 1.0f);
    Grid("net_radiation", 1.0f);
    Grid("sunshine_duration", 0.5f);
    Grid("albedo", 0.2f);
    et_section_text s;
    s.method = "3";
    ASSERT_EQ(Build(s), 0) << os.str();
    // Net radiation wins over global radiation, counted once.
    EXPECT_EQ(et->mask.bits, et_mask::kTemperature + et_mask::kSunshine + et_mask::kRadiation);
    // With both radiation grids present, this flag tells which kind the radiation pointer refers
    // to; the mask bit is the same for either.
    EXPECT_EQ(et->mask.net_radiation, 1);
    EXPECT_EQ(et->grids.radiation, Registered("net_radiation"));
    // Haude looks only at the 14 h grids.
    et->Release();
    et.reset();
    Grid("temperature_14", 25.0f);
    // A decoy: without the _14 suffix it must add no humidity bit for Haude. The radiation and
    // sunshine grids registered earlier must leave no bit either.
    Grid("air_humidity", 0.5f);
    Grid("vapor_pressure_14", 10.0f);
    s.method = "4";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_EQ(et->mask.bits, et_mask::kTemperature + et_mask::kVapourPressure);
    EXPECT_EQ(et->grids.day_temperature, Registered("temperature_14"));
}

TEST_F(Fixture, RegistersItsGridsPerLayerWithLayerFileNames) {
    et_section_text s;
    ASSERT_EQ(Build(s), 0) << os.str();
    // In table order: three grids for layer 0, three for layer 1, then five without a layer. Layer
    // 0 keeps the file name of the section, and layer 1 gets _Layer_1 before the extension.
    const char* const labels[] = {"pot_transpiration0", "real_transpiration0", "potential_InterceptionEvap0",
                                  "pot_transpiration1", "real_transpiration1", "potential_InterceptionEvap1",
                                  "potential_evaporation", "real_evaporation", "snow_evaporation",
                                  "AspectCorrectedGlobalRadiation", "SSDTemp"};
    const char* const files[] = {"etp.grd", "etr.grd", "eip.grd", "etp_Layer_1.grd", "etr_Layer_1.grd",
                                 "eip_Layer_1.grd", "evap.grd", "evar.grd", "snow.grd", "correctedradiation",
                                 "SSDTemp"};
    // After the zone grid and the two grids of the fixture.
    for (int i = 0; i < 11; ++i) {
        const gridinfo_entry& e = model->table[4 + i];
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(e.label.has_value()) << i;
        EXPECT_EQ(*e.label, labels[i]);
        EXPECT_EQ(e.file_name, files[i]);
    }
    // The fill values differ: the potential rate starts at 0 inside the domain and at -9999
    // outside, whereas SSDTemp starts at -9999 inside the domain too.
    float** ssd = Registered("SSDTemp");
    float** etp = Registered("pot_transpiration0");
    EXPECT_EQ(etp[1][1], -9999.0f);
    EXPECT_EQ(etp[2][2], 0.0f);
    EXPECT_EQ(ssd[2][2], -9999.0f);
    // Release has to empty the slots the model took, 4 to 14; the first and the last of them are
    // checked.
    et->Release();
    et.reset();
    EXPECT_FALSE(model->table[4].label.has_value());
    EXPECT_FALSE(model->table[14].label.has_value());
}

TEST_F(Fixture, AFullGridTableIsRefused) {
    // Leaves five slots below gridmaxanzahl for a model that registers eleven grids, so the table
    // runs out during the set-up.
    for (int k = 4; k < gridmaxanzahl - 5; ++k) Grid("filler" + std::to_string(k), 0.0f);
    et_section_text s;
    EXPECT_EQ(Build(s), 12);
    EXPECT_NE(os.str().find("kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"), std::string::npos);
}

// Lake settings are read by a separate call after Build. Without a lake_codes grid that call warns
// and carries on instead of throwing.
TEST_F(Fixture, LakeSettings) {
    et_section_text s;
    ASSERT_EQ(Build(s), 0);
    os.str("");
    et->InitLakeModel("[lake_model]");
    EXPECT_EQ(os.str(),
              "WARNING --> no LAKE-grid was found in evapotranspiration\n"
              "Lake modelling is switched off for evapotranspiration.\n");

    // lake_codes alone: the ponding grid normally comes from the soil model.
    Grid("lake_codes", 1.0f);
    struct Case {
        const char* lake_section;
        int code;
        const char* message;
    };
    // The order of the rows matters: the first two run without a ponding grid, the third adds it,
    // and the fourth succeeds because it is still there.
    const Case cases[] = {
        {"[lake_model]\n0 lakes off\n", 0, ""},
        {"[lake_model]\n1 lakes on\n1 init\n0.08 albedo\n0.001 z0\n", 28,
         "LAKE-grid was found, but no POND-Grid. For using lakes,\nboth grids as well as the MAXPOND grid must be "
         "present."},
        {"[lake_model]\n1 lakes on\n3 init\n0.08 albedo\n0.001 z0\n", 211,
         "Error in initialization method for [lake_model].\nAllowed values are 1 (no change of grids) or 2 (adjust "
         "DEM, SLOPE, DRAIN).\nIn either case"},
        {"[lake_model]\n1 lakes on\n2 init\n0.08 albedo\n0.001 z0\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lake_section);
        // Added once, just before the row that needs it; from here on the missing-grid error 28
        // can no longer hide the check of the initialization method.
        if (c.code == 211) Grid("ponding_storage", 5.0f);
        s.lake_section = c.lake_section;
        // Build accepts even the rows with a faulty lake section; their errors appear in
        // InitLakeModel.
        ASSERT_EQ(Build(s), 0);
        os.str("");
        // InitLakeModel reports an error by throwing its code; a call that throws nothing counts
        // as 0.
        const int code = fqtest::ThrownCode([&] { et->InitLakeModel("[lake_model]"); }).value_or(0);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        EXPECT_EQ(et->control_file, nullptr);
    }
    // The model left over from the last row: lakes on, initialization method 2, with the ponding
    // grid linked by pointer to the registered one.
    EXPECT_EQ(et->lake.flag, 1);
    EXPECT_FLOAT_EQ(et->lake.albedo, 0.08f);
    EXPECT_EQ(et->grids.ponding, Registered("ponding_storage"));
}

}  // namespace
