/*
 * Checks the tracer helpers for decay factors and names on plain values, then the set-up and
 * release of tracers on real submodels over a small grid. The fixture owns the grid table, the
 * zones, the statistics registry and the tracer descriptions, and the submodels made in a test
 * share them. A set-up takes free table entries and registry slots, writes the statistics headers
 * and reports a status; ReleaseTracers gives entries and slots back. The tests call it before
 * Release, also after a failed set-up, and both before the fixture deletes the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "framework/memory_handling.h"
#include "framework/teilmodellklasse.h"
#include "framework/tracer_decay.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace {

TEST(TracerDecay, HalfLifeOverTheStep) {
    // The arguments are the step in minutes and the half-life in days, and the factor is 0.5 to
    // the power step / (1440 * half-life). A 60 minute step with one day gives 0.5^(1/24) =
    // 0.971532, and a two day step gives 0.5^2 = 0.25.
    EXPECT_NEAR(fq::DecayFactorPerStep(1440, 1), 0.5, 1e-9);
    EXPECT_NEAR(fq::DecayFactorPerStep(60, 1), std::pow(0.5, 1.0 / 24), 1e-9);
    EXPECT_NEAR(fq::DecayFactorPerStep(60, 1), 0.971532, 1e-6);
    EXPECT_NEAR(fq::DecayFactorPerStep(1440, 2), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(fq::DecayFactorPerStep(2880, 1), 0.25, 1e-9);
}

TEST(TracerNames, CutFromPathNameModuleAndExtension) {
    // The module name is cut to five characters ("snow_model" to "snow_") and the extension to
    // three ("stat" to "sta"); shorter ones such as "gw" and "s" stay whole. Path and tracer name
    // are put in front as they are, so the path must bring its own slash.
    EXPECT_EQ(fq::TracerFileName("out/", "tri", "snow_model", "stat"), "out/trisnow_.sta");
    EXPECT_EQ(fq::TracerFileName("out/", "tri", "snow_model", "grd"), "out/trisnow_.grd");
    EXPECT_EQ(fq::TracerFileName("", "cl_", "gw", "s"), "cl_gw.s");
    EXPECT_EQ(fq::TracerStorageLabel(2, "snow_model"), "concstor_tracer_2_snow_model");
    EXPECT_EQ(fq::TracerFluxLabel(2, "snow_model"), "concflux_tracer_2_snow_model");
    // The trailing blank belongs to the text: the set-up appends "_submodel:" and the submodel
    // name straight after it.
    EXPECT_EQ(fq::TracerStatisticsEntity(1, "tri"), "tracer concentration for tracer 1 (tri) ");
}

// A submodel on a 2 x 3 grid whose cell (1, 3) lies outside the domain, with
// zones 1 and 2 of the codes 3 and 7, and two tracers whose output goes to
// out/ in the scratch folder.
struct Matrices : memory_handling {};

struct Fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    // Must be declared before zone_grid, whose initializer allocates from it: members are
    // initialized in declaration order.
    Matrices mh;
    gridinfo_entry* table = NewGridTable();
    float** zone_grid = mh.matrix<float>(1, 2, 1, 3);
    // Maps a zone code to its index in zones: code 3 to 1, code 7 to 2. Codes without a zone hold
    // 0.
    int code_index[8] = {0, 0, 0, 1, 0, 0, 0, 2};
    zone_record zones[3];
    row_extent extents[3];
    // Entry 0 is unused, so the list holds the single code 7 and is passed with a count of 1.
    const int output_list[2] = {0, 7};
    statistics_registry registry;
    model_context ctx;
    tracer_info tracers[3];
    std::string out_dir;

    void SetUp() override {
        dir.Write("run.$$$",
                  "[snow_model]\n1 method\n60 minutes\n"
                  "[daily_model]\n1 method\n1440 minutes\n");
        std::filesystem::create_directories(dir / "out");
        out_dir = (dir / "out").string() + "/";
        // Row 0 and column 0 are padding, so that the indices match the 1-based zone_grid. Only
        // cell (1, 3) carries the nodata value.
        const float z[3][4] = {{0, 0, 0, 0}, {0, 3, 3, -9999}, {0, 7, 7, 7}};
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) zone_grid[r][c] = z[r][c];
        table[1].label = "zone_grid";
        table[1].grid = zone_grid;
        zones[0].rel = 0.06;  // domain area
        zones[1].zonenwert = 3;
        zones[1].rel = 0.4;
        zones[1].n = 5;  // the zone table's own sums stay its own
        zones[2].zonenwert = 7;
        zones[2].rel = 0.6;
        // First and last column of each row inside the domain. Row 1 ends at column 2 because of
        // the nodata cell (1, 3), so the extents have to change together with the zone values.
        extents[1] = {1, 2};
        extents[2] = {1, 3};
        ctx = fqtest::context_builder((dir / "run.$$$").string(), {table, code_index, zones, extents, 2, 7, 2, 3})
                  .Cellsize(100.0f)
                  .OutputList(output_list, 1);

        tracers[1].name = "tri";
        tracers[1].radioactive = 1;
        tracers[1].half_time = 1.0;
        tracers[2].name = "no3";
        tracers[2].half_time = fq::kNoHalfTime;
        for (int i = 1; i <= 2; ++i) {
            tracers[i].path = out_dir;
            tracers[i].statext = "stat";
            tracers[i].gridext = "grd";
            tracers[i].statcode = 2001;
            tracers[i].gridcode = 5;
        }
    }
    void TearDown() override {
        // Entry 1 is cleared first so that the table no longer refers to zone_grid when it is
        // deleted. The fixture allocated that matrix through mh and frees it itself, with the same
        // bounds.
        table[1] = gridinfo_entry{};
        DeleteGridTable(table);
        mh.FreeMatrix(zone_grid, 1, 2, 1, 3);
    }

    std::unique_ptr<teilmodellklasse> Make(const std::string& name) {
        // Starts at -1, so a constructor that leaves the status alone fails the check below. That
        // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value.
        int status = -1;
        auto m = std::make_unique<teilmodellklasse>(status, os, name, ctx);
        EXPECT_EQ(status, 0) << os.str();
        return m;
    }
    // Passes the fixture's own tracers and registry, so a second submodel set up in the same test
    // meets the slots and decay factors left by the first.
    int Setup(teilmodellklasse& m, int count) {
        int status = -1;
        m.SetupTracers(status, count, tracers, &registry, statistics_registry::kCapacity);
        return status;
    }
    // Both ends are included. A label is enough to make an entry count as taken; no grid is
    // attached.
    void Occupy(int from, int to) {
        for (int i = from; i <= to; ++i) table[i].label = "taken_" + std::to_string(i);
    }
};

using TracerSetup = Fixture;

TEST_F(TracerSetup, TwoTracersTakeFourEntriesAndTwoSeries) {
    auto m = Make("snow_model");
    ASSERT_EQ(Setup(*m, 2), 0) << os.str();
    EXPECT_EQ(m->tracer_count, 2);
    EXPECT_EQ(m->tracer_info_table, tracers);
    ASSERT_NE(m->tracer_records, nullptr);

    const std::string grid_file[3] = {"", out_dir + "trisnow_.grd", out_dir + "no3snow_.grd"};
    const char* storage[] = {"", "concstor_tracer_1_snow_model", "concstor_tracer_2_snow_model"};
    const char* flux[] = {"", "concflux_tracer_1_snow_model", "concflux_tracer_2_snow_model"};
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const tracer_record& rec = m->tracer_records[i];
        // Entry 1 holds the zone grid, so the search starts handing out at 2: tracer 1 gets 2 and
        // 3, tracer 2 gets 4 and 5, and 6 stays free.
        const gridinfo_entry& s = table[2 * i];
        const gridinfo_entry& f = table[2 * i + 1];
        EXPECT_EQ(rec.storage_index, 2 * i);
        EXPECT_EQ(rec.flux_index, 2 * i + 1);
        EXPECT_EQ(s.label, storage[i]);
        EXPECT_EQ(s.file_name, grid_file[i]);
        EXPECT_EQ(s.grid, rec.storage_grid);
        // The storage grid takes over the tracer's gridcode, while the flux grid stays at 0
        // although both entries carry the same file name.
        EXPECT_EQ(s.G, 5);
        EXPECT_EQ(f.label, flux[i]);
        EXPECT_EQ(f.file_name, grid_file[i]);
        EXPECT_EQ(f.grid, rec.flux_grid);
        EXPECT_EQ(f.G, 0);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) {
                // Only the storage grid is marked with nodata outside the domain; the flux grid is
                // 0 there too.
                EXPECT_EQ(rec.storage_grid[r][c], r == 1 && c == 3 ? -9999.0f : 0.0f) << r << " " << c;
                EXPECT_EQ(rec.flux_grid[r][c], 0.0f);
            }
        ASSERT_EQ(rec.zones.size(), 3u);
        EXPECT_EQ(rec.zones[0].rel, 0.06);
        EXPECT_EQ(rec.zones[2].zonenwert, 7.0);
        EXPECT_EQ(rec.zones[2].rel, 0.6);
        // Each record has its own copy of the zones: codes and shares are taken over, the sums
        // start at 0. The 5 in the fixture's table must neither show up here nor be reset.
        EXPECT_EQ(rec.zones[1].n, 0.0);
    }
    EXPECT_FALSE(table[6].label);
    EXPECT_EQ(zones[1].n, 5.0);

    // Decay: 0.5 to the power 1/24 for the radioactive tracer, none for the other.
    EXPECT_NEAR(tracers[1].decay_per_step, 0.971532, 1e-6);
    EXPECT_EQ(tracers[2].decay_per_step, 0.0);

    EXPECT_EQ(m->tracer_records[1].statistics_file, out_dir + "trisnow_.sta");
    EXPECT_EQ(dir.Read("out/trisnow_.sta"),
              "YY\tMM\tDD\tHH\t\"3\"\t\"7\"\ttot_average\n"
              "tracer concentration for tracer 1 (tri) _submodel:snow_model\n"
              "--\t--\t--\t--\t0.4000000\t0.6000000\t1.0000\n");
    EXPECT_EQ(dir.Read("out/no3snow_.sta"),
              "YY\tMM\tDD\tHH\t\"3\"\t\"7\"\ttot_average\n"
              "tracer concentration for tracer 2 (no3) _submodel:snow_model\n"
              "--\t--\t--\t--\t0.4000000\t0.6000000\t1.0000\n");
    EXPECT_EQ(registry[0].name, "tracer concentration for tracer 1 (tri) _submodel:snow_model");
    EXPECT_EQ(registry[1].name, "tracer concentration for tracer 2 (no3) _submodel:snow_model");

    // A daily submodel set up later writes its factor over the first one's.
    auto daily = Make("daily_model");
    ASSERT_EQ(Setup(*daily, 1), 0) << os.str();
    EXPECT_NEAR(tracers[1].decay_per_step, 0.5, 1e-9);
    // The first submodel still holds entries 2 to 5, so the next storage grid lands in 6.
    EXPECT_EQ(table[6].label, "concstor_tracer_1_daily_model");
    EXPECT_EQ(table[6].file_name, out_dir + "tridaily.grd");

    daily->ReleaseTracers();
    m->ReleaseTracers();
    m->Release();
    daily->Release();
}

TEST_F(TracerSetup, ReleaseWritesPendingLinesAndFreesEverything) {
    auto m = Make("snow_model");
    ASSERT_EQ(Setup(*m, 2), 0) << os.str();
    // The reference is valid only until ReleaseTracers, which frees the records.
    zonalstatistic& s = *m->tracer_records[1].statistics;
    s.StartStep();
    s.AddCell(1, 1, 1, 2.0);
    s.AddCell(2, 1, 2, 4.0);
    s.EndStep(2009, 1, 15, 24);

    m->ReleaseTracers();
    EXPECT_EQ(m->tracer_records, nullptr);
    for (int i = 2; i <= 5; ++i) EXPECT_FALSE(table[i].label) << i;
    EXPECT_TRUE(registry[0].IsFree());
    EXPECT_TRUE(registry[1].IsFree());
    const std::string text = dir.Read("out/trisnow_.sta");
    // The last column weights the zone means by their shares: 0.4 * 2 + 0.6 * 4 = 3.2, where a
    // plain mean would give 3. The line has to be in the file once the release is done.
    EXPECT_NE(text.find("\n2009\t 1\t15\t24\t2\t4\t3.2\n"), std::string::npos) << text;

    m->ReleaseTracers();  // nothing left to release
    m->Release();
}

TEST_F(TracerSetup, NoTracersNoRecords) {
    auto m = Make("snow_model");
    for (int count : {0, -1}) {
        EXPECT_EQ(Setup(*m, count), 0);
        // The count is stored as given, even a negative one, so tracer_records being null is what
        // tells that there is nothing to work on.
        EXPECT_EQ(m->tracer_count, count);
        EXPECT_EQ(m->tracer_records, nullptr);
    }
    EXPECT_FALSE(table[2].label);
    EXPECT_TRUE(registry[0].IsFree());
    m->ReleaseTracers();
    m->Release();
}

TEST_F(TracerSetup, FluxGridTakesAFreeEntry) {
    // Entry 2 is free, entry 3 is taken: the flux grid goes to 4.
    Occupy(3, 3);
    auto m = Make("snow_model");
    ASSERT_EQ(Setup(*m, 1), 0) << os.str();
    EXPECT_EQ(table[2].label, "concstor_tracer_1_snow_model");
    EXPECT_EQ(table[3].label, "taken_3");
    EXPECT_EQ(table[4].label, "concflux_tracer_1_snow_model");
    EXPECT_EQ(m->tracer_records[1].flux_index, 4);
    m->ReleaseTracers();
    // The release must clear the entries the records point to, not a range: the foreign entry lies
    // between the two.
    EXPECT_EQ(table[3].label, "taken_3");
    EXPECT_FALSE(table[4].label);
    m->Release();
}

TEST_F(TracerSetup, FullTableIs12) {
    const std::string message = "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n";
    auto m = Make("snow_model");
    // Room for the storage grid only.
    Occupy(2, gridmaxanzahl - 2);
    // The storage grid takes gridmaxanzahl - 1. The flux grid then finds nothing although the
    // entry gridmaxanzahl has no label, because that last one is not handed out.
    EXPECT_EQ(Setup(*m, 1), 12);
    // Only the end is compared, since the stream may already hold other output. The second part
    // empties it first and can compare the whole text.
    EXPECT_EQ(os.str().substr(os.str().size() - message.size()), message);
    EXPECT_EQ(table[gridmaxanzahl - 1].label, "concstor_tracer_1_snow_model");
    EXPECT_FALSE(table[gridmaxanzahl].label);  // never registered
    m->ReleaseTracers();  // also after a failed set-up
    EXPECT_FALSE(table[gridmaxanzahl - 1].label);
    EXPECT_TRUE(registry[0].IsFree());

    // No room at all.
    Occupy(gridmaxanzahl - 1, gridmaxanzahl - 1);
    os.str("");
    EXPECT_EQ(Setup(*m, 1), 12);
    EXPECT_EQ(os.str(), message);
    m->ReleaseTracers();
    m->Release();
}

TEST_F(TracerSetup, StatisticsFailuresComeBackInTheStatus) {
    auto m = Make("snow_model");
    // Listed code 7 in mode 5 has a zone; code 9 has none.
    const int bad_list[2] = {0, 9};
    // The submodel only borrows this local array, so the pointer is taken back before the next
    // part.
    m->output_list = const_cast<int*>(bad_list);
    tracers[1].statcode = 5001;
    EXPECT_EQ(Setup(*m, 1), 1);
    EXPECT_NE(os.str().find("there is a code in the output list which no zone exists for (9)"), std::string::npos);
    m->ReleaseTracers();
    m->output_list = nullptr;

    // A statistics file that cannot be created.
    tracers[1].statcode = 2001;
    tracers[1].path = out_dir + "missing/";
    os.str("");
    EXPECT_EQ(Setup(*m, 1), 15);
    EXPECT_EQ(os.str(), "error opening \n" + out_dir + "missing/trisnow_.sta\nthe folder \"" + out_dir +
                            "missing\" of the output file \"" + out_dir +
                            "missing/trisnow_.sta\" does not exist: create it, or change the path in the control "
                            "file\n");
    // Already free before ReleaseTracers runs: a failed statistics file leaves no grid registered.
    EXPECT_FALSE(table[2].label);
    m->ReleaseTracers();
    m->Release();
}

TEST_F(TracerSetup, StorageGridsAreReadWhenAsked) {
    dir.Write("out/trisnow_.grd",
              "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n"
              "1 2 3\n4 -9999 6\n");
    auto m = Make("snow_model");
    // Has to be set before the set-up, which then reads the storage grid from the tracer's grid
    // file instead of starting it at 0.
    m->readgrid = 1;
    ASSERT_EQ(Setup(*m, 1), 0) << os.str();
    float** g = m->tracer_records[1].storage_grid;
    EXPECT_EQ(table[2].grid, g);
    EXPECT_EQ(g[1][1], 1.0f);
    EXPECT_EQ(g[2][2], 2.0f);  // the hole is filled from the cell above it
    // The file has a 3 in this cell, but the domain wins over the file.
    EXPECT_EQ(g[1][3], -9999.0f);  // outside the domain
    EXPECT_NE(os.str().find("reading " + out_dir + "trisnow_.grd for snow_model...\n"), std::string::npos);
    m->ReleaseTracers();
    m->Release();
}

}  // namespace
