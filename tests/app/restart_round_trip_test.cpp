// The example cut to 1-2 April 2000, with rain on both days and the
// irrigation of 2 April drawing on the reservoir, run in one piece and in
// pieces restarted from what the piece before left, with every submodel and
// the chloride on: each piece's statistics, balance and series lines equal
// the long run's as written, and the last piece's end grids equal the long
// run's byte for byte. A state a restart drops, reads into the wrong place
// or stores with fewer digits shows in the lines after it or in the end
// grids, and so does a result that hangs on the threads' timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "bench/whole_step_basin.h"
#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

using output_files = std::map<std::string, std::string>;

// Rain in mm/h at the five stations, on 1 April from 6 to 20 h and on
// 2 April from 3 to 15 h, with snow in the upper valley on the first day.
std::string WithRain(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    static const std::regex row(R"(^2000 4 ([12]) (\d+) )");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, row)) {
            const int day = std::stoi(m[1]), hour = std::stoi(m[2]);
            if ((day == 1 && hour >= 6 && hour <= 20) || (day == 2 && hour >= 3 && hour <= 15)) {
                const double r = 0.8 + 0.1 * (hour % 5);
                char line[128];
                std::snprintf(line, sizeof line, "2000 4 %d %d %.2f %.2f %.2f %.2f %.2f", day, hour, r, 1.1 * r,
                              1.2 * r, 1.3 * r, 1.4 * r);
                l = line;
            }
        }
        out << l << "\n";
    }
    return out.str();
}

// Replaces the number in front of a control line's key.
void SetValue(std::string& control, const std::string& key, int value) {
    const std::regex line("\n-?\\d+ " + key);
    ASSERT_TRUE(std::regex_search(control, line)) << key;
    control = std::regex_replace(control, line, "\n" + std::to_string(value) + " " + key,
                                 std::regex_constants::format_first_only);
}

// Hours counted from 1 April 0 h; the period [from, to).
void SetPeriod(std::string& control, int from, int to) {
    SetValue(control, "start hour", from % 24);
    SetValue(control, "start day", 1 + from / 24);
    SetValue(control, "end hour", (to - 1) % 24);
    SetValue(control, "end day", 1 + (to - 1) / 24);
}

// Control lines replaced, the demo's line first.
using control_edits = std::vector<std::pair<std::string, std::string>>;

// A line of an input file replaced.
struct file_edit {
    std::string file, from, to;
};

// The statistics and table files a run left in dir, by name; with
// end_grids, its grids and stacks there too.
output_files OutputsOf(const fqtest::ScratchDir& dir, output_files* end_grids = nullptr) {
    output_files files;
    if (end_grids != nullptr) end_grids->clear();
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (ext == ".stat" || ext == ".sta" || name == "reservoir_outlet.txt" || name == "water_supply.txt" ||
            name == "routing_water.txt")
            files[name] = dir.Read(name);
        if (end_grids != nullptr && (ext == ".grd" || ext == ".stack")) (*end_grids)[name] = dir.Read(name);
    }
    return files;
}

// The control text with its [model_time] from day d0 of month m0 to day d1
// of month m1 of 2000, each at hour 0.
std::string WithDays(const std::string& control, int d0, int m0, int d1, int m1) {
    const std::regex period(R"(\[model_time\]\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(control, m, period));
    return m.prefix().str() + "[model_time]\n0\n" + std::to_string(d0) + "\n" + std::to_string(m0) + "\n2000\n0\n" +
           std::to_string(d1) + "\n" + std::to_string(m1) + "\n" + m.suffix().str();
}

struct cut_example {
    fqtest::ExampleCopy copy{"demo", "demo.cntrl"};
    std::string control;
    // The grids and stacks as the last run left them, by name.
    output_files end_grids;

    // hourly: every statistics file a line per step, so that no interval
    // of a file is split by a restart inside a day.
    cut_example(bool hourly, const control_edits& edits, const std::vector<file_edit>& data = {}) {
        copy.dir.Write("precipitation.txt", WithRain(copy.dir.Read("precipitation.txt")));
        for (const auto& [from, to] : edits) EXPECT_TRUE(copy.Replace("demo.cntrl", from, to)) << from;
        for (const file_edit& e : data) EXPECT_TRUE(copy.Replace(e.file, e.from, e.to)) << e.file << ": " << e.from;
        control = copy.dir.Read("demo.cntrl");
        if (hourly)
            for (const char* from : {" 2024 ", " 4024 ", "statcode = 2024"}) {
                std::string to = from;
                to.replace(to.find("024"), 3, "001");
                for (std::size_t at = control.find(from); at != std::string::npos; at = control.find(from, at))
                    control.replace(at, to.size(), to);
            }
    }

    // Runs the hours [from, to); with from > 0 every submodel reads what
    // the run before left. The outputs it wrote, by name.
    output_files Run(int from, int to) {
        SetPeriod(control, from, to);
        if (from > 0) {
            int switched = 0;
            control = fqtest::Restarting(control, &switched);
            EXPECT_TRUE(switched == 0 || switched == 6);  // snow, interception, silting-up, soil, surface routing, aquifer
        }
        copy.dir.Write("demo.cntrl", control);
        const fqtest::ProgramResult r = copy.Run();
        EXPECT_EQ(r.status, 0) << r.output;
        return OutputsOf(copy.dir, &end_grids);
    }
};

// The dated lines of a file by their date (the first four columns).
std::map<std::string, std::vector<std::string>> DatedLines(const std::string& text) {
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(text);
    static const std::regex dated(R"(^(\s*\d{4}\t\s*\d+\t\s*\d+\t\s*\d+)\t(.*)$)");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, dated)) lines[m[1]].push_back(m[2]);
    }
    return lines;
}

// Every dated line of every piece equals the long run's of its date, and
// the pieces together hold as many dated lines as the long run.
void ExpectPiecesEqualTheLongRun(const output_files& whole, const std::vector<output_files>& pieces) {
    ASSERT_GE(whole.size(), 40u);
    for (const auto& [name, text] : whole) {
        SCOPED_TRACE(name);
        const auto expected = DatedLines(text);
        std::size_t expected_count = 0, found_count = 0;
        for (const auto& [date, lines] : expected) expected_count += lines.size();
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const auto it = pieces[p].find(name);
            ASSERT_NE(it, pieces[p].end()) << "piece " << p + 1 << " wrote no such file";
            for (const auto& [date, lines] : DatedLines(it->second)) {
                const auto e = expected.find(date);
                ASSERT_NE(e, expected.end()) << "piece " << p + 1 << ": a line of " << date << " the long run has not";
                ASSERT_EQ(lines, e->second) << "piece " << p + 1 << ", " << date;
                found_count += lines.size();
            }
        }
        EXPECT_EQ(found_count, expected_count);
    }
}

// A difference of one float step in a state leaves the rounded statistics
// lines as they were: the end grids are compared by their bytes.
void ExpectEndGridsEqual(const output_files& whole, const output_files& last_piece) {
    ASSERT_GE(whole.size(), 20u);
    for (const auto& [name, bytes] : whole) {
        const auto it = last_piece.find(name);
        ASSERT_NE(it, last_piece.end()) << name << ": the last piece left no such grid";
        EXPECT_TRUE(it->second == bytes) << name << " differs from the long run's";
    }
    EXPECT_EQ(last_piece.size(), whole.size());
}

output_files ExpectRestartsEqual(bool hourly, const std::vector<int>& ends, const control_edits& edits = {},
                                 const std::vector<file_edit>& data = {}) {
    cut_example whole(hourly, edits, data);
    const output_files one_run = whole.Run(0, 48);
    cut_example parts(hourly, edits, data);
    std::vector<output_files> pieces;
    int from = 0;
    for (int to : ends) {
        pieces.push_back(parts.Run(from, to));
        from = to;
    }
    ExpectPiecesEqualTheLongRun(one_run, pieces);
    ExpectEndGridsEqual(whole.end_grids, parts.end_grids);
    return one_run;
}

TEST(RestartRoundTrip, RestartAtMidnightEqualsTheLongRun) { ExpectRestartsEqual(false, {24, 48}); }

// The long run's first day has the land-use parameters of its start date,
// every later day those of the day before: the restart takes the date the
// earlier run ended with.
TEST(RestartRoundTrip, RestartAtNoonOfTheFirstDayEqualsTheLongRun) { ExpectRestartsEqual(true, {12, 48}); }

TEST(RestartRoundTrip, RestartAtMidnightHourlyEqualsTheLongRun) { ExpectRestartsEqual(true, {24, 48}); }

TEST(RestartRoundTrip, RestartAtNoonOfTheSecondDayEqualsTheLongRun) { ExpectRestartsEqual(true, {36, 48}); }

// Every station holds the same humidity in the first step after the
// restart: that step takes the value without interpolating, as the same
// step inside the long run does.
TEST(RestartRoundTrip, RestartAtARecordOfEqualStationValuesEqualsTheLongRun) {
    ExpectRestartsEqual(true, {12, 48}, {},
                        {{"humidity.txt", "\n2000 4 1 12 70.3 73.4 75.8 87.2 91.1\n",
                          "\n2000 4 1 12 95.0 95.0 95.0 95.0 95.0\n"}});
}

TEST(RestartRoundTrip, ChainOfRestartsEqualsTheLongRun) { ExpectRestartsEqual(true, {12, 24, 48}); }

TEST(RestartRoundTrip, ChainFromTheSecondDayEqualsTheLongRun) { ExpectRestartsEqual(true, {24, 30, 36, 48}); }

// A radiation correction computed every third step holds its last result
// for two steps: restarts after steps 13 and 26 fall between computed
// steps, one and two steps after the last.
TEST(RestartRoundTrip, CorrectionComputedEveryThirdStepRestartsBetweenItsSteps) {
    ExpectRestartsEqual(true, {13, 26, 48}, {{"\n1 compute every step", "\n3 compute every step"}});
}

// The cells of a binary grid file, after its header.
std::vector<float> GridCells(const std::string& bytes) {
    std::vector<float> cells(bytes.size() < 48 ? 0 : (bytes.size() - 48) / 4);
    if (!cells.empty()) std::memcpy(cells.data(), bytes.data() + 48, cells.size() * 4);
    return cells;
}

// Computed every third step (steps 1, 4, ..., 46 of 48), the correction's
// mean and maximum over the run are written at the run's end whether its
// last step computes or not: by the long run, whose last step does not,
// and by every piece of a chain cut after a computing step (13) and after
// others (26, 48). The long run's maximum is the largest of the pieces'
// maxima, its mean the pieces' means weighted by their computed steps.
TEST(RestartRoundTrip, CorrectionSummariesWrittenWhateverTheLastStep) {
    const control_edits every_third{{"\n1 compute every step", "\n3 compute every step"}};
    const auto summaries = [](cut_example& run, int from, int to) {
        for (const char* f : {"exkorr.mit", "exkorr.max"}) fs::remove(run.copy.dir.path() / f);
        run.Run(from, to);
        std::vector<std::vector<float>> grids;
        for (const char* f : {"exkorr.mit", "exkorr.max"}) {
            EXPECT_TRUE(fs::exists(run.copy.dir.path() / f)) << f << " after hours " << from << " to " << to;
            grids.push_back(fs::exists(run.copy.dir.path() / f) ? GridCells(run.copy.dir.Read(f))
                                                                 : std::vector<float>{});
        }
        return grids;
    };
    cut_example whole(true, every_third);
    const auto all = summaries(whole, 0, 48);
    cut_example parts(true, every_third);
    const std::vector<std::pair<int, int>> cuts{{0, 13}, {13, 26}, {26, 48}};
    const double computed[] = {5, 4, 7};
    std::vector<std::vector<std::vector<float>>> pieces;
    for (auto [from, to] : cuts) pieces.push_back(summaries(parts, from, to));
    if (::testing::Test::HasFailure()) return;
    ASSERT_FALSE(all[0].empty());
    int cells = 0;
    for (std::size_t c = 0; c < all[0].size(); ++c) {
        if (all[1][c] == -9999.0f) continue;
        ++cells;
        float largest = pieces[0][1][c];
        double mean = 0.0;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            largest = std::max(largest, pieces[p][1][c]);
            mean += computed[p] * pieces[p][0][c] / 16.0;
        }
        ASSERT_EQ(all[1][c], largest) << "cell " << c;
        ASSERT_NEAR(all[0][c], mean, 1e-5 * std::fabs(mean) + 1e-6) << "cell " << c;
    }
    EXPECT_GT(cells, 1000);
}

// Glaciers over the whole basin (the zone grid as "ice_firn": the lower
// valley ice, the upper firn): each zone's melt leaves through three linear
// reservoirs, which a restart must carry rather than start from their
// initial outflows.
TEST(RestartRoundTrip, GlacierReservoirsCarriedOverARestart) {
    ExpectRestartsEqual(true, {24, 48},
                        {{"18 standard grids\n", "19 standard grids\nzones.asc ice_firn 0\n"},
                         {"[interception_model]",
                          "[ice_firn]\n1\n7 DDFice\n5 DDFfirn\n3 DDFsnow\n1 MF\n0.1\n0.3\n0.2\n0.4\n"
                          "20 kice_els\n40 kfirn_els\n10 ksnow_els\n0.1 Qice_els\n0.05 Qfirn_els\n0.02 Qsnow_els\n"
                          "firnmelt.grd\n0\nfirnmelt.stat 2001\nicemelt.grd\n0\nicemelt.stat 2001\n"
                          "glacmelt.stat 2001\n[interception_model]"}});
}

// The rivers also lose water to the soil where the groundwater lies below
// their bed, and a low reach gives what it carries to the cells that ask
// first.
TEST(RestartRoundTrip, RestartWithReinfiltrationFromTheRiversEqualsTheLongRun) {
    const output_files one_run =
        ExpectRestartsEqual(true, {24, 48},
                            {{"1 surface water interaction", "2 surface water interaction"},
                             {"gwin.stat 0 statistics", "gwin.stat 2001 statistics"}});
    // The re-infiltration of some step reached a subbasin's mean.
    const auto it = one_run.find("gwin.stat");
    ASSERT_NE(it, one_run.end());
    bool reinfiltrated = false;
    for (const auto& [date, lines] : DatedLines(it->second))
        for (const std::string& l : lines) {
            std::istringstream values(l);
            for (double v; values >> v;) reinfiltrated = reinfiltrated || v > 0.0;
        }
    EXPECT_TRUE(reinfiltrated);
}

// A daily generated basin of 40 x 40 cells of 500 m from 1 March 2000,
// with every restart grid written at the end, run over days [from, to] of
// March; its reservoir's rule sets the outflow at every restart.
struct daily_basin {
    fqtest::ScratchDir dir;
    daily_basin() {
        fqbench::whole_step_basin(dir.path(), 40, fs::path(FQ_SOURCE_DIR) / "examples/demo/demo.cntrl", {1, 0},
                                  fqbench::whole_step_basin::daily_steps{});
        std::string control = dir.Read("demo.cntrl");
        for (const char* grid : {"rain.grd", "snowfall.grd", "snowdays.grd", "snowage.grd", "ssnow.grd", "sliq.grd",
                                 "ssto.grd", "si.grd", "sdisp.grd", "rainpause.grd", "ekin.grd", "tsbb.grd",
                                 "theta.stack", "hhyd.stack", "hgeo.stack", "gwdist.grd", "thetagw.grd",
                                 "gwlevel.grd", "qb.grd", "gwhead.grd"}) {
            const std::string line = std::string("\n") + grid + " ";
            const std::size_t at = control.find(line);
            const std::size_t code = at == std::string::npos ? at : control.find('\n', at + 1) + 1;
            EXPECT_TRUE(code != std::string::npos && control.compare(code, 2, "0 ") == 0) << grid;
            if (code == std::string::npos) continue;
            control[code] = '3';
        }
        dir.Write("demo.cntrl", control);
    }
    output_files Run(int from, int to) {
        std::string control = WithDays(dir.Read("demo.cntrl"), from, 3, to, 3);
        if (from > 1) control = fqtest::Restarting(control);
        dir.Write("demo.cntrl", control);
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "demo.cntrl");
        EXPECT_EQ(r.status, 0) << r.output;
        return OutputsOf(dir);
    }
};

TEST(RestartRoundTrip, DailyBasinWithItsReservoirRestartedAndChainedEqualsTheLongRun) {
    daily_basin whole;
    const output_files one_run = whole.Run(1, 12);
    // The reservoir holds water between the rule's first two rows on every
    // day: its outflow follows the rule.
    const auto volumes = DatedLines(one_run.at("reservoir_outlet.txt"));
    ASSERT_EQ(volumes.size(), 12u);
    for (const auto& [date, lines] : volumes) {
        const double v = std::stod(lines[0].substr(lines[0].find('\t', lines[0].find('\t') + 1) + 1));
        EXPECT_GT(v, 0.0) << date;
        EXPECT_LT(v, 400000.0) << date;
    }
    for (const std::vector<int>& ends : {std::vector<int>{6, 12}, std::vector<int>{4, 8, 12}}) {
        SCOPED_TRACE(ends.size() == 2 ? "restarted after 6 days" : "restarted after 4 and 8 days");
        daily_basin parts;
        std::vector<output_files> pieces;
        int from = 1;
        for (int to : ends) {
            pieces.push_back(parts.Run(from, to));
            from = to + 1;
        }
        ExpectPiecesEqualTheLongRun(one_run, pieces);
    }
}


// Day d of 2000 (1 = 1 January) as day and month.
std::pair<int, int> DayAndMonth(int d) {
    static constexpr int kLength[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    while (d > kLength[m]) d -= kLength[m++];
    return {d, m + 1};
}

// A daily generated basin of 16 x 16 cells of 500 m over the year 2000
// with a cold winter, snow, the fields' irrigation and the chloride, sand
// in place of the sandy loam of the upper slopes beside the loam and clay
// below, and no rain from 1 June to 31 August: the roots dry the sand's
// layers below their residual content. Every restart grid is written at
// the end of a run.
struct sandy_year_basin {
    fqtest::ScratchDir dir;
    output_files end_grids;

    sandy_year_basin() {
        fqbench::whole_step_basin::daily_steps weather;
        weather.month = 1;
        weather.days = 366;
        weather.cold_winter = true;
        fqbench::whole_step_basin(dir.path(), 16, fs::path(FQ_SOURCE_DIR) / "examples/demo/demo.cntrl", {1, 0},
                                  weather);
        std::string control = dir.Read("demo.cntrl");
        for (const char* grid : {"rain.grd", "snowfall.grd", "snowdays.grd", "snowage.grd", "ssnow.grd", "sliq.grd",
                                 "ssto.grd", "si.grd", "sdisp.grd", "rainpause.grd", "ekin.grd", "tsbb.grd",
                                 "theta.stack", "hhyd.stack", "hgeo.stack", "gwdist.grd", "thetagw.grd",
                                 "gwlevel.grd", "qb.grd", "gwhead.grd"}) {
            const std::size_t at = control.find(std::string("\n") + grid + " ");
            const std::size_t code = at == std::string::npos ? at : control.find('\n', at + 1) + 1;
            EXPECT_TRUE(code != std::string::npos && control.compare(code, 2, "0 ") == 0) << grid;
            if (code != std::string::npos) control[code] = '3';
        }
        // Sand (Carsel and Parrish 1988).
        for (const auto& [from, to] : {std::pair{"1.228e-5", "8.25e-5"}, std::pair{"0.41 0.41 0.41", "0.43 0.43 0.43"},
                                       std::pair{"0.065 0.065 0.065", "0.045 0.045 0.045"},
                                       std::pair{"alpha = 7.5 7.5 7.5", "alpha = 14.5 14.5 14.5"},
                                       std::pair{"Par_n = 1.89 1.89 1.89", "Par_n = 2.68 2.68 2.68"}}) {
            const std::size_t at = control.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) control.replace(at, std::string(from).size(), to);
        }
        dir.Write("demo.cntrl", control);
        std::istringstream in(dir.Read("precipitation.txt"));
        std::ostringstream out;
        static const std::regex summer(R"(^2000 ([678]) (\d+) 0 )");
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_search(l, m, summer)) l = m[0].str() + "0 0 0 0 0";
            out << l << "\n";
        }
        dir.Write("precipitation.txt", out.str());
    }

    // Runs days [from, to] of 2000; from > 1 restarts from what the run
    // before left.
    output_files Run(int from, int to) {
        const auto [d0, m0] = DayAndMonth(from);
        const auto [d1, m1] = DayAndMonth(to);
        std::string control = WithDays(dir.Read("demo.cntrl"), d0, m0, d1, m1);
        const char* off = from > 1 ? "\n0 readgrid" : "\n1 readgrid";
        for (std::size_t at = control.find(off); at != std::string::npos; at = control.find(off, at))
            control[at + 1] = from > 1 ? '1' : '0';
        dir.Write("demo.cntrl", control);
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "demo.cntrl");
        EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        return OutputsOf(dir, &end_grids);
    }

    // The sand's layers 2 to 9 below their residual content in the
    // theta.stack the last run left.
    int LayersBelowResidual() const {
        const std::string bytes = dir.Read("theta.stack");
        float header[12];
        std::memcpy(header, bytes.data(), sizeof header);
        const long ncols = static_cast<long>(header[0]), levels = static_cast<long>(header[11]) + 1;
        std::istringstream types(dir.Read("soil_types.asc"));
        for (int l = 0; l < 6; ++l) types.ignore(1 << 20, '\n');
        int below = 0;
        long cell = 0;
        for (double type; types >> type; ++cell)
            for (long k = 2; type == 3.0 && k < levels; ++k) {
                float v;
                std::memcpy(&v, bytes.data() + 48 + (cell * levels + k) * 4, 4);
                below += v < 0.045f ? 1 : 0;
            }
        EXPECT_EQ(cell, ncols * ncols);
        return below;
    }
};

// Pieces ending on the given days of 2000, each continuing the one before,
// against one run over [1, last day]: every statistics line and the end
// grids.
void ExpectSandyYearChainEqualsTheLongRun(const std::vector<int>& ends) {
    sandy_year_basin whole;
    const output_files one_run = whole.Run(1, ends.back());
    sandy_year_basin parts;
    std::vector<output_files> pieces;
    int from = 1;
    for (int to : ends) {
        SCOPED_TRACE("days " + std::to_string(from) + " to " + std::to_string(to));
        pieces.push_back(parts.Run(from, to));
        from = to + 1;
        if (::testing::Test::HasFailure()) return;
    }
    ExpectPiecesEqualTheLongRun(one_run, pieces);
    ExpectEndGridsEqual(whole.end_grids, parts.end_grids);
}

// The dry summer takes the sand's deeper layers below their residual
// content; restarts on summer days from such a state go on as the long
// run does.
TEST(RestartRoundTrip, SandBelowItsResidualContentInSummerRestartsExactly) {
    sandy_year_basin whole;
    const output_files one_run = whole.Run(1, 236);
    sandy_year_basin parts;
    std::vector<output_files> pieces{parts.Run(1, 200)};
    EXPECT_GT(parts.LayersBelowResidual(), 0);
    for (auto [from, to] : {std::pair{201, 214}, std::pair{215, 229}, std::pair{230, 236}}) {
        pieces.push_back(parts.Run(from, to));
        EXPECT_GT(parts.LayersBelowResidual(), 0) << "day " << to;
    }
    ExpectPiecesEqualTheLongRun(one_run, pieces);
    ExpectEndGridsEqual(whole.end_grids, parts.end_grids);
}

// Restart sets written at the end of random days (seeded) of the year,
// each read back by the next piece, which continues it for 1 to 6 days:
// half a year a case, the second half from one piece over the first.
std::vector<int> RandomEnds(unsigned seed, int first, int last) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> days(1, 6);
    std::vector<int> ends;
    for (int d = first + days(random) - 1; d < last; d += days(random)) ends.push_back(d);
    ends.push_back(last);
    return ends;
}

TEST(RestartRoundTrip, SandyYearRestartedOnRandomDaysOfTheFirstHalfEqualsTheLongRun) {
    ExpectSandyYearChainEqualsTheLongRun(RandomEnds(77, 1, 182));
}

TEST(RestartRoundTrip, SandyYearRestartedOnRandomDaysOfTheSecondHalfEqualsTheLongRun) {
    std::vector<int> ends{182};
    for (int d : RandomEnds(78, 183, 366)) ends.push_back(d);
    ExpectSandyYearChainEqualsTheLongRun(ends);
}

}  // namespace
