// The [ExternalCoupling] section of stage 22, the names it resolves, and the
// import and export of an exchange on a small basin.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "standard_grids_fixture.h"
#include "support/thrown_code.h"

namespace {

namespace fs = std::filesystem;
using fqtest::kNo;
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Cell (1,1) is outside the domain, the other five cells form zones 1 and 2. Grids are indexed
// from 1, so the first value here is row 1, column 1.
const std::vector<std::vector<float>> kZones = {{kNo, 1, 1}, {2, 2, 2}};

// The section with its ten items; lists are given as their lines.
struct Section {
    std::string mode = "1";
    std::string semaphore = "external.ready";
    std::string wait = "250";
    // This is a whole line, not just the letter, because the tests also vary what stands before
    // the letter: only the first column counts.
    std::string letter_line = "D Coupling mode for external grids (I, H, D, M or Y)";
    std::string step = "60";
    // The three lists carry their own line ends, as Text() adds none after them. An entry list can
    // so be of any length, and an empty string leaves no blank line behind.
    std::string reads = "0 number external grids (to read)\n";
    std::string writes = "0 number external grids (to write)\n";
    std::string stats = "0 number external Stats (to write)\n";
    std::string inform = "model.ready";
    std::string content = "go";

    // The order of the items matters to the tests that cut the text off: whatever follows the
    // lists, the informing file and its content, is lost with the cut.
    std::string Text() const {
        return "[ExternalCoupling]\n" + mode + " Coupling mode \n" + semaphore + " name of the semaphore file\n" + wait +
               " wait interval for scanning for external grids\n" + letter_line + "\n" + step +
               " the external model's timestep in minutes\n" + reads + writes + stats + inform +
               " semaphore file name for informing the external model\n" + content +
               " semaphore Content for informing the external model\n";
    }
};

struct Coupling : fqtest::BasinRun {
    // The grid files have to exist before the stages run, since the control text names them. Grid
    // a holds 1 everywhere and b holds 2, all with the 2 x 3 measures of the zone grid.
    void SetUp() override {
        dir.Write("zones.asc", fqtest::AsciiGrid(kZones));
        dir.Write("dem.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 500)));
        dir.Write("a.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 1)));
        dir.Write("b.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 2)));
    }
    // Every stage; the code thrown, 0 when all passed.
    int Read(const std::string& section) {
        // The section stands at the end of the control text, so an empty string gives a control
        // file without it.
        Make(fqtest::GridSections("zones.asc", "dem.asc", {"a.asc a 0", "b.asc b 0"}) + fqtest::RestOfControlFile(0) +
             section);
        return RunUntil(23);
    }
    const coupling_settings& Settings() const { return reader->coupling.settings; }
};

TEST_F(Coupling, WithoutTheSectionOrWithModeZeroNothingIsRead) {
    Section s;
    // A letter line starting with X would stop an active section with code 10. That reading passes
    // shows that nothing after the mode is looked at.
    s.mode = "0";
    s.letter_line = "X not read";
    for (const std::string& text : {std::string(), s.Text()}) {
        ASSERT_EQ(Read(text), 0) << os.str();
        EXPECT_FALSE(reader->IsCouplingOn());
        EXPECT_TRUE(Settings().read_grids.empty());
        EXPECT_EQ(reader->GetWaitInterval(), 100);
        EXPECT_EQ(reader->GetCouplingInterval(), 'I');
        EXPECT_EQ(reader->control_file, nullptr);  // closed by the closing call
        reader->LinkCouplingGrids(nullptr, 0);     // nothing to resolve
    }
}

TEST_F(Coupling, TheSectionWithEntriesSpreadOverLines) {
    Section s;
    // The fields are split at any white space, so the second entry may run over three lines and
    // use a tab. What follows its last code is skipped up to the line end; otherwise the word
    // "rest" would be taken for the count of the next list.
    s.reads = "2 number external grids (to read)\n"
              "in/gw.asc GWTableExtern 1 0\n"
              "in/b.asc\nb\n 0\t2 rest of the last entry's line\n";
    s.writes = "2 number external grids (to write)\nout/a_sum a Sum\nout/a_now a Current\n";
    s.stats = "1 number external Stats (to write)\nout/p.txt precipitation SumTotal_DMY\n";
    ASSERT_EQ(Read(s.Text()), 0) << os.str();
    EXPECT_TRUE(reader->IsCouplingOn());
    EXPECT_EQ(reader->GetSemaphoreFile(), "external.ready");
    EXPECT_EQ(reader->GetWaitInterval(), 250);
    EXPECT_EQ(reader->GetCouplingInterval(), 'D');
    EXPECT_EQ(reader->GetExternalTimeStep(), 60);
    EXPECT_EQ(reader->GetInformSemaphoreFile(), "model.ready");
    EXPECT_EQ(reader->GetInformSemaphoreContent(), "go");
    // This follows from the internal name of the first entry. No grid of that name is set up here,
    // and reading still passes, because names are looked up only in LinkCouplingGrids.
    EXPECT_TRUE(reader->HasExternalGWTable());

    const auto& r = Settings().read_grids;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].file_name, "in/gw.asc");
    EXPECT_EQ(r[0].fill_code, 1);
    EXPECT_EQ(r[0].rename_code, 0);
    EXPECT_EQ(r[1].file_name, "in/b.asc");
    EXPECT_EQ(r[1].internal_name, "b");
    EXPECT_EQ(r[1].rename_code, 2);
    const auto& w = Settings().write_grids;
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NE(w[0].accumulator, nullptr);  // only the summing codes get one
    EXPECT_EQ(w[1].accumulator, nullptr);
    EXPECT_EQ(w[1].code, "Current");
    ASSERT_EQ(Settings().statistics.size(), 1u);
    EXPECT_EQ(Settings().statistics[0].code, "SumTotal_DMY");
}

TEST_F(Coupling, ModeTwoIsReadAndResolvedButNotOn) {
    Section s;
    s.mode = "2";
    // No grid is called "missing". Reading accepts the name, and the later linking refuses it with
    // 1004 even though the coupling does not count as on.
    s.writes = "1 number external grids (to write)\nout/x missing Sum\n";
    ASSERT_EQ(Read(s.Text()), 0) << os.str();
    EXPECT_FALSE(reader->IsCouplingOn());
    ASSERT_EQ(Settings().write_grids.size(), 1u);
    EXPECT_THROWS_CODE(reader->LinkCouplingGrids(nullptr, 0), 1004) << "resolved a missing grid";
}

TEST_F(Coupling, ReadingErrors) {
    // The control file's name, "defaults", is the first word here; it directly follows the
    // description of what could not be read.
    const std::string reason = "defaults\npossible reason: parameter missing or a linefeed \nbefore the end of the "
                               "parameter block\n";
    struct Case {
        const char* name;
        Section s;
        int code;
        std::string message;
    };
    std::vector<Case> cases;
    // Each case starts from a valid section and changes one item, so the code thrown can be put
    // down to that item. The case with one semaphore file for both writes "./external.ready"
    // against "external.ready": comparing the two names as plain text would not find them equal.
    auto add = [&](const char* name, auto change, int code, const std::string& message) {
        Section s;
        change(s);
        cases.push_back({name, s, code, message});
    };
    const std::string letter_error =
        "\n-----------------error------------\nerror reading Coupling Mode (I, H, D, M or Y) for external gw table "
        "grid " + reason;
    add("letter after a blank", [](Section& s) { s.letter_line = " D letter not in the first column"; }, 10,
        letter_error);
    add("unknown letter", [](Section& s) { s.letter_line = "W weekly"; }, 10, letter_error);
    add("empty letter line", [](Section& s) { s.letter_line = ""; }, 10, letter_error);
    // Fields run on over line ends: a short entry takes words of the next
    // line, here the count of the next list and a word that is no number.
    add("short read entry",
        [](Section& s) { s.reads = "2 number external grids (to read)\nin/a.asc a 1 0\nin/b.asc b\n"; }, 10,
        "\n-----------------error------------\nerror reading external (read) grid name/entity/fill code/rename code " +
            reason);
    // A single value that cannot be read gives 17 with the caption of the item, while a bad letter
    // or a broken list entry gives 10 with the longer message.
    add("unreadable wait interval", [](Section& s) { s.wait = "soon"; }, 17,
        "error in control file, wait interval for scanning for external grids defaultsnot found!\n");
    add("unreadable count", [](Section& s) { s.writes = "some number external grids (to write)\n"; }, 17,
        "error in control file, number external grids (to write)defaultsnot found!\n");
    add("unreadable mode", [](Section& s) { s.mode = "on"; }, 17,
        "error in control file, Coupling mode defaultsnot found!\n");
    // Its own file would end every later wait at once.
    add("one semaphore file for both", [](Section& s) { s.inform = "./external.ready"; }, 10,
        "\n-----------------error------------\nthe semaphore file for informing the external model, "
        "./external.ready, is the semaphore file of the external model in defaults: the run would not wait for "
        "the external model\n");
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.s.Text()), c.code) << c.name << "\n" << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
        // The stage that failed is still the current one: the section is read in stage 22, and the
        // reader does not move on after an error.
        EXPECT_EQ(reader->stage, 22) << c.name;
    }
    // Sections that end too early: within a list, or before the content.
    struct Cut {
        // The text from the first list up to the place where the file ends. The last cut also
        // holds the line of the informing file, so that only the content is lacking.
        std::string lists;
        int code;
        std::string message;
    } cuts[] = {
        {"0 number external grids (to read)\n1 number external grids (to write)\nout/a a\n", 10,
         "\n-----------------error------------\nerror reading external (write) grid name/entity/Writecode" + reason},
        {"0 number external grids (to read)\n0 number external grids (to write)\n1 number external Stats (to "
         "write)\nout/p.txt p\n",
         10, "\n-----------------error------------\nerror reading external (write) Statfile name/entity/writecode" +
                 reason},
        {"0 number external grids (to read)\n0 number external grids (to write)\n0 number external Stats (to "
         "write)\nmodel.ready inform semaphore\n",
         17, "error in control file, semaphore Content for informing the external model defaultsnot found!\n"},
    };
    for (const Cut& c : cuts) {
        Section s;
        s.reads = c.lists;
        // All lists stand in reads for these cases; the defaults of the other two would otherwise
        // follow as a second set.
        s.writes = s.stats = "";
        std::string text = s.Text();
        // Keeps everything up to the last character of the cut's own text and drops the rest, so
        // the file ends right there.
        text.resize(text.find(c.lists) + c.lists.size());
        EXPECT_EQ(Read(text), c.code) << c.lists << "\n" << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.lists << "\n" << os.str();
    }
}

// A registry entry of two zones and the total.
struct RegisteredSeries {
    // Slot 0 is a filler: zones 1 and 2 stand at 1 and 2 and the total at 3. That is why the
    // arrays have four elements although column_count is 3.
    std::vector<double> values{0, 1, 2, 3};
    std::vector<double> sums = std::vector<double>(4, 0.0);
    std::vector<long> codes{0, 1, 2, 0};
    // The entry only points into these vectors. The series must live as long as the entry is used,
    // and the vectors must not be resized meanwhile.
    statistics_entry Entry(const std::string& name) {
        statistics_entry e;
        e.column_count = 3;
        e.values = values.data();
        e.second_values = sums.data();
        e.zone_codes = codes.data();
        e.name = name;
        return e;
    }
};

TEST_F(Coupling, NamesAreResolvedOrRefusedWith1004) {
    Section s;
    s.reads = "1 number external grids (to read)\nin/a.asc a 0 2\n";
    s.writes = "1 number external grids (to write)\nout/b b Mean\n";
    s.stats = "2 number external Stats (to write)\n"
              "out/rain.txt precipitation_submodel Sum\nout/snow.txt snow_model Sum\n";
    ASSERT_EQ(Read(s.Text()), 0) << os.str();

    // The statistics stand in the reverse order; a blank matches '_'.
    RegisteredSeries snow, rain;
    statistics_registry registry;
    // Part of a registered name is enough for a match: "snow_model" finds "water_submodel:snow
    // model", and "precipitation_submodel" finds the name that ends in a colon.
    registry.Register(snow.Entry("water_submodel:snow model"), 100);
    registry.Register(rain.Entry("precipitation_submodel:"), 100);
    reader->LinkCouplingGrids(&registry, 100);
    // The addresses are compared, not the values: a linked grid is the model's own storage, so an
    // import writes straight into it and an output sees its current state.
    EXPECT_EQ(Settings().read_grids[0].linked_grid, Grid("a"));
    EXPECT_EQ(Settings().write_grids[0].linked_grid, Grid("b"));
    // The first statistic of the section gets the second registry entry, so the link goes by name
    // and not by position.
    EXPECT_EQ(Settings().statistics[0].entry.values, rain.values.data());
    EXPECT_EQ(Settings().statistics[1].entry.values, snow.values.data());
    EXPECT_EQ(registry[0].name, "water_submodel:snow model");  // the registry is left as it is

    const std::string reason = "\npossible reason: internal name of the grid is wrong (case sensitive!)\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 number external grids (to read)\nin/a.asc A 0 2\n",
         "\n-----------------error------------\nerror looking for internal grid to read from in/a.asc, with internal "
         "name \"A\"" + reason},
        {"1 number external grids (to write)\nout/c.bin c Sum\n",
         "\n-----------------error------------\nerror looking for internal grid to write to out/c.bin with internal "
         "name \"c\"" + reason},
        {"1 number external Stats (to write)\nout/t.txt temperature Sum\n",
         "\n-----------------error------------\nerror looking for zozanl statistic with internal name "
         "\"temperature\"\npossible reason: name of the statistic entity is wrong (case sensitive!)\n"},
    };
    for (const Case& c : cases) {
        Section bad;
        // The caption tells the list of grids to read from the other two, which share "(to
        // write)". Between those the file name decides: only the grid case begins with out/c.
        if (c.text.find("(to read)") != std::string::npos) bad.reads = c.text;
        else if (c.text.find("(to write)\nout/c") != std::string::npos) bad.writes = c.text;
        else bad.stats = c.text;
        ASSERT_EQ(Read(bad.Text()), 0) << os.str();
        // Drops what reading has logged, since the message of the failed link is compared as a
        // whole below.
        os.str("");
        EXPECT_THROWS_CODE(reader->LinkCouplingGrids(&registry, 100), 1004) << c.message;
        EXPECT_EQ(os.str(), c.message);
    }
    // A free entry ends the search, as does the capacity.
    Section late;
    late.stats = "1 number external Stats (to write)\nout/s.txt precipitation Sum\n";
    ASSERT_EQ(Read(late.Text()), 0) << os.str();
    // With a capacity of 1 only the snow entry at index 0 is examined. The rain entry at index 1
    // would match "precipitation" but is not reached, so the link throws.
    EXPECT_THROW(reader->LinkCouplingGrids(&registry, 1), int);
}

struct Exchange : Coupling {
    // The coupling over the grids a and b, linked.
    void Start(const std::string& reads, const std::string& writes, const std::string& stats = "") {
        Section s;
        s.reads = reads;
        s.writes = writes;
        // Without a text for the statistics the section keeps its empty list, and the registry may
        // then be empty too.
        if (!stats.empty()) s.stats = stats;
        ASSERT_EQ(Read(s.Text()), 0) << os.str();
        // Statistics are looked up at this point, so a test must register its series before it
        // calls Start.
        reader->LinkCouplingGrids(&registry, 100);
    }
    // Fills all six cells, including (1,1) outside the domain. The outputs must show nodata there
    // nevertheless.
    void SetA(float v) {
        float** a = Grid("a");
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) a[r][c] = v;
    }
    fqtest::BinaryGrid Out(const std::string& name) { return fqtest::ReadBinaryGrid(dir / name); }
    // Shared by the test and Start; it is empty unless the test registers a series.
    statistics_registry registry;
};

TEST_F(Exchange, ImportDisposesOfEachGridByItsRenameCode) {
    fs::create_directories(dir / "in");
    // The last number of an entry is its rename code: 1 renames the file with a time stamp, 0
    // removes it and 2 leaves it in place. The number before it is the fill code.
    Start("3 number external grids (to read)\nin/a.asc a 0 1\nin/b.asc b 1 0\nin/keep.asc a 0 2\n",
          "0 number external grids (to write)\n");
    dir.Write("in/a.asc", fqtest::AsciiGrid({{7, 7, 7}, {7, 8, 7}}));
    dir.Write("in/b.asc", fqtest::AsciiGrid({{5, 5, 5}, {5, kNo, 5}}));
    dir.Write("in/keep.asc", fqtest::AsciiGrid({{9, 9, 9}, {9, 9, 4}}));
    // The semaphore file is written after the grids, as its presence tells the import that they
    // are ready.
    dir.Write("external.ready", "");
    reader->ReadExternalGrids(2001, 2, 3, 4);

    EXPECT_NE(os.str().find("reading in/a.asc for defaults...\n"), std::string::npos) << os.str();
    // Two entries lead to grid a and are read in the order of the section: a.asc sets this cell to
    // 7, then keep.asc sets it to 4.
    EXPECT_EQ(Grid("a")[2][3], 4.0f);  // the last grid read into it
    // All the other cells of the file hold 5, so the expected value does not depend on which of
    // them fills the hole.
    EXPECT_EQ(Grid("b")[2][2], 5.0f);  // fill code 1 replaced the hole
    std::vector<std::string> stamped;
    for (const auto& e : fs::directory_iterator(dir / "in")) stamped.push_back(e.path().filename().string());
    // Two names are left of three, because b.asc with rename code 0 is gone.
    ASSERT_EQ(stamped.size(), 2u);
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // one by one.
    std::sort(stamped.begin(), stamped.end());
    // Only the beginning is compared: the stamp holds year, month, day and hour from the call,
    // with two digits for the last three, and the test leaves open what comes after.
    EXPECT_EQ(stamped[0].rfind("a.asc_2001_02_03_04_", 0), 0u) << stamped[0];
    EXPECT_EQ(stamped[1], "keep.asc");
    EXPECT_FALSE(fs::exists(dir / "external.ready"));
}

TEST_F(Exchange, FailuresOfTheImport) {
    Start("1 number external grids (to read)\nin/a.asc a 0 2\n", "0 number external grids (to write)\n");
    fs::create_directories(dir / "in");
    struct Case {
        const char* name;
        std::string grid_file;
        int code;
        std::string message;
    } cases[] = {
        {"grid of other measures", fqtest::AsciiGrid(fqtest::Constant(3, 3, 1)), 24,
         "in/a.asc has not the specified grid measures (in defaults)!\n"},
        {"semaphore not removable", fqtest::AsciiGrid(fqtest::Constant(2, 3, 1)), 1001,
         "Fehler beim L\xf6schen der Semaphor-Datei external.ready\n"},
        // Outside the domain (cell 1,1) anything goes; inside, a nan is
        // refused and the file kept.
        {"nan in a domain cell", fqtest::AsciiGrid({{kNan, 1, 1}, {1, 1, kNan}}), 22,
         "value refused in in/a.asc, row 2, column 3, a: nan; expected a finite number\n"},
    };
    // A folder that is not empty cannot be removed as the semaphore file.
    fs::create_directories(dir / "external.ready/inside");
    // The folder stands in for the semaphore file in all three cases, yet the first and the last
    // throw the code of the grid and not 1001. The grids are thus read and checked before the
    // semaphore file is removed.
    for (const Case& c : cases) {
        dir.Write("in/a.asc", c.grid_file);
        os.str("");
        EXPECT_THROWS_CODE(reader->ReadExternalGrids(2001, 2, 3, 4), c.code) << c.name;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
        EXPECT_TRUE(fs::exists(dir / "in/a.asc")) << c.name;
    }

    // A stamped name too long for the file system: the rename fails.
    const std::string longname = "in/" + std::string(240, 'g');
    Start("1 number external grids (to read)\n" + longname + " a 0 1\n", "0 number external grids (to write)\n");
    dir.Write(longname, fqtest::AsciiGrid(fqtest::Constant(2, 3, 1)));
    os.str("");
    // The semaphore folder still cannot be removed, but the code is 1002 and not 1001: renaming a
    // grid comes before removing the semaphore file.
    EXPECT_THROWS_CODE(reader->ReadExternalGrids(2001, 2, 3, 4), 1002);
    EXPECT_NE(os.str().find("Fehler beim Umbenennen von externem Grid " + longname + " nach " + longname + "_2001_02_"),
              std::string::npos)
        << os.str();
}

// An imported grid keeps to the range its label has at the set-up: an
// albedo above 1, or nodata in the basin, is refused naming the file and
// the cell, and the file is kept; a grid without a range of its own keeps
// its nodata (above).
TEST_F(Exchange, AnImportedGridKeepsToTheRangeOfItsLabel) {
    // The starting grid must itself lie in the albedo range, or the set-up would fail before the
    // import is reached.
    dir.Write("al.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 0.2f)));
    Section s;
    s.reads = "1 number external grids (to read)\nin/al.asc albedo 0 2\n";
    // Built by hand instead of through Read, which always sets up the grids a and b.
    Make(fqtest::GridSections("zones.asc", "dem.asc", {"al.asc albedo 0", "b.asc b 0"}) +
         fqtest::RestOfControlFile(0) + s.Text());
    ASSERT_EQ(RunUntil(23), 0) << os.str();
    reader->LinkCouplingGrids(&registry, 100);
    fs::create_directories(dir / "in");
    const struct {
        float value;
        const char* message;  // none: taken
    } cases[] = {
        {0.35f, nullptr},
        {1.5f, "value refused in in/al.asc, row 2, column 3, albedo: 1.5; expected a number in [0, 1]\n"},
        {kNo, "value refused in in/al.asc, row 2, column 3, albedo: -9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Only row 2, column 3 changes from case to case. The nodata in cell (1,1) lies outside
        // the domain and is accepted each time, also by the case that is taken.
        dir.Write("in/al.asc", fqtest::AsciiGrid({{kNo, 0.3f, 0.3f}, {0.3f, 0.3f, c.value}}));
        // A successful import removes the semaphore file, so each case needs a new one.
        dir.Write("external.ready", "");
        os.str("");
        // ThrownCode is empty when nothing was thrown, which lets one loop handle both the values
        // taken and the values refused.
        if (const std::optional<int> code = fqtest::ThrownCode([&] { reader->ReadExternalGrids(2001, 2, 3, 4); })) {
            // Stops before the search below, which must not be given a null pointer.
            ASSERT_NE(c.message, nullptr) << os.str();
            EXPECT_EQ(*code, 22);
            EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
            EXPECT_TRUE(fs::exists(dir / "in/al.asc"));
        } else {
            EXPECT_EQ(c.message, nullptr);
            EXPECT_FLOAT_EQ(Grid("albedo")[2][3], c.value);
        }
    }
}

// The external groundwater table is an elevation on land, nodata a cell
// without one; a critical shear stress is not below 0.
TEST_F(Exchange, AnImportedTableOrShearStressKeepsToItsRange) {
    // Nodata is taken for GWTableExtern, whereas the albedo above refuses it inside the domain.
    // The bounds themselves differ as well: a table may lie below 0, a shear stress may be 0 but
    // not less.
    const struct {
        const char* label;
        float value;
        const char* message;  // none: taken
    } cases[] = {
        {"GWTableExtern", 350.0f, nullptr},
        {"GWTableExtern", -50.0f, nullptr},  // a polder's table
        {"GWTableExtern", kNo, nullptr},
        {"GWTableExtern", 1e30f, "value refused in in/x.asc, row 2, column 3, GWTableExtern: 1.00000002e+30; expected a "
                                 "number in [-1000, 9000]\n"},
        {"CriticalShearStress", 0.0f, nullptr},
        {"CriticalShearStress", -0.5f, "CriticalShearStress: -0.5; expected a finite number >= 0\n"},
        {"CriticalShearStress", std::numeric_limits<float>::quiet_NaN(), "CriticalShearStress: nan; expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.value));
        // The value 0.2 is valid for both labels, so the set-up passes and a refusal can only come
        // from the imported file.
        dir.Write("x.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 0.2f)));
        Section s;
        s.reads = std::string("1 number external grids (to read)\nin/x.asc ") + c.label + " 0 2\n";
        // The label decides the range, so the whole control text is made anew for each case with
        // x.asc under that label.
        Make(fqtest::GridSections("zones.asc", "dem.asc", {std::string("x.asc ") + c.label + " 0", "b.asc b 0"}) +
             fqtest::RestOfControlFile(0) + s.Text());
        ASSERT_EQ(RunUntil(23), 0) << os.str();
        reader->LinkCouplingGrids(&registry, 100);
        fs::create_directories(dir / "in");
        dir.Write("in/x.asc", fqtest::AsciiGrid({{kNo, 0.3f, 0.3f}, {0.3f, 0.3f, c.value}}));
        dir.Write("external.ready", "");
        os.str("");
        if (const std::optional<int> code = fqtest::ThrownCode([&] { reader->ReadExternalGrids(2001, 2, 3, 4); })) {
            ASSERT_NE(c.message, nullptr) << os.str();
            EXPECT_EQ(*code, 22);
            EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        } else {
            EXPECT_EQ(c.message, nullptr);
        }
    }
}

TEST_F(Exchange, MeanSumAndCurrentGridsOverThreeSteps) {
    fs::create_directories(dir / "out");
    Start("0 number external grids (to read)\n",
          "3 number external grids (to write)\nout/mean a Mean\nout/sum a Sum\nout/now a Current\n");
    SetA(1.0f);
    reader->AccumulateCouplingOutput();
    SetA(2.0f);
    Grid("a")[2][2] = kNo;  // a gap in one step adds nothing
    reader->AccumulateCouplingOutput();
    SetA(6.0f);
    // Writing also adds the step it is called in, so two calls of AccumulateCouplingOutput and
    // this one make three steps. The sum is 1 + 2 + 6 = 9 and the mean 9 / 3 = 3.
    reader->WriteCouplingOutput(3, 2, 2001, 1, 0, 0);
    const fqtest::BinaryGrid mean = Out("out/mean"), sum = Out("out/sum"), now = Out("out/now");
    EXPECT_EQ(mean.at(1, 1), kNo);
    EXPECT_FLOAT_EQ(mean.at(1, 2), 3.0f);
    // The gap leaves 1 + 6 = 7 in this cell, but the divisor is still the three steps and not the
    // two values that were present.
    EXPECT_FLOAT_EQ(mean.at(2, 2), 7.0f / 3.0f);
    EXPECT_FLOAT_EQ(sum.at(2, 1), 9.0f);
    EXPECT_FLOAT_EQ(sum.at(2, 2), 7.0f);
    EXPECT_EQ(now.at(2, 2), 6.0f);
    EXPECT_EQ(Settings().step_count, 0);
    // Reset inside the domain; the next exchange starts afresh.
    EXPECT_EQ(Settings().write_grids[0].accumulator[2][2], 0.0f);
    EXPECT_EQ(Settings().write_grids[0].accumulator[1][1], kNo);
    // Grid a still holds 6 and this is the only step since the reset, so sum and mean are both 6.
    reader->WriteCouplingOutput(3, 2, 2001, 0, 0, 0);
    EXPECT_FLOAT_EQ(Out("out/sum").at(2, 2), 6.0f);
    EXPECT_FLOAT_EQ(Out("out/mean").at(2, 2), 6.0f);
    // The first write had its day flag set, but a plain Sum makes no end-of-period file.
    EXPECT_FALSE(fs::exists(dir / "out/SumTotal_EndOf_Day_2001_02_03_sum"));
}

TEST_F(Exchange, RunningTotalsWriteTheirEndOfPeriodFiles) {
    fs::create_directories(dir / "out");
    Start("0 number external grids (to read)\n",
          "2 number external grids (to write)\nout/dm a SumTotal_DM\nout/dmy a SumTotal_DMY\n");
    SetA(2.0f);
    // The last three arguments mark the end of a day, a month and a year. Only the day ends here,
    // so no monthly file may appear.
    reader->WriteCouplingOutput(30, 12, 2001, 1, 0, 0);
    EXPECT_TRUE(fs::exists(dir / "out/SumTotal_EndOf_Day_2001_12_30_dm"));
    EXPECT_FALSE(fs::exists(dir / "out/SumTotal_EndOf_Month_2001_12_dm"));
    reader->AccumulateCouplingOutput();
    // The total is now 2 from the first write, 2 from the accumulation and 2 from this write, 6 in
    // all.
    reader->WriteCouplingOutput(31, 12, 2001, 1, 1, 1);  // the end of a year
    EXPECT_FLOAT_EQ(Out("out/dm").at(2, 1), 6.0f);      // never reset
    EXPECT_FLOAT_EQ(Out("out/SumTotal_EndOf_Day_2001_12_31_dm").at(2, 1), 6.0f);
    EXPECT_FLOAT_EQ(Out("out/SumTotal_EndOf_Month_2001_12_dm").at(2, 1), 6.0f);
    // SumTotal_DM stops at the month even though the year flag is set; the yearly file belongs to
    // SumTotal_DMY.
    EXPECT_FALSE(fs::exists(dir / "out/SumTotal_EndOf_Year_2001_dm"));
    EXPECT_TRUE(fs::exists(dir / "out/SumTotal_EndOf_Day_2001_12_31_dmy"));
    EXPECT_TRUE(fs::exists(dir / "out/SumTotal_EndOf_Month_2001_12_dmy"));
    EXPECT_FLOAT_EQ(Out("out/SumTotal_EndOf_Year_2001_dmy").at(1, 3), 6.0f);
}

TEST_F(Exchange, StatisticsAreWrittenWithTheirZoneHeader) {
    RegisteredSeries rain;
    registry.Register(rain.Entry("precipitation_submodel:"), 100);
    fs::create_directories(dir / "out");
    Start("0 number external grids (to read)\n", "0 number external grids (to write)\n",
          "2 number external Stats (to write)\nout/sum.txt precipitation Sum\nout/now.txt precipitation Now\n");
    reader->AccumulateCouplingOutput();
    rain.values[1] = 4;
    reader->WriteCouplingOutput(1, 1, 2001, 0, 0, 0);
    // Zone 1 has 1 + 4 = 5 and zone 2 has 2 + 2 = 4. Both statistics point to the same sums, so
    // the 5 also shows that a step is added once and not once per statistic. The total in slot 3
    // is not written.
    EXPECT_EQ(dir.Read("out/sum.txt"), "precipitation_submodel:; 2 zones\n1\t5\n2\t4\n");
    EXPECT_EQ(dir.Read("out/now.txt"), "precipitation_submodel:; 2 zones\n1\t4\n2\t2\n");
    EXPECT_EQ(rain.sums, (std::vector<double>(4, 0.0)));

    // A statistic file that cannot be created stops the exchange.
    Start("0 number external grids (to read)\n", "0 number external grids (to write)\n",
          "1 number external Stats (to write)\nmissing/sum.txt precipitation Sum\n");
    // Nothing creates the folder "missing", so the file cannot be opened there.
    EXPECT_THROW(reader->WriteCouplingOutput(1, 1, 2001, 0, 0, 0), int);
    EXPECT_NE(os.str().find("error opening missing/sum.txt\n"), std::string::npos);
}

}  // namespace
