/*
 * Drives expokorrklasse over small in-memory grids and checks its status code, console text, table
 * entries and grid values after construction, Step and Release. One fixture covers the module with
 * method 0, where providing a night temperature is the work left to it; the other writes a full
 * section and runs the correction itself, and a closing test runs the whole program on a copied
 * example. The order is fixed: grids are registered and the control file is written before the
 * constructor, which looks both up. Release has to come while the model, whose grid table the
 * module uses, still exists.
 */
#include "meteo/expokorr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "exposure_fixture.h"
#include "framework/solar_geometry.h"
#include "framework/console_output.h"
#include "support/run_program.h"
#include "support/submodel_context.h"

namespace {

struct ExpokorrFixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<fqtest::submodel_model> model;
    // Writes the control file first, because the model is given its path. A second call replaces
    // the model, so a module built on the former one must be gone by then; the loop below manages
    // this by keeping its module local to each round.
    void Use(int method, int time_step) {
        dir.Write("run.$$$", fqtest::SubmodelSections(method, time_step));
        model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
    }
};

// With a daily step the night temperature gets a grid of its own under its own label, and Step
// fills it from the temperature. The test follows that grid from registration through one step to
// its release.
TEST_F(ExpokorrFixture, SwitchedOffDailyModelStillProvidesTheNightTemperature) {
    Use(0, 1440);
    float** temperature = model->AddGrid("temperature", 7.5f);
    int status = -1;
    expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(os.str(), "initializing module radiation_correction\n");  // no section of its own read
    EXPECT_EQ(e.GetRadiationCorrection(), nullptr);
    // Index 0 stands for a label that is not found, as the check after Release shows, so a real
    // entry must lie above it.
    const int n = e.FindGridIndex("temperature_night");
    ASSERT_GT(n, 0);
    EXPECT_EQ(model->table[n].file_name, "$$temperature_night$$");
    EXPECT_EQ(model->table[n].G, 0);
    float** night = model->table[n].grid;
    EXPECT_NE(night, temperature);
    EXPECT_EQ(night[1][1], fqtest::submodel_model::kNodata);
    EXPECT_EQ(night[2][2], 0.0f);

    // The change comes after construction, so finding -3 in the night grid proves that Step copies
    // the values and that nothing was merely kept from set-up.
    temperature[2][2] = -3.0f;
    os.str("");
    e.Step(24, 1, 1, 2000);
    EXPECT_EQ(os.str(), "");  // off: no progress line
    EXPECT_EQ(night[2][2], -3.0f);
    EXPECT_EQ(night[3][1], 7.5f);
    EXPECT_EQ(night[1][1], fqtest::submodel_model::kNodata);  // outside the row extents

    // Release must give back the module's own entry only; the temperature belongs to the model and
    // stays registered.
    e.Release();
    EXPECT_EQ(e.FindGridIndex("temperature_night"), 0);
    EXPECT_GT(e.FindGridIndex("temperature"), 0);
}

// Steps of 720 and 60 minutes use the temperature grid itself as night temperature, so no extra
// entry may appear. Without a temperature the pointer stays null, and Step and Release must cope
// with that.
TEST_F(ExpokorrFixture, NightTemperatureOfShortOrMissingTemperature) {
    struct Case {
        int time_step;
        bool temperature;
        bool shares_temperature;
    };
    for (const Case c : {Case{720, true, true}, Case{60, true, true}, Case{1440, false, false}}) {
        SCOPED_TRACE(c.time_step);
        Use(0, c.time_step);
        float** t = c.temperature ? model->AddGrid("temperature", 1.0f) : nullptr;
        int status = -1;
        expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(e.night_temperature_grid, c.shares_temperature ? t : nullptr);
        EXPECT_EQ(e.FindGridIndex("temperature_night"), 0);
        e.Step(24, 1, 1, 2000);
        e.Release();
        // Read after Release on purpose: a shared grid must be neither freed nor altered by the
        // module.
        if (t != nullptr) {
            EXPECT_EQ(t[2][2], 1.0f);
        }
    }
}

TEST_F(ExpokorrFixture, NoEntryForTheNightTemperatureIsError12) {
    Use(0, 1440);
    model->AddGrid("temperature", 1.0f);
    // A label alone marks an entry as occupied. With all entries from 3 upwards labelled, the
    // search for a free one runs to the end of the table and fails.
    for (int k = 3; k < gridmaxanzahl; ++k) model->table[k].label = "taken";
    int status = -1;
    expokorrklasse e(status, os, nullptr, 100, "radiation_correction", model->ctx);
    EXPECT_EQ(status, 12);
    EXPECT_NE(os.str().find("kein freies Grid mehr fuer Tnacht, gridmaxanzahl hoeher als 500 setzen!\n"),
              std::string::npos);
    // These entries were given a label but no grid, so they are emptied again before the module
    // and the model are destroyed.
    for (int k = 3; k < gridmaxanzahl; ++k) model->table[k].label.reset();
}


// ---- the module switched on ----

namespace fs = std::filesystem;
using fqtest::exposure_model;
using fqtest::radiation_section;

// The model is declared before the module, so the module is destroyed first, while the table and
// context it works with still exist. The status starts at -1, so a first reading of 0 can only
// come from the constructor.
struct Exposure : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<exposure_model> model;
    std::unique_ptr<expokorrklasse> e;
    int status = -1;

    // Releases and drops the module before the model is replaced, since the module was built on
    // the old model's context. References returned earlier, by this method or by Construct, are
    // invalid after the call.
    exposure_model& Model(int rows = 5, int cols = 6) {
        if (e) e->Release();
        e.reset();
        model = std::make_unique<exposure_model>(rows, cols, (dir / "run.$$$").string());
        return *model;
    }
    // A section whose grids are written into the scratch folder.
    radiation_section Section() const {
        // Only the three paths are set here; everything else keeps the defaults of
        // radiation_section, and a test overrides just the fields it is about.
        radiation_section s;
        s.tkorr_file = (dir / "tkorr.bin").string();
        s.exkorr_file = (dir / "exkorr.bin").string();
        s.shape_file = (dir / "shape.bin").string();
        return s;
    }
    expokorrklasse& Construct(const radiation_section& s) { return ConstructText(s.Text()); }
    // Takes the section as raw text so that a test can hand over a damaged one. It reuses the
    // current model, or makes a default one if there is none, so grids registered beforehand are
    // seen by the constructor.
    expokorrklasse& ConstructText(const std::string& text) {
        if (!model) Model();
        dir.Write("run.$$$", text);
        // The assignment below builds the new module before it destroys the old one. Without this
        // release the old grids would still hold their entries during the new set-up.
        if (e) e->Release();
        e = std::make_unique<expokorrklasse>(status, os, nullptr, 100, "radiation_correction", model->ctx);
        return *e;
    }
    // Runs before the members are destroyed, so the module can still reach the model's table.
    ~Exposure() override {
        if (e) e->Release();
    }
    // The longitude at which the clock shows solar time plus offset hours.
    static float SolarLongitude(long day, int month, double offset) {
        // Solves offset = (longitude - 15) / 15 + equation of time for the longitude, at 15
        // degrees per hour from the 15 degree meridian of the clock. With an equation of time of
        // 0, an offset of 0.5 gives 22.5 degrees; an hour ending at 12 is centred at 11:30 on the
        // clock and therefore at 12:00 solar time.
        return static_cast<float>(15.0 + 15.0 * (offset - fq::EquationOfTime(day, month)));
    }
};

TEST_F(Exposure, ReadsItsSectionAndRegistersItsGrids) {
    exposure_model& m = Model();
    float** t = m.Register("temperature", 4.0f);
    // If cells outside the domain counted, the maximum elevation would come out as 5000 instead of
    // the 800 expected below.
    m.elevation[1][1] = 5000.0f;  // outside the domain
    m.elevation[3][3] = 800.0f;
    radiation_section s = Section();
    s.correction_method = 2;
    s.exkorr_code = 3;
    s.tkorr_code = 1;
    s.step_interval = 2;
    s.splittings = 6;
    s.spread = 1.5f;
    expokorrklasse& x = Construct(s);
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_NE(os.str().find("file expokorr, compiled at "), std::string::npos);
    EXPECT_EQ(os.str().find("not supported yet"), std::string::npos);
    EXPECT_EQ(x.control_file, nullptr);
    EXPECT_EQ(x.correction_method, 2);
    EXPECT_EQ(x.step_interval, 2);
    EXPECT_EQ(x.step_counter, 2);  // the first step computes
    EXPECT_EQ(x.splittings, 6);
    EXPECT_FLOAT_EQ(x.spreizfaktor, 1.5f);
    EXPECT_EQ(x.max_elevation, 800.0f);
    EXPECT_EQ(x.temperature_grid, t);
    EXPECT_EQ(x.night_temperature_grid, t);  // hourly steps share it
    EXPECT_EQ(x.GetRadiationCorrection(), x.exkorr_grid);

    // One row per registered grid. The temperature sits in entry 5, so 6 is the first free one,
    // and the order of registration decides the indices.
    struct Entry {
        int index;
        const char* label;
        std::string file;
        int G;
        float** grid;
    };
    // EXKORR in the first free entry, SHAPE right after it, then TKORR.
    for (const Entry& g : {Entry{6, "radiation_correction", s.exkorr_file, 3, x.exkorr_grid},
                           Entry{7, "Shadow", s.shape_file, 0, x.shape_grid},
                           Entry{8, "corr_temperature", s.tkorr_file, 1, x.tkorr_grid}}) {
        SCOPED_TRACE(g.label);
        EXPECT_EQ(x.FindGridIndex(g.label), g.index);
        EXPECT_EQ(m.table[g.index].file_name, g.file);
        EXPECT_EQ(m.table[g.index].G, g.G);
        // A fatal check, because the cells are read through this pointer right afterwards.
        ASSERT_EQ(m.table[g.index].grid, g.grid);
        EXPECT_EQ(g.grid[1][1], exposure_model::kNodata);
        EXPECT_EQ(g.grid[2][1], 0.0f);
        EXPECT_EQ(g.grid[5][6], 0.0f);
    }
    x.Release();
    for (const char* label : {"radiation_correction", "Shadow", "corr_temperature"})
        EXPECT_EQ(x.FindGridIndex(label), 0) << label;
    // The entry must be free for reuse, not just unreachable through its old label.
    EXPECT_FALSE(m.table[6].label);
    EXPECT_TRUE(m.table[5].label);  // the temperature stays
    e.reset();
}

TEST_F(Exposure, CorrectionMethodsAndWhatIsHandedOn) {
    struct Case {
        int method, correction, taken;
        bool tkorr;
    };
    // Under method 1 the values 0 and 7 lie outside the choices and are taken as 2. Corrections 2
    // and 4 create a corrected temperature, 1 and 3 do not.
    for (const Case c : {Case{1, 0, 2, true}, Case{1, 7, 2, true}, Case{1, 1, 1, false}, Case{2, 3, 3, false},
                         Case{1, 4, 4, true}}) {
        SCOPED_TRACE(c.correction);
        exposure_model& m = Model();
        m.Register("temperature", 1.0f);
        // The hour ending at 12 is centred at solar noon.
        m.ctx.longitude = SolarLongitude(21, 6, 0.5);
        radiation_section s = Section();
        s.method = c.method;
        s.correction_method = c.correction;
        expokorrklasse& x = Construct(s);
        ASSERT_EQ(status, 0) << os.str();
        EXPECT_EQ(x.correction_method, c.taken);
        EXPECT_EQ(x.tkorr_grid != nullptr, c.tkorr);
        EXPECT_EQ(x.FindGridIndex("corr_temperature") > 0, c.tkorr);
        // Only method 1 hands its correction to evapotranspiration and snow.
        EXPECT_EQ(x.GetRadiationCorrection(), c.method == 1 ? x.exkorr_grid : nullptr);
        // Without a sunshine duration the corrected temperature is the temperature.
        model->slope[3][3] = 40.0f;
        model->aspect[3][3] = 180.0f;
        x.Step(12, 21, 6, 2001);
        // At noon the sun stands due south: the angle of incidence on the
        // slope is the zenith angle less the slope.
        const double zenith = (m.ctx.latitude - fq::SolarDeclination(21, 6)) * fq::kSolarPi / 180.0;
        const double slope = 40.0 * fq::kSolarPi / 180.0;
        // The factor is the direct radiation on the slope over that on level ground, hence the
        // ratio of the two cosines. The cosine is even, so it does not matter whether the slope is
        // steeper than the zenith angle.
        EXPECT_NEAR(x.exkorr_grid[3][3], std::cos(zenith - slope) / std::cos(zenith), 1e-3);
        if (c.tkorr) {
            EXPECT_EQ(x.tkorr_grid[3][3], 1.0f);
        }
        e->Release();
        e.reset();
    }
    // Without a temperature there is no corrected one.
    Model();
    radiation_section s = Section();
    s.correction_method = 2;
    EXPECT_EQ(Construct(s).tkorr_grid, nullptr);
    EXPECT_EQ(status, 0);
}

// Each case spoils one thing in an otherwise valid set-up. Code 17 stands for a bad control file
// entry, 33 for a grid that is not in memory and 12 for a full table.
TEST_F(Exposure, SetUpErrors) {
    struct Case {
        const char* what;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no sub-interval", 17, "the number of splittings 0 in [radiation_correction] of "},
        {"negative sub-intervals", 17, "the number of splittings -3 in [radiation_correction] of "},
        {"sub-intervals shorter than a second", 17,
         "must be at most 3600, one per second of the 60 minutes of the step\n"},
        {"truncated section", 17, "error in control file, number of splittings for radiation_correction"},
        {"spread factor too large", 17, "spreizfaktor for Tkorr: 10000; expected a number in [0, 10]"},
        {"negative spread factor", 17, "spreizfaktor for Tkorr: -2; expected a number in [0, 10]"},
        {"no slope", 33, "slope_angle not found in memory"},
        {"no elevation model", 33, "[elevation_model] not found in memory"},
        {"no entry for EXKORR", 12, "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"},
        {"no entry for TKORR", 12, "kein freies Grid mehr fuer Tkorr, gridmaxanzahl hoeher als 500 setzen!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os.str("");
        exposure_model& m = Model();
        m.Register("temperature", 1.0f);
        radiation_section s = Section();
        s.correction_method = 2;
        std::string text = s.Text();
        const std::string what = c.what;
        // The text was already produced from the unchanged section, so each change to a field must
        // produce it anew; the comma keeps both assignments under the same condition.
        if (what == "no sub-interval") s.splittings = 0, text = s.Text();
        if (what == "negative sub-intervals") s.splittings = -3, text = s.Text();
        // A step of 60 minutes has 3600 seconds, so 3601 parts would each be shorter than one
        // second.
        if (what == "sub-intervals shorter than a second") s.splittings = 3601, text = s.Text();
        if (what == "spread factor too large") s.spread = 1e4f, text = s.Text();
        if (what == "negative spread factor") s.spread = -2.0f, text = s.Text();
        // Cuts out the whole line, 15 characters and its newline, so that the section lacks the
        // number of splittings. This relies on the default of one sub-interval in the text.
        if (what == "truncated section") text.erase(text.find("1 sub-intervals\n"), 16);
        if (what == "no slope") m.Unregister("slope_angle");
        if (what == "no elevation model") m.Unregister("[elevation_model]");
        // Entries 6.. taken, or all but two of them.
        const int free_from = what == "no entry for EXKORR" ? 6 : what == "no entry for TKORR" ? 8 : gridmaxanzahl;
        // Starting at 6 leaves no room for EXKORR. Starting at 8 leaves 6 and 7, which EXKORR and
        // SHAPE use up, so TKORR is the first to fail. In the other cases the start equals the
        // table size and the loop does nothing.
        for (int k = free_from; k < gridmaxanzahl; ++k) m.table[k].label = "taken";
        expokorrklasse& x = ConstructText(text);
        EXPECT_EQ(status, c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        EXPECT_EQ(x.control_file, nullptr);
        // The release after a failed set-up frees what was registered.
        x.Release();
        EXPECT_EQ(x.FindGridIndex("radiation_correction"), 0);
        // When the table was filled from 6 on, these two entries carry the test's own labels and
        // cannot be expected to be empty.
        if (free_from > 6) {
            EXPECT_FALSE(m.table[6].label);
            EXPECT_FALSE(m.table[7].label);
        }
        // Takes the test's own labels back out before the module is destroyed and the next round
        // replaces the model.
        for (int k = free_from; k < gridmaxanzahl; ++k) m.table[k].label.reset();
        e.reset();
    }
}

// Level ground without obstacles receives exactly the horizontal radiation, so the factor is 1 and
// the temperature is unchanged even though a sunshine duration is present. A day of 1440 minutes
// in 24 parts includes dark and light hours.
TEST_F(Exposure, FlatUnshadedTerrainGivesOne) {
    exposure_model& m = Model();
    float** t = m.Register("temperature", 7.0f);
    m.Register("sunshine_duration", 0.6f);
    radiation_section s = Section();
    s.correction_method = 2;
    s.time_step = 1440;
    s.splittings = 24;
    expokorrklasse& x = Construct(s);
    ASSERT_EQ(status, 0) << os.str();
    os.str("");
    x.Step(24, 21, 6, 2001);
    EXPECT_EQ(os.str(), fq::ProgressLine("radiation_correction", 24, 21, 6, 2001));
    // A positive sum shows that the sun was up in some sub-interval, so the factor of 1 comes from
    // a real quotient.
    EXPECT_GT(x.horizontal_sum, 0.0);
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) {
            const bool out = r == 1 && c == 1;
            EXPECT_NEAR(x.exkorr_grid[r][c], out ? exposure_model::kNodata : 1.0f, 1e-5) << r << " " << c;
            EXPECT_EQ(x.shape_grid[r][c], out ? exposure_model::kNodata : 0.0f);
            EXPECT_NEAR(x.tkorr_grid[r][c], out ? exposure_model::kNodata : t[r][c], 1e-5);
        }
}

// One sub-interval at the given solar time: the correction of a slope is
// the ratio of the cosines of its angle of incidence and of the zenith.
TEST_F(Exposure, SlopesAtPublishedSunPositions) {
    struct Cell {
        float slope, aspect, factor;
    };
    struct Case {
        long day;
        int month;
        float latitude;
        double solar_hour;
        Cell cells[3];
    };
    // The second case can be checked by hand: at 45 N the equinox noon sun has a zenith angle of
    // about 45 degrees. A 30 degree south slope then sees it at 15 degrees, cos 15 / cos 45 =
    // 1.37, and a north slope at 75 degrees, cos 75 / cos 45 = 0.37.
    const Case cases[] = {
        // 43 N, 13 February, 10:30: 35 degrees of incidence on 45 degrees
        // facing 15 west of south; a steep north face gets no direct sun.
        {13, 2, 43.0f, 10.5, {{45.0f, 195.0f, 1.67f}, {0.0f, 0.0f, 1.0f}, {80.0f, 0.0f, 0.0f}}},
        // 45 N at the equinox, noon: 30 degree slopes facing south and north.
        {22, 3, 45.0f, 12.0, {{30.0f, 180.0f, 1.37f}, {30.0f, 0.0f, 0.37f}, {0.0f, 90.0f, 1.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.month);
        exposure_model& m = Model();
        m.ctx.latitude = k.latitude;
        // The hour ending at 11 is centred at 10:30 on the clock.
        m.ctx.longitude = SolarLongitude(k.day, k.month, k.solar_hour - 10.5);
        // The three cells go side by side into row 2, columns 2 to 4, clear of the cell at row 1,
        // column 1 that is outside the domain.
        for (int i = 0; i < 3; ++i) {
            m.slope[2][2 + i] = k.cells[i].slope;
            m.aspect[2][2 + i] = k.cells[i].aspect;
        }
        expokorrklasse& x = Construct(Section());
        ASSERT_EQ(status, 0) << os.str();
        x.Step(11, k.day, k.month, 2001);
        EXPECT_EQ(x.night_flag, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.exkorr_grid[2][2 + i], k.cells[i].factor, 0.01) << i;
        // A cell that was given no slope serves as the reference and must stay at 1.
        EXPECT_NEAR(x.exkorr_grid[4][4], 1.0f, 1e-5);
    }
}

// In the hour up to 2 o'clock the horizontal sum is 0, so no quotient can be formed and the factor
// is set to 0 instead. The temperature passes through unchanged, even on the 40 degree slope.
TEST_F(Exposure, NightStepGivesZero) {
    exposure_model& m = Model();
    float** t = m.Register("temperature", -2.5f);
    m.Register("sunshine_duration", 0.0f);
    m.slope[3][3] = 40.0f;
    m.aspect[3][3] = 0.0f;
    radiation_section s = Section();
    s.correction_method = 2;
    s.splittings = 4;
    expokorrklasse& x = Construct(s);
    x.Step(2, 21, 6, 2001);
    EXPECT_EQ(x.night_flag, 1);
    EXPECT_EQ(x.horizontal_sum, 0.0);
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) {
            const bool out = r == 1 && c == 1;
            EXPECT_EQ(x.exkorr_grid[r][c], out ? exposure_model::kNodata : 0.0f);
            EXPECT_EQ(x.shape_grid[r][c], out ? exposure_model::kNodata : 0.0f);
            EXPECT_EQ(x.tkorr_grid[r][c], out ? exposure_model::kNodata : t[r][c]);
        }
}

// Counts the loop's passes by the files it leaves, as every pass writes its own stamped shadow
// grid. The splits include 60 minutes in 7 parts, which does not divide evenly, and 30 minutes in
// 90 parts of 20 seconds, where rounding to minutes would spoil the count.
TEST_F(Exposure, SubIntervalLoopRunsExactlySplittingsTimes) {
    struct Case {
        int time_step, splittings;
    };
    // Sub-intervals of a minute and less, and an ordinary split.
    for (const Case c : {Case{1, 1}, Case{60, 60}, Case{60, 7}, Case{30, 90}}) {
        SCOPED_TRACE(c.splittings);
        // Files from the previous round would otherwise be included in the count below.
        for (const auto& f : fs::directory_iterator(dir.path()))
            if (f.path().filename().string().rfind("shape_", 0) == 0) fs::remove(f.path());
        Model();
        radiation_section s = Section();
        s.time_step = c.time_step;
        s.splittings = c.splittings;
        s.shape_code = 2;  // date-stamped, every call
        expokorrklasse& x = Construct(s);
        ASSERT_EQ(status, 0) << os.str();
        x.Step(12, 21, 6, 2001);
        int files = 0;
        for (const auto& f : fs::directory_iterator(dir.path()))
            files += f.path().filename().string().rfind("shape_", 0) == 0 ? 1 : 0;
        // One per sub-interval, stamped 10 * hour + k, and the step's own.
        EXPECT_EQ(files, c.splittings + 1);
        EXPECT_TRUE(fs::exists(dir / "shape_20010621.120"));
        EXPECT_TRUE(fs::exists(dir / "shape_20010621.012"));
        // The stamps start at 120, so 7 parts end at 126 and a file with 127 would reveal one pass
        // too many.
        EXPECT_FALSE(fs::exists(dir / ("shape_20010621." + std::to_string(120 + c.splittings))));
        // The larger numbers used as stamps must not remain in the hour once Step returns.
        EXPECT_EQ(x.current_hour, 12);
        e->Release();
        e.reset();
    }
}

TEST_F(Exposure, ComputesOnTheFirstAndEveryStepIntervalThStep) {
    Model();
    radiation_section s = Section();
    s.step_interval = 3;
    expokorrklasse& x = Construct(s);
    int computed = 0;
    for (int step = 1; step <= 7; ++step) {
        os.str("");
        // A marker that the calculation cannot produce here, since level ground at midday gives 1.
        // If the 5 survives, the step was skipped.
        x.exkorr_grid[2][2] = 5.0f;
        x.Step(12, 21, 6, 2001);
        const bool computes = step == 1 || step == 4 || step == 7;
        EXPECT_NEAR(x.exkorr_grid[2][2], computes ? 1.0f : 5.0f, 1e-5) << step;
        EXPECT_EQ(os.str().empty(), !computes) << step;  // no progress line in between
        computed += computes ? 1 : 0;
    }
    EXPECT_EQ(computed, 3);
}

// A wall across the grid at noon in winter: the cells north of it lie in
// its shadow and get no direct radiation, their temperature lowered.
TEST_F(Exposure, ShadedCellsGetNoDirectRadiation) {
    // Correction 2 takes shadows into account, correction 4 does not, so the same wall must darken
    // cells in the first round and leave no trace in the second.
    for (const int correction : {2, 4}) {
        SCOPED_TRACE(correction);
        exposure_model& m = Model(20, 20);
        float** t = m.Register("temperature", 0.0f);
        m.Register("sunshine_duration", 1.0f);
        m.ctx.longitude = SolarLongitude(21, 12, 0.0);
        // The hour ending at 12:30 on the clock, centred at solar noon.
        m.ctx.min_to_int_end = 30.0f;
        for (int c = 1; c <= 20; ++c) m.elevation[15][c] = 200.0f;
        radiation_section s = Section();
        s.correction_method = correction;
        s.spread = 2.0f;
        expokorrklasse& x = Construct(s);
        ASSERT_EQ(status, 0) << os.str();
        x.Step(12, 21, 12, 2001);
        // The shadow's length in cells: the wall's height of 200 over the tangent of the sun's
        // elevation, divided by the cell size of 100.
        const double expected = 200.0 / (std::tan(x.sun.elevation) * 100.0);
        // Above 0.3 radians the shadow is shorter than 200 / (0.309 * 100), about 6.5 cells, so it
        // ends well within the rows counted below.
        ASSERT_GT(x.sun.elevation, 0.3);  // a high sun: each cell casts its own ray
        int shaded = 0;
        // Counts northwards from the row next to the wall, in a column far from both edges.
        for (int r = 14; r >= 2; --r) shaded += x.shape_grid[r][10] == 1.0f ? 1 : 0;
        if (correction == 4) {
            EXPECT_EQ(shaded, 0);
            EXPECT_NEAR(x.exkorr_grid[14][10], 1.0f, 1e-5);
            continue;
        }
        // The length is seldom a whole number of cells, hence the tolerance of one.
        EXPECT_NEAR(shaded, expected, 1.0);
        for (int r = 1; r <= 20; ++r)
            for (int c = 1; c <= 20; ++c) {
                if (r == 1 && c == 1) continue;
                const bool in_shadow = x.shape_grid[r][c] == 1.0f;
                EXPECT_NEAR(x.exkorr_grid[r][c], in_shadow ? 0.0f : 1.0f, 1e-5) << r << " " << c;
                // With the spread factor of 2 and a temperature of 0, a shaded cell must show 0 -
                // 2 * 1.6094 = -3.2188, while a sunlit one keeps its temperature.
                EXPECT_NEAR(x.tkorr_grid[r][c], in_shadow ? t[r][c] - 2.0f * 1.6094f : t[r][c], 1e-5);
            }
        // The edge columns too, whichever side the noon sun's azimuth leans to.
        EXPECT_EQ(x.shape_grid[14][20], 1.0f);
        EXPECT_EQ(x.shape_grid[14][1], 1.0f);
    }
}

// The minimal example with an interpolated temperature: the hours up to
// 13:00 of 1 January are run, the last ones in daylight.
TEST(ExposureRun, TheMinimalExampleRunsWithTheCorrectionOn) {
    fqtest::ScratchDir dir;
    for (const auto& f : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / "examples/minimal"))
        if (f.path().extension() == ".asc" || f.path().extension() == ".cntrl")
            fs::copy_file(f.path(), dir / f.path().filename());
    std::string records = "stations\nYY MM DD HH 400 500\nYY MM DD HH 3400250 3401000\n"
                          "YY MM DD HH 5200250 5201000\nYY MM DD HH a b\n";
    for (int h = 0; h <= 13; ++h) records += "2000 1 1 " + std::to_string(h) + " 3.5 4\n";
    dir.Write("temp.txt", records);
    std::string text = dir.Read("minimal.cntrl");
    // Replaces the first occurrence only. A failed ASSERT_NE leaves just this lambda, so the test
    // is marked as failed but carries on with the text as it was.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Adds a temperature variable to the example, because without a temperature the module creates
    // no corrected one and tkorr.grd would not be written.
    replace("0 meteorological variables\n[meteo_names]\n",
            "1 meteorological variables\n[meteo_names]\ntemperature\n[temperature]\n1 method\ntemp.txt stations\n"
            "none.txt\ntemperature.grd\n1\n1\ntemperature.stat 0\n9999\n2\n0.5\n50000\n0\n1\n-100\n100\n-100\n100\n"
            "0 SzenUse\n");
    radiation_section s;
    s.correction_method = 2;
    s.tkorr_file = "tkorr.grd";
    s.tkorr_code = 1;
    s.exkorr_file = "exkorr.grd";
    s.exkorr_code = 1;
    s.shape_file = "shape.grd";
    s.shape_code = 1;
    s.splittings = 2;
    std::string section = s.Text();
    // The generated text runs on into the next section's heading; only the part before it may take
    // the place of the example's switched-off section.
    section.erase(section.find("[evapotranspiration]"));
    replace("[radiation_correction]\n0 method (off)\n60 time step in minutes\n", section);
    dir.Write("variant.cntrl", text);
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("file expokorr, compiled at "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not supported yet"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir / "dem.$sl"));
    // Binary grids: 12 header values (count, minimum, maximum ... from 6 on), then 3 x 3 cells.
    for (const char* name : {"exkorr.grd", "shape.grd", "tkorr.grd"}) {
        const std::string g = dir.Read(name);
        // 12 header values and 9 cells of 4 bytes each make 84 bytes, so a file holding a second
        // grid or a cut-off one is noticed here.
        ASSERT_EQ(g.size(), (12u + 9u) * 4u) << name;
        float header[12];
        // Copied rather than cast, since the bytes of a string need not be aligned for float
        // values.
        std::memcpy(header, g.data(), sizeof header);
        // Of the 3 x 3 cells 8 belong to the domain; the remaining one holds the missing value and
        // must not be counted.
        EXPECT_EQ(header[6], 8.0f) << name;  // the domain cells
        if (std::string(name) == "exkorr.grd") {
            EXPECT_GT(header[8], 0.5f);  // the last hours are day
        }
        if (std::string(name) == "shape.grd") {
            EXPECT_EQ(header[8], 0.0f);  // nothing shades gentle slopes at noon
        }
    }
}

}  // namespace
