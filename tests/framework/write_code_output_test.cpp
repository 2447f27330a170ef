/*
 * Tests how grids and layer stacks are written during a run: under which file names, at which
 * moments and with which cell values. Names and moments are tested as plain functions first. The
 * fixture then sets up a 3 x 3 model, registers grids with a numeric write code, steps through the
 * hours and calls the write methods once an hour, as sums and extremes build up from call to call.
 * The binary files are read back and compared with sums worked out by hand.
 */
#include "framework/write_code_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "framework/modelobject.h"
#include "framework/output_file_names.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

TEST(OutputFileNames, DirectoryStemAndSuffixes) {
    struct Case {
        std::string registered, stamped;
    };
    // The stem runs from the last '/' or '\' to the first '.' behind it, so "x.y.grd" gives "x"
    // and ".grd" gives an empty stem. The hour becomes a three-digit suffix.
    const std::vector<Case> cases = {
        {"tsoil.grd", "tsoil_20090115.024"},
        {"runoff", "runoff_20090115.024"},
        {"C:\\model\\out\\tsoil.grd", "C:\\model\\out\\tsoil_20090115.024"},
        {"out/tsoil.grd", "out/tsoil_20090115.024"},
        // A '.' in a directory part neither ends the stem nor drops the directory.
        {"./out/x.grd", "./out/x_20090115.024"},
        {"/data/run.1/x.grd", "/data/run.1/x_20090115.024"},
        {"/data/run.1\\x.y.grd", "/data/run.1\\x_20090115.024"},
        {"out/.grd", "out/_20090115.024"},
    };
    for (const Case& c : cases) EXPECT_EQ(fq::StampedGridName(c.registered, 2009, 1, 15, 24), c.stamped);

    const std::string n = "/data/run.1/tsoil.grd";
    EXPECT_EQ(fq::SuffixedName(n, ".min"), "/data/run.1/tsoil.min");
    // Codes 1 to 4 are sums over the run, year, month and day, and 5 to 8 the means over the same
    // periods. The shorter the period, the more of the date is in the name: nothing, "_0900",
    // "_0901", and for a day the suffix ".15s" or ".15m".
    EXPECT_EQ(fq::SumGridName(n, 1, 2009, 1, 15), "/data/run.1/tsoil.sum");
    EXPECT_EQ(fq::SumGridName(n, 5, 2009, 1, 15), "/data/run.1/tsoil.mit");
    EXPECT_EQ(fq::SumGridName(n, 2, 2009, 1, 15), "/data/run.1/tsoil_0900.sum");
    EXPECT_EQ(fq::SumGridName(n, 6, 2009, 1, 15), "/data/run.1/tsoil_0900.mit");
    EXPECT_EQ(fq::SumGridName(n, 3, 2009, 1, 15), "/data/run.1/tsoil_0901.sum");
    EXPECT_EQ(fq::SumGridName(n, 7, 2009, 1, 15), "/data/run.1/tsoil_0901.mit");
    EXPECT_EQ(fq::SumGridName(n, 4, 2009, 1, 15), "/data/run.1/tsoil_0901.15s");
    EXPECT_EQ(fq::SumGridName(n, 8, 2009, 1, 15), "/data/run.1/tsoil_0901.15m");
    // Here the two year digits follow the "00", where the yearly sum above has them in front of
    // it.
    EXPECT_EQ(fq::VegetationGridName(n, 1, 2009), "/data/run.1/tsoil_0009_vegper.sum");
    EXPECT_EQ(fq::VegetationGridName(n, 2, 2009), "/data/run.1/tsoil_0009_vegper.mit");
    EXPECT_EQ(fq::VegetationGridName(n, 7, 2009), "/data/run.1/tsoil_0009_vegper.sum");
    // A stack's name keeps at most four characters of the stem and carries month, day and hour but
    // no year, so the same hour of another year gets the same name.
    EXPECT_EQ(fq::StampedStackName(n, 1, 15, 24), "/data/run.1/tsoi0115.024");
    EXPECT_EQ(fq::StampedStackName("sm", 12, 31, 7), "sm1231.007");

    // The layer is the digits behind "_Layer_", up to the suffix or the end of the name; a name
    // without that part belongs to layer 1.
    EXPECT_EQ(fq::VegetationLayerOf("out/lai_Layer_2.grd"), "2");
    EXPECT_EQ(fq::VegetationLayerOf("out/lai_Layer_12"), "12");
    EXPECT_EQ(fq::VegetationLayerOf("out/lai.grd"), "1");
}

TEST(OutputMoments, DayMonthYearAndRunEnds) {
    // Index 0 is a filler, so that a month from 1 to 12 can be used as the index directly.
    const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Moments are compared as one number of hours in which each month counts 31 days: 744 = 31 *
    // 24 and 8928 = 12 * 744. It is no true count of hours but keeps the order of dates. Hour 24
    // of 31 December 2009 gives 2010 * 8928 + 768, which is 24 below this end.
    const long end = 2010L * 8928 + 1 * 744 + 1 * 24 + 24;
    struct Case {
        long hour, day, month, year;
        float shift;
        bool day_end, month_end, year_end, run_end;
    };
    const std::vector<Case> cases = {
        {23, 15, 1, 2009, 0.0f, false, false, false, false},
        {24, 15, 1, 2009, 0.0f, true, false, false, false},
        {0, 15, 1, 2009, 24.0f, true, false, false, false},  // stamps 0..23, shift 24 h
        {23, 15, 1, 2009, 0.5f, false, false, false, false},
        {24, 28, 2, 2008, 0.0f, true, true, false, false},    // February has 28 days here
        {24, 29, 2, 2008, 0.0f, true, false, false, false},
        {24, 31, 12, 2009, 0.0f, true, true, true, false},
        {24, 1, 1, 2010, 0.0f, true, false, false, true},
        {5, 2, 1, 2010, 0.0f, false, false, false, true},
    };
    for (const Case& c : cases) {
        const fq::output_moments m = fq::MomentsOf(c.hour, c.day, c.month, c.year, c.shift, days, end);
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                     std::to_string(c.hour));
        EXPECT_EQ(m.end_of_day, c.day_end);
        EXPECT_EQ(m.end_of_month, c.month_end);
        EXPECT_EQ(m.end_of_year, c.year_end);
        EXPECT_EQ(m.end_of_run, c.run_end);
    }
    // At the end of a day the grid codes 1, 2, 4 and 5 are due. Code 7 waits for a longer period,
    // and even at the end of a year it is due for grids only, not for stacks.
    fq::output_moments day_end;
    day_end.end_of_day = true;
    for (int G : {0, 3, 6, 7, 8, 9}) EXPECT_FALSE(fq::GridWriteDue(G, day_end)) << G;
    for (int G : {1, 2, 4, 5}) EXPECT_TRUE(fq::GridWriteDue(G, day_end)) << G;
    fq::output_moments year_end = day_end;
    year_end.end_of_month = year_end.end_of_year = true;
    EXPECT_TRUE(fq::GridWriteDue(7, year_end));
    EXPECT_FALSE(fq::StackWriteDue(7, year_end));
    EXPECT_FALSE(fq::StackWriteDue(6, year_end));
}

TEST(OutputMoments, EachSumCodeIsDueAtItsOwnMomentOnly) {
    struct Case {
        const char* moment;
        fq::output_moments m;  // day, month, year, run
        const char* due;       // per tens digit S = 0..9
    };
    // Each string is read by position, the character at index S telling whether code S is due. A
    // sum and its mean, S and S + 4, fall due together, and 0 and 9 are due at none of these
    // moments. A run that ends in mid-day writes the run's sum and mean (1 and 5) but no
    // unfinished day, month or year.
    const Case cases[] = {
        {"mid-day", {false, false, false, false}, "0000000000"},
        {"day end", {true, false, false, false}, "0000100010"},
        {"month end", {true, true, false, false}, "0001100110"},
        {"year end", {true, true, true, false}, "0011101110"},
        {"run end mid-day", {false, false, false, true}, "0100010000"},
        {"run end at a month end", {true, true, false, true}, "0101110110"},
    };
    for (const Case& c : cases)
        for (int S = 0; S <= 9; ++S)
            EXPECT_EQ(fq::SumWriteDue(S, c.m), c.due[S] == '1') << c.moment << ", S " << S;
}

constexpr float kNodata = -9999.0f;

// One file as read back: 12 header values, then the cells row by row. at() counts rows and columns
// from 1 and fits files with one value per cell only: at(2, 1) is cells[3].
struct BinaryGrid {
    std::vector<float> header;
    std::vector<float> cells;
    float at(int r, int c) const { return cells[static_cast<std::size_t>((r - 1) * 3 + c - 1)]; }
};

BinaryGrid ReadBinary(const std::filesystem::path& p, std::size_t per_cell = 1) {
    std::ifstream in(p, std::ios::binary);
    BinaryGrid g{std::vector<float>(12), std::vector<float>(9 * per_cell)};
    in.read(reinterpret_cast<char*>(g.header.data()), 48);
    in.read(reinterpret_cast<char*>(g.cells.data()), static_cast<std::streamsize>(g.cells.size() * 4));
    // A file that is too short fails here and one that is too long fails at the peek. The order
    // matters, since a peek at the end of the file sets the stream's end flag and good() would
    // then be false.
    EXPECT_TRUE(in.good()) << p;
    EXPECT_EQ(in.peek(), EOF) << p;
    return g;
}

// A 3 x 3 model: (2,2) is a nodata cell of the zone grid inside the
// extents, (3,3) lies outside them.
struct Engine : ::testing::Test {
    // The model is constructed with this stream, so the stream has to be declared before it:
    // members are built in the order of their declaration and destroyed in reverse.
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    // First and last column of each row, counted from row 1; entry 0 is a filler.
    row_extent extents[4] = {{0, 0}, {1, 3}, {1, 3}, {1, 2}};
    std::vector<float**> grids;
    fqtest::ScratchDir dir;
    std::string out_dir;

    // Every grid made here is remembered and freed in TearDown, so a test frees only the stacks it
    // allocates itself.
    float** Grid(float fill = 0.0f) {
        float** g = mo.matrix<float>(1, 3, 1, 3);
        for (int r = 0; r <= 3; ++r)
            for (int c = 0; c <= 3; ++c) g[r][c] = fill;
        grids.push_back(g);
        return g;
    }
    void SetUp() override {
        mo.object_name = "engine";
        mo.gridinfo = table;
        mo.nrows = mo.ncols = 3;
        mo.cellsize = 10.0f;
        mo.nodata = kNodata;
        mo.row_extents = extents;
        float** zones = Grid(1.0f);
        zones[2][2] = kNodata;
        zones[3][3] = kNodata;
        mo.RegisterGrid(1, "zones.asc", zones, nullptr, 1, "zones", 0);
        // The dot in the folder's name is deliberate test input: a suffix cut at the first '.' of
        // the whole path would put the files beside the folder instead of into it.
        std::filesystem::create_directories(dir / "out.v1");
        out_dir = (dir / "out.v1").string() + "/";
    }
    void TearDown() override {
        // The table lets go of the grids before their memory is freed, and the table itself goes
        // last.
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        for (float** g : grids) mo.FreeMatrix(g, 1, 3, 1, 3);
        DeleteGridTable(table);
    }
    // Over a span of hours the sum for a cell is the sum of the hours plus their number times (10
    // * r + c). The hours 1 to 24 add up to 300, 25 to 48 to 876 and 1 to 48 to 1176, all exact in
    // a float.
    static float Value(int t, int r, int c) { return static_cast<float>(t + 10 * r + c); }
    static bool Domain(int r, int c) { return !(r == 2 && c == 2) && !(r == 3 && c == 3); }
};

TEST_F(Engine, TwoHourlyDaysAcrossTheYearEnd) {
    mo.SetEndDate(2010, 1, 1, 24);
    float** a = Grid();
    float** b = Grid();
    float** c = Grid();
    float** d = Grid(1000.0f);  // stale: the stack's layer 1 is summed
    float** e = Grid();
    float*** d_stack = mo.AllocMatrix3D(1, 3, 1, 3, 2);
    float*** e_stack = mo.AllocMatrix3D(1, 3, 1, 3, 2);
    // The digits of a code act independently. In 2005 the thousands ask for the mean over the
    // vegetation period and the ones for a dated grid each day; the 6 in 65 asks for a yearly
    // mean, the 3 in 300 for minimum and maximum, and the 1 in 10 for the sum over the run.
    mo.RegisterGrid(2, out_dir + "a.grd", a, nullptr, 1, "a", 2005);
    mo.RegisterGrid(3, out_dir + "b.grd", b, nullptr, 1, "b", 65);
    mo.RegisterGrid(4, out_dir + "c.grd", c, nullptr, 1, "c", 300);
    mo.RegisterGrid(5, out_dir + "d.grd", d, d_stack, 2, "d", 10);
    mo.RegisterGrid(6, out_dir + "evapo.grd", e, e_stack, 2, "evapo", 5);
    float** start = Grid(0.0f);
    float** stop = Grid(0.0f);
    float** duration = Grid(2.0f);
    stop[1][1] = 1.0f;      // not in the vegetation period
    duration[1][2] = 0.0f;  // no period: no mean
    mo.RegisterGrid(7, "", start, nullptr, 1, "VegetationStart1", 0);
    mo.RegisterGrid(8, "", stop, nullptr, 1, "VegetationStop1", 0);
    mo.RegisterGrid(9, "", duration, nullptr, 1, "VegetationDuration1", 0);

    for (int t = 1; t <= 48; ++t) {
        mo.current_year = t <= 24 ? 2009 : 2010;
        mo.current_month = t <= 24 ? 12 : 1;
        mo.current_day = t <= 24 ? 31 : 1;
        // Hours run from 1 to 24, not from 0: t = 24 is still hour 24 of 31 December and t = 25 is
        // hour 1 of 1 January.
        mo.current_hour = (t - 1) % 24 + 1;
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col) {
                a[r][col] = b[r][col] = c[r][col] = e[r][col] = Value(t, r, col);
                for (int k = 0; k <= 2; ++k) {
                    // The other layers hold -5, so a sum taken from the wrong layer would show.
                    d_stack[r][col][k] = k == 1 ? Value(t, r, col) : -5.0f;
                    e_stack[r][col][k] = Value(t, r, col) + 0.25f * static_cast<float>(k);
                }
            }
        // A request is set before the hour's write call, which carries it out and clears it. After
        // the reset at t = 24 the period's sum holds the hours 25 to 48 only.
        if (t == 24) table[2].veg_reset_request = 1;  // the period restarts
        if (t == 48) table[2].veg_write_request = 1;
        for (int i = 2; i <= 5; ++i) mo.WriteGridsByCode(i);
        // For a stack this call writes two files at the end of a day, the dated grid and the dated
        // stack.
        mo.WriteStackGridByCode(6);
        if (t == 24) {
            // The yearly mean was written and a new sum begins.
            EXPECT_EQ(table[3].step_count, 0.0);
            EXPECT_EQ(table[3].sum_grid[1][1], 0.0);
        }
    }
    EXPECT_EQ(table[2].veg_write_request, 0);
    EXPECT_EQ(table[2].veg_reset_request, 0);

    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir / "out.v1")) files.insert(f.path().filename());
    // The set is compared as a whole, so a file too many fails as well. There is no yearly mean
    // for 2010, because the run ends before that year does.
    EXPECT_EQ(files, (std::set<std::string>{"a_20091231.024", "a_20100101.024", "a_0010_vegper.mit",
                                            "b_20091231.024", "b_20100101.024", "b_0900.mit", "c.min", "c.max",
                                            "d.sum", "evapo_20091231.024", "evapo_20100101.024", "evap1231.024",
                                            "evap0101.024"}));
    // The output folder is the one entry allowed here; a file written beside it would be a second.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()), {}).size(), 1u);

    const auto P = [&](const char* name) { return dir / "out.v1" / name; };
    const BinaryGrid a1 = ReadBinary(P("a_20091231.024")), a2 = ReadBinary(P("a_20100101.024"));
    const BinaryGrid veg = ReadBinary(P("a_0010_vegper.mit"));
    const BinaryGrid mit = ReadBinary(P("b_0900.mit"));
    const BinaryGrid mn = ReadBinary(P("c.min")), mx = ReadBinary(P("c.max"));
    const BinaryGrid sum = ReadBinary(P("d.sum"));
    const BinaryGrid stack = ReadBinary(P("evap0101.024"), 3);
    // The header holds the highest layer index, one less than the number of values per cell: 2 for
    // the layers 0 to 2.
    EXPECT_EQ(stack.header[11], 2.0f);
    EXPECT_EQ(a1.header[6], 8.0f);  // cells within the extents
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 3; ++col) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(col));
            const float base = static_cast<float>(10 * r + col);
            if (r == 3 && col == 3) {  // outside the extents: nodata in every file
                for (const BinaryGrid* g : {&a1, &a2, &veg, &mit, &mn, &mx, &sum}) EXPECT_EQ(g->at(3, 3), kNodata);
                continue;
            }
            // Dated grids and stacks carry the cell's value even at (2,2), where the zone grid has
            // nodata; sums, means and extremes have nodata there. That is why these checks stand
            // before the domain test.
            EXPECT_EQ(a1.at(r, col), Value(24, r, col));
            EXPECT_EQ(a2.at(r, col), Value(48, r, col));
            // All layers of a cell lie together in the file, layer 0 first, before the next cell
            // begins.
            for (int k = 0; k <= 2; ++k)
                EXPECT_EQ(stack.cells[static_cast<std::size_t>(((r - 1) * 3 + col - 1) * 3 + k)],
                          Value(48, r, col) + 0.25f * static_cast<float>(k));
            if (!Domain(r, col)) {
                for (const BinaryGrid* g : {&mit, &mn, &mx, &sum}) EXPECT_EQ(g->at(r, col), kNodata);
                EXPECT_EQ(veg.at(r, col), kNodata);  // set by the reset
                continue;
            }
            // 300 / 24 = 12.5 is the mean of the hours; the cell's own part, base, is the same in
            // each hour.
            EXPECT_FLOAT_EQ(mit.at(r, col), 12.5f + base);  // mean of hours 1..24
            EXPECT_EQ(mn.at(r, col), 1.0f + base);
            EXPECT_EQ(mx.at(r, col), 48.0f + base);
            EXPECT_EQ(sum.at(r, col), 1176.0f + 48.0f * base);  // layer 1 of the stack
            // The mean divides by the registered duration of 2, not by the number of hours: cell
            // (1,3) has 876 + 24 * 13 = 1188 and so 594. Cell (1,1) was never in the period and
            // stays 0, and cell (1,2) has duration 0 and gets nodata instead of a division by
            // zero.
            const float period_sum = 876.0f + 24.0f * base;     // 1 January only
            if (r == 1 && col == 1)
                EXPECT_EQ(veg.at(r, col), 0.0f);
            else if (r == 1 && col == 2)
                EXPECT_EQ(veg.at(r, col), kNodata);
            else
                EXPECT_EQ(veg.at(r, col), period_sum / 2.0f);
        }
    // The yearly sum runs on into 2010.
    EXPECT_EQ(table[3].step_count, 24.0);
    EXPECT_EQ(table[3].sum_grid[1][1], 876.0 + 24 * 11);
    mo.FreeMatrix3D(d_stack, 1, 3, 1, 3, 2);
    mo.FreeMatrix3D(e_stack, 1, 3, 1, 3, 2);
}

// Monthly sum and mean over two hourly days: written once, at the end of
// January, and not again when the run ends on 1 February.
TEST_F(Engine, MonthlySumsAreWrittenAtTheMonthsEndOnly) {
    mo.SetEndDate(2010, 2, 1, 24);
    float** s = Grid();
    float** m = Grid();
    mo.RegisterGrid(2, out_dir + "s.grd", s, nullptr, 1, "s", 30);
    mo.RegisterGrid(3, out_dir + "m.grd", m, nullptr, 1, "m", 70);
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(dir / "out.v1")) names.insert(f.path().filename());
        return names;
    };
    // The folder is listed right after the last hour of January and again after the run, so a file
    // that comes late and one that is added in February both fail.
    std::set<std::string> after_january;
    for (int t = 1; t <= 48; ++t) {
        mo.current_year = 2010;
        mo.current_month = t <= 24 ? 1 : 2;
        mo.current_day = t <= 24 ? 31 : 1;
        mo.current_hour = (t - 1) % 24 + 1;
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col) s[r][col] = m[r][col] = Value(t, r, col);
        mo.WriteGridsByCode(2);
        mo.WriteGridsByCode(3);
        if (t == 24) after_january = files();
    }
    const std::set<std::string> january = {"s_1001.sum", "m_1001.mit"};
    EXPECT_EQ(after_january, january);
    EXPECT_EQ(files(), january);
    const BinaryGrid sum = ReadBinary(dir / "out.v1" / "s_1001.sum"), mean = ReadBinary(dir / "out.v1" / "m_1001.mit");
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 3; ++col) {
            if (!Domain(r, col)) continue;
            const float base = static_cast<float>(10 * r + col);
            // For cell (1,1) the sum is 300 + 24 * 11 = 564 and the mean 564 / 24 = 23.5.
            EXPECT_EQ(sum.at(r, col), 300.0f + 24.0f * base) << r << "," << col;  // hours 1..24 of 31 January
            EXPECT_FLOAT_EQ(mean.at(r, col), 12.5f + base) << r << "," << col;
        }
    // February's sum runs on in memory.
    EXPECT_EQ(table[2].step_count, 24.0);
    EXPECT_EQ(table[2].sum_grid[1][1], 876.0 + 24 * 11);  // hours 25..48
}

TEST_F(Engine, StackCopyOffKeepsTheGridAndUndatedStacksReplaceTheGridFile) {
    mo.SetEndDate(2010, 1, 1, 24);
    mo.current_year = 2010;
    mo.current_month = mo.current_day = 1;
    mo.current_hour = 24;
    float** g = Grid(3.0f);
    float*** s = mo.AllocMatrix3D(1, 3, 1, 3, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) s[r][c][1] = 7.0f;
    mo.RegisterGrid(2, out_dir + "g.grd", g, s, 1, "g", 44);  // daily sum, grid written daily
    // With the copy switched off the grid's own 3 goes into the daily sum; with it on, further
    // down, layer 1 of the stack replaces the grid's domain cells first.
    table[2].stack_copy_off = 1;
    mo.WriteStackGridByCode(2);
    EXPECT_EQ(ReadBinary(dir / "out.v1" / "g_1001.01s").at(1, 1), 3.0f);
    // The stack, with two values per cell, took the grid's file.
    EXPECT_EQ(ReadBinary(dir / "out.v1" / "g.grd", 2).header[11], 1.0f);

    table[2].stack_copy_off = 0;
    mo.WriteGridsByCode(2);
    // The result is 7 and not 3 + 7 = 10, because the first daily sum was cleared once it had been
    // written.
    EXPECT_EQ(ReadBinary(dir / "out.v1" / "g_1001.01s").at(1, 1), 7.0f);
    EXPECT_EQ(g[2][2], 3.0f);  // not a domain cell

    // Nothing happens for indices outside the table or without a grid.
    mo.WriteGridsByCode(0);
    mo.WriteGridsByCode(501);
    mo.WriteStackGridByCode(499);
    mo.FreeMatrix3D(s, 1, 3, 1, 3, 1);
}

TEST_F(Engine, OneLayerStackLeavesTheGridAsItIs) {
    mo.SetEndDate(2011, 1, 1, 24);  // the run sum stays in memory
    mo.current_year = 2010;
    mo.current_month = mo.current_day = 1;
    mo.current_hour = 24;
    float** g = Grid(3.0f);
    float*** s = mo.AllocMatrix3D(1, 3, 1, 3, 0);  // layer 0 only
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) s[r][c][0] = 7.0f;
    // The highest layer index is 0, so there is no layer 1 to copy into the grid, and the sum
    // after one step is the grid's own 3.
    mo.RegisterGrid(2, out_dir + "one.grd", g, s, 0, "one", 10);
    mo.WriteGridsByCode(2);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            if (!Domain(r, c)) continue;
            EXPECT_EQ(g[r][c], 3.0f) << r << "," << c;
            EXPECT_EQ(table[2].sum_grid[r][c], 3.0) << r << "," << c;
        }
    mo.FreeMatrix3D(s, 1, 3, 1, 3, 0);
}

TEST_F(Engine, MissingVegetationGridsOfTheLayerAreAnError) {
    float** g = Grid(1.0f);
    // The name asks for the vegetation grids of layer 2, while only a start grid of layer 1 is
    // registered below. The write must not fall back on that one but stop with code 33 and name
    // the grid it lacks.
    mo.RegisterGrid(2, out_dir + "lai_Layer_2.grd", g, nullptr, 1, "lai2", 1000);
    float** start = Grid();
    mo.RegisterGrid(3, "", start, nullptr, 1, "VegetationStart1", 0);
    ASSERT_THROWS_CODE(mo.WriteGridsByCode(2), 33);
    EXPECT_NE(os.str().find("VegetationStart2 not found in memory"), std::string::npos);
}

}  // namespace
