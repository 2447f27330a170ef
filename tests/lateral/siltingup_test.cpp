/*
 * Runs the silting-up class on the 3 x 3 grid, from reading its section through set-up checks to
 * steps, statistics and tracers. Each step takes the rain grid, adds the surface storage if
 * routing is present, and splits the water: the direct runoff goes to its own grid and the rest
 * back into the rain grid. Tests therefore refill the rain before each step and check the balance
 * of both parts. Energy and rain pause stay in the class's grids between steps, and tracers are
 * set up only after a successful Build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "control/multilayer_landuse_class.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "lateral/kinetic_energy.h"
#include "lateral/siltingup_tracers.h"
#include "siltingup_fixture.h"

namespace {

using fqtest::siltingup_section_text;
using SiltingUp = fqtest::SiltingUpFixture;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(SiltingUp, ACodesLineTakesOneValuePerListedZoneForTheZonesUpToTheNext) {
    siltingup_section_text s;
    s.codes = "1 3 8";
    s.ParA = "0.1 0.3 0.8";
    ASSERT_EQ(Build(s), 0) << os.str();
    // Index 0 is unused. Zones 1 and 2 take the 0.1 listed for zone 1, zones 3 to 7 the 0.3 of
    // zone 3, and zone 8 its own 0.8.
    const double expected[9] = {0, 0.1, 0.1, 0.3, 0.3, 0.3, 0.3, 0.3, 0.8};
    for (int z = 1; z <= 8; ++z) {
        SCOPED_TRACE(z);
        EXPECT_DOUBLE_EQ(silt->ParA[static_cast<std::size_t>(z)], expected[z]);
    }
    // A listed zone holds its own code, a zone that inherits its value holds -1.
    EXPECT_EQ(silt->listed_codes, (std::vector<int>{0, 1, -1, 3, -1, -1, -1, -1, 8}));
}

TEST_F(SiltingUp, AFaultyParameterBlockIsError10WithTheHelpText) {
    struct Case {
        const char* codes;
        const char* ParA;
        const char* message;
    };
    // The grid has the zones 1 to 8, so both 9 and 0 are refused. ParA[8] names the zone, not the
    // position: the unreadable value is the third on its line.
    const Case cases[] = {
        {"1 x 8", "0.1 0.1", "error reading code[1] for SiltingUpModel"},
        {"1 9", "0.1 0.1", "error! there is no code 9 (from "},
        {"0 8", "0.1 0.1", "error! there is no code 0 (from "},
        {"1 3 8", "0.1 0.2 x", "error reading ParA[8] for SiltingUpModel (minimum rainpause)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        // Empties the log, or a message of the case before could satisfy the search.
        os.str("");
        siltingup_section_text s;
        s.codes = c.codes;
        s.ParA = c.ParA;
        EXPECT_EQ(Build(s), 10);
        EXPECT_TRUE(Has(os.str(), c.message)) << os.str();
        EXPECT_TRUE(Has(os.str(), "\npossible error by using the same parameters\nfor groups of subbasins:\n"));
        EXPECT_EQ(silt->control_file, nullptr);
    }
}

TEST_F(SiltingUp, EveryLookedUpGridIsRequired) {
    for (const char* label : {"SurfStorSiltingUp", "soil_types", "landuse1", "vegetation_coverage_degree1",
                              "precipitation"}) {
        SCOPED_TRACE(label);
        const int k = model->IndexOf(label);
        const gridinfo_entry kept = model->table[k];
        // Without its label the entry cannot be found, though the grid itself stays. Putting the
        // copy back afterwards means that each round lacks exactly one grid.
        model->table[k].label.reset();
        os.str("");
        EXPECT_EQ(Build(), 33);
        EXPECT_TRUE(Has(os.str(), label)) << os.str();
        model->table[k] = kept;
    }
}

TEST_F(SiltingUp, ACellWithoutTableEntryIsRefusedAtSetUp) {
    model->Registered("landuse1")[2][2] = 3.0f;
    EXPECT_EQ(Build(), 199);
    EXPECT_TRUE(Has(os.str(), "row 2, column 2 holds 3, which is no entry of the land use table (1 to 2)"))
        << os.str();
    // Each fault is repaired before the next is made, so the following 199 can only come from the
    // new one.
    model->Registered("landuse1")[2][2] = 1.0f;
    model->Registered("soil_types")[3][1] = 0.0f;
    os.str("");
    EXPECT_EQ(Build(), 199);
    EXPECT_TRUE(Has(os.str(), "row 3, column 1 holds 0, which is no soil type")) << os.str();
    // Both power laws of the capacity need sand.
    model->Registered("soil_types")[3][1] = 1.0f;
    // The silt takes over the sand's 0.4, so the fractions still sum to 1 and only the missing
    // sand is at fault. Zero sand under the negative exponent of the final capacity would give no
    // finite value.
    model->soils[1].GrainSizeDist[0] = 0.0;
    model->soils[1].GrainSizeDist[1] = 0.8;
    os.str("");
    EXPECT_EQ(Build(), 199);
    EXPECT_TRUE(Has(os.str(), "soil type 1 (loam): SiltingUpModel needs a sand fraction above 0")) << os.str();
}

TEST_F(SiltingUp, RegistersItsFiveGridsEmptyInTheDomainAndWritesTwoStatistics) {
    ASSERT_EQ(Build(), 0) << os.str();
    const char* labels[] = {"SiltingUpDisposition", "RainPause", "KineticEnergy", "TimeSinceLastSoilTillage",
                            "DirectRunoffSiltingUp"};
    const char* files[] = {"sdisp.asc", "rainpause.asc", "ekin.asc", "tsbb.asc", "qdsu.asc"};
    // The five grids take consecutive entries in the order of the siltingup_grid enumerators,
    // which the loop relies on.
    const int first = model->IndexOf(labels[0]);
    for (int g = 0; g < kSiltingUpGrids; ++g) {
        SCOPED_TRACE(labels[g]);
        const int k = model->IndexOf(labels[g]);
        EXPECT_EQ(k, first + g);
        EXPECT_EQ(model->table[k].file_name, files[g]);
        EXPECT_EQ(model->table[k].grid[1][1], fqtest::siltingup_model::kNodata);
        EXPECT_EQ(model->table[k].grid[2][2], 0.0f);
    }
    EXPECT_TRUE(Has(dir.Read("sdisp.stat"), "Silting_up_disposition_")) << dir.Read("sdisp.stat");
    EXPECT_TRUE(Has(dir.Read("qdsu.stat"), "Direct_Discharge_Silting_Up"));
    silt->Release();
    silt.reset();
    EXPECT_EQ(model->IndexOf(labels[0]), 0);
}

TEST_F(SiltingUp, ARestartReadsTheRainPauseAndTheEnergyFromTheirGrids) {
    const auto grid = [&](const char* name, const char* value) {
        std::string t = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
        for (int r = 0; r < 3; ++r) t += std::string(value) + " " + value + " " + value + "\n";
        dir.Write(name, t);
    };
    grid("sdisp.asc", "0.01");
    grid("rainpause.asc", "0.25");
    grid("ekin.asc", "400");
    grid("tsbb.asc", "7");
    siltingup_section_text s;
    s.readgrid = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_EQ(At(kRAINPAUSE, 2, 2), 0.25f);
    EXPECT_EQ(At(kEKIN, 3, 1), 400.0f);
    // The runoff belongs to a single step and is not read back: no qdsu.asc was written, and the
    // grid starts at 0.
    EXPECT_EQ(At(kQDSU, 2, 2), 0.0f);
    // A dry hour within ParA keeps the energy of the run before.
    silt->Step(1, 10, 6, 2000);
    EXPECT_FLOAT_EQ(At(kRAINPAUSE, 2, 2), 0.25f + 1.0f / 24.0f);
    EXPECT_EQ(At(kEKIN, 2, 2), 400.0f);
}

// Rain of the given depth in one hour on every cell.
void Rain(float** grid, float mm) {
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) grid[r][c] = mm;
}

TEST_F(SiltingUp, EveryCellPassesOnItsInputAndStorageLessTheDirectRunoff) {
    siltingup_section_text s;
    // Two days, so that the single dry hour in the series does not clear the energy and the sum at
    // the end covers all four rains.
    s.ParA = "2 2";
    ASSERT_EQ(Build(s), 0) << os.str();
    // Cell 2,1 is a meadow without tillage, cell 3,3 is covered by plants.
    landuse[2][1] = 2.0f;
    coverage[3][3] = 0.8f;
    const float rains[] = {5.0f, 60.0f, 90.0f, 0.0f, 40.0f};
    double runoff_total = 0.0;
    for (int h = 0; h < 5; ++h) {
        // Needed every hour, because the step overwrites the rain grid with the water it passes
        // on.
        Rain(rain, rains[h]);
        storage[2][2] = 99.0f;  // left from a step before: routing is off
        const float before = rains[h];
        silt->Step(h + 1, 10, 6, 2000);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                // The cell outside the domain is skipped; its rain must come through the step
                // unchanged.
                if (r == 1 && c == 1) continue;
                SCOPED_TRACE(std::to_string(h) + ": " + std::to_string(r) + "," + std::to_string(c));
                const float q = At(kQDSU, r, c);
                EXPECT_GE(q, 0.0f);
                EXPECT_NEAR(rain[r][c] + q, before, 1e-5 * before);
                EXPECT_EQ(storage[r][c], before);
                runoff_total += q;
            }
        EXPECT_EQ(rain[1][1], before);  // outside the domain
        EXPECT_EQ(At(kQDSU, 2, 1), 0.0f);
        EXPECT_EQ(At(kSDISP, 2, 1), 0.0f);
        EXPECT_EQ(At(kEKIN, 2, 1), 0.0f);
    }
    EXPECT_GT(runoff_total, 0.0);
    // The dry hour paused every cell for a 24th of a day, then rain again.
    EXPECT_EQ(At(kRAINPAUSE, 2, 1), 0.0f);
    // Tilled on day 120, the 10th of June is day 162.
    EXPECT_FLOAT_EQ(At(kTSBB, 2, 2), 42.0f);
    // More energy on bare soil than under plants, less capacity left.
    EXPECT_GT(At(kEKIN, 2, 2), At(kEKIN, 3, 3));
    EXPECT_GT(At(kQDSU, 2, 2), At(kQDSU, 3, 3));
    // The rains give about 90 + 1644.8 + 2549.7 + 1035 = 5319.5, and the dry hour adds nothing.
    // With 0.8 of cover a fifth of it, about 1063.9, reaches the soil. A float near 5319 resolves
    // about 0.0005, so the tolerance cannot be much tighter.
    const double e = fq::KineticEnergyPerMm(5) * 5 + fq::KineticEnergyPerMm(60) * 60 + fq::KineticEnergyPerMm(90) * 90 +
                     fq::KineticEnergyPerMm(40) * 40;
    EXPECT_NEAR(At(kEKIN, 2, 2), e, 1e-3);
    EXPECT_NEAR(At(kEKIN, 3, 3), 0.2 * e, 1e-3);
}

TEST_F(SiltingUp, LayersTakeTheTillageOfTheTopLayerAndTheCoverOfTheLowest) {
    // Land use code 1 picks layers[1], which now has two layers. The pointer must be set before
    // Build, since the context takes it over there.
    std::vector<multilayer_landuse_class> layers(2);
    layers[1].layer_count = 2;
    model->multilayer = layers.data();
    model->Grid("landuse2", 2.0f);  // a meadow without tillage below
    float** lowest = model->Grid("vegetation_coverage_degree2", 0.5f);
    lowest[2][2] = fqtest::siltingup_model::kNodata;  // an empty layer covers nothing
    ASSERT_EQ(Build(), 0) << os.str();
    EXPECT_EQ(silt->vegetation_layers, 2);
    Rain(rain, 30.0f);
    silt->Step(1, 10, 6, 2000);
    // The upper coverage grid is 0 everywhere, so the halved energy in cell 2,3 can only come from
    // layer 2. For 30 mm the energy is about 743.6, halved 371.8.
    const double e = fq::KineticEnergyPerMm(30) * 30;
    EXPECT_NEAR(At(kEKIN, 2, 2), e, 1e-2);
    EXPECT_NEAR(At(kEKIN, 2, 3), 0.5 * e, 1e-2);
    // A disposition above 0 shows the field's tillage list in use; the meadow below would give 0.
    EXPECT_GT(At(kSDISP, 2, 2), 0.0f);
}

TEST_F(SiltingUp, WithSurfaceRoutingTheStorageJoinsTheInput) {
    ASSERT_EQ(Build(), 0) << os.str();
    // Added after Build, so the class has to look for it during the step and not only at set-up.
    // Its presence decides whether stored water is kept or overwritten: here 70 + 20 = 90.
    model->Grid("SurfaceRoutingWeights", 0.0f);  // registered after this model
    Rain(rain, 20.0f);
    storage[2][2] = 70.0f;
    silt->Step(1, 10, 6, 2000);
    EXPECT_EQ(silt->surface_routing_present, 1);
    EXPECT_EQ(storage[2][2], 90.0f);
    EXPECT_GT(At(kQDSU, 2, 2), 0.0f);
    EXPECT_NEAR(rain[2][2] + At(kQDSU, 2, 2), 90.0f, 1e-4);
    EXPECT_EQ(storage[2][3], 20.0f);
}

TEST_F(SiltingUp, AnUnreadableSectionLineIsError17) {
    siltingup_section_text s;
    // Spoils the write code of all five grids; the message names the disposition grid because its
    // line is read first.
    s.grid_code = "x";
    EXPECT_EQ(Build(s), 17);
    EXPECT_TRUE(Has(os.str(), "Writegrid for silting-up-disposition-grid, ")) << os.str();
}

TEST_F(SiltingUp, StatisticsAverageTheZonesAfterEveryStep) {
    ASSERT_EQ(Build(), 0) << os.str();
    landuse[2][1] = 2.0f;  // zone 3 is a meadow
    Rain(rain, 90.0f);
    silt->Step(1, 10, 6, 2000);
    // The statistics are buffered, so they must be flushed before the file is read.
    silt->FlushStatistics();
    const std::string text = dir.Read("qdsu.stat");
    // The step's line: its date, a value per zone and their area-weighted total.
    std::istringstream line(text.substr(text.rfind("2000\t")));
    double year = 0, month = 0, day = 0, hour = 0, zone[9] = {}, total = 0;
    line >> year >> month >> day >> hour;
    for (int z = 1; z <= 8; ++z) line >> zone[z];
    line >> total;
    EXPECT_EQ(hour, 1.0);
    EXPECT_EQ(zone[3], 0.0);
    EXPECT_NEAR(zone[1], At(kQDSU, 1, 2), 1e-3);
    // Each zone has an area share of 0.125. Seven of the eight give the same runoff and the meadow
    // gives none, hence 7/8 of one cell's value.
    EXPECT_NEAR(total, 7.0 / 8.0 * At(kQDSU, 1, 2), 1e-3);
    EXPECT_GT(total, 0.0);
}

// A conservative tracer and one stored as a concentration.
struct SiltingUpTracers : SiltingUp {
    tracer_info tracers[3];
    float** input = nullptr;
    // Runs after the fixture's constructor, where grids and folder are ready. The ASSERT macros
    // return from the function and so cannot be used in a constructor.
    void SetUp() override {
        tracers[1].name = "cl_";
        tracers[1].max_conc = 100.0;
        tracers[1].statcode = 0;
        tracers[2].name = "o18";
        tracers[2].evaporating = 1;
        tracers[2].max_conc = 100.0;
        // The two tracers get their input from differently named grids, one from the plain input
        // and one from the interception model, and both names must be found.
        input = model->Grid("concflux_tracer_1_input", 2.0f);
        model->Grid("concflux_tracer_2_interception_model", 3.0f);
        ASSERT_EQ(Build(), 0) << os.str();
        int status = -1;
        silt->SetupTracers(status, 2, tracers, nullptr, 100);
        ASSERT_EQ(status, 0) << os.str();
    }
    float Stored(int t, int r, int c) const { return silt->tracer_records[t].storage_grid[r][c]; }
    float Outflow(int t, int r, int c) const { return silt->tracer_records[t].flux_grid[r][c]; }
};

TEST_F(SiltingUpTracers, LeaveWithTheDirectRunoffAtTheStoragesConcentration) {
    EXPECT_EQ(silt->tracer_records[1].input_flux_grid, input);
    for (int h = 1; h <= 3; ++h) {
        SCOPED_TRACE(h);
        Rain(rain, 90.0f);
        silt->Step(h, 10, 6, 2000);
        const double q = At(kQDSU, 2, 2);
        ASSERT_GT(q, 0.0);
        // The mass of 90 mm at 2 less what left with the runoff, every
        // hour anew: the infiltrated part went on with its water.
        EXPECT_FLOAT_EQ(Outflow(1, 2, 2), 2.0f);
        // Tracer 1 is stored as a mass, so the runoff takes its share of the 180 away. Tracer 2 is
        // stored as a concentration, which the runoff leaves at 3.
        EXPECT_NEAR(Stored(1, 2, 2), (90.0 - q) * 2.0, 1e-3);
        EXPECT_FLOAT_EQ(Outflow(2, 2, 2), 3.0f);
        EXPECT_FLOAT_EQ(Stored(2, 2, 2), 3.0f);
    }
}

TEST(SiltingUpTracer, TheRunoffCarriesNoMoreThanTheMaximumConcentration) {
    const fq::siltingup_tracer conservative{1.0, false, 1.5};
    // 10 mm at 2 in a storage of 10 mm: a small runoff carries its share
    // only, at the storage's concentration.
    fq::tracer_runoff r = fq::TracerWithRunoff({1.0, false, 100.0}, 20.0, 10.0, 0.1);
    EXPECT_NEAR(r.outflow_concentration, 2.0, 1e-12);
    EXPECT_NEAR(r.stored, 20.0 - 0.2, 1e-12);
    r = fq::TracerWithRunoff(conservative, 20.0, 10.0, 4.0);
    // The storage's 20 / 10 = 2 is capped at 1.5, so 4 mm of runoff carry 6 and 14 stay. The mass
    // held back by the cap remains in the storage.
    EXPECT_NEAR(r.outflow_concentration, 1.5, 1e-12);
    EXPECT_NEAR(r.stored, 20.0 - 6.0, 1e-12);
    r = fq::TracerWithRunoff(conservative, 20.0, 10.0, 0.0);
    EXPECT_EQ(r.outflow_concentration, 0.0);
    EXPECT_EQ(r.stored, 20.0);
    // Input: a mass adds, a concentration mixes, decay comes first.
    EXPECT_DOUBLE_EQ(fq::TracerAfterInput({0.5, false, 1.0}, 4.0, 10.0, 5.0, 2.0), 2.0 + 10.0);
    // Mixing by water amounts: (4 * 10 + 1 * 5) / 15 = 3. In the mass case above, decay halves 4
    // to 2 before 5 * 2 = 10 is added.
    EXPECT_DOUBLE_EQ(fq::TracerAfterInput({1.0, true, 1.0}, 4.0, 10.0, 5.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(fq::TracerAfterInput({1.0, true, 1.0}, 4.0, 10.0, 0.0, 1.0), 4.0);
}

}  // namespace
