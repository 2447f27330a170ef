// Input grids and the restart set of the example basin with one bad value:
// each is refused with its code and a message naming the file and the cell
// (or the line), where the run used to crash or go on with nan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "support/example_copy.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The demo cut to its first two days, with its substance.
std::unique_ptr<fqtest::ExampleCopy> ShortDemoWithTracer() {
    auto demo = std::make_unique<fqtest::ExampleCopy>("demo", "demo.cntrl");
    EXPECT_TRUE(demo->Replace("demo.cntrl", "10 end day", "2 end day"));
    return demo;
}

// The demo cut to its first two days.
std::unique_ptr<fqtest::ExampleCopy> ShortDemo() {
    auto demo = ShortDemoWithTracer();
    // The tracer's grids are not written for a restart.
    EXPECT_TRUE(demo->Replace("demo.cntrl", "1 tracers: chloride", "0 tracers: chloride"));
    return demo;
}

struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

struct GridCase {
    const char* name;
    Edit edit;
    int code;
    std::vector<std::string> messages;
};

// Row 2, column 44 is the basin's first cell. The fixed fluxes hold
// nodata everywhere: the text from the header's end to that cell.
std::string Nodata(int cells) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += "-9999 ";
    return s;
}
const std::string kFluxRowTwo = "NODATA_value -9999\n" + Nodata(99) + "-9999\n" + Nodata(43) + "-9999";
const std::string kFluxRowTwoRefused = "NODATA_value -9999\n" + Nodata(99) + "-9999\n" + Nodata(43) + "1e30";

TEST(GridsBadInput, InputGridsWithAValueTheModelCannotUseAreRefusedNamingTheCell) {
    const GridCase cases[] = {
        {"aquifer conductivity nodata in the basin", {"aquifer_k.asc", "2e-06", "-9999"}, 22,
         {"value refused in aquifer_k.asc, row 2, column 44, gw_k_x_1: -9999 (nodata); expected a finite number >= 0"}},
        {"aquifer conductivity nan", {"aquifer_k.asc", "2e-06", "nan"}, 22, {"aquifer_k.asc, row 2, column 44", ": nan;"}},
        {"negative aquifer thickness", {"aquifer_thickness.asc", "20.0", "-20"}, 22,
         {"aquifer_thickness.asc, row 2, column 44, aquifer_thickness_1: -20; expected a finite number >= 0"}},
        {"storage coefficient above 1", {"aquifer_storage.asc", "0.1", "1.5"}, 22,
         {"aquifer_storage.asc, row 2, column 44, gw_storage_coeff_1: 1.5; expected a number in [0, 1]"}},
        {"fixed head inf", {"aquifer_fixed_head.asc", "-9999.00", "inf"}, 22,
         {"aquifer_fixed_head.asc, row 2, column 44, gw_boundary_fix_h_1: inf"}},
        {"fixed head of 1e30 m", {"aquifer_fixed_head.asc", "-9999.00", "1e30"}, 22,
         {"aquifer_fixed_head.asc, row 2, column 44, gw_boundary_fix_h_1: 1e+30; expected a number in [-100000, "
          "100000]"}},
        {"fixed flux of 1e30 m/s", {"aquifer_fixed_flux.asc", kFluxRowTwo.c_str(), kFluxRowTwoRefused.c_str()}, 22,
         {"aquifer_fixed_flux.asc, row 2, column 44, gw_boundary_fix_q_1: 1e+30; expected a number in [-1, 1]"}},
        // The water standing on the land, shared by silting-up and surface routing.
        {"surface storage nan", {"surfstor.asc", "-9999 0 ", "-9999 nan "}, 22,
         {"value refused in surfstor.asc, row 2, column 44, SurfStorSiltingUp: nan"}},
        {"negative surface storage", {"surfstor.asc", "-9999 0 ", "-9999 -5 "}, 22,
         {"surfstor.asc, row 2, column 44, SurfStorSiltingUp: -5; expected a number in [0, 100000]"}},
        // The substance that enters with the rain.
        {"negative input concentration", {"chloride.asc", "-9999 2.0 ", "-9999 -5 "}, 22,
         {"value refused in chloride.asc, row 2, column 44, concflux_tracer_1_input: -5; expected a finite number >= 0"}},
        {"input concentration nan", {"chloride.asc", "-9999 2.0 ", "-9999 nan "}, 22,
         {"chloride.asc, row 2, column 44, concflux_tracer_1_input: nan"}},
        {"surface storage of 1e38 mm", {"surfstor.asc", "-9999 0 ", "-9999 1e38 "}, 22,
         {"surfstor.asc, row 2, column 44, SurfStorSiltingUp: 1e+38; expected a number in [0, 100000]"}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = std::string(c.edit.file) == "chloride.asc" ? ShortDemoWithTracer() : ShortDemo();
        ASSERT_TRUE(demo->Replace(c.edit.file, c.edit.from, c.edit.to));
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// A lake code of 0 or less is a lake for some submodels and land for
// others (the soil saturates a 0 cell that evaporates as land, and water is
// lost); it is refused where the grid enters.
TEST(GridsBadInput, ALakeCodeOfZeroOrLessIsRefusedNamingTheCell) {
    for (const char* code : {"0", "-5"}) {
        SCOPED_TRACE(code);
        const auto demo = ShortDemo();
        std::string lakes = demo->dir.Read("aquifer_fixed_flux.asc");
        const auto at = lakes.find(kFluxRowTwo);
        ASSERT_NE(at, std::string::npos);
        lakes.replace(at, kFluxRowTwo.size(), "NODATA_value -9999\n" + Nodata(99) + "-9999\n" + Nodata(43) + code);
        demo->dir.Write("lake_codes.asc", lakes);
        ASSERT_TRUE(demo->Replace("demo.cntrl", "18 standard grids\n", "19 standard grids\nlake_codes.asc lake_codes 0\n"));
        // Lakes off: the run would go on without the check.
        ASSERT_TRUE(demo->Replace("demo.cntrl", "[output_interval]", "[lake_model]\n0 lake method\n[output_interval]"));
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 22) << r.output;
        const std::string m = std::string("value refused in lake_codes.asc, row 2, column 44, lake_codes: ") + code;
        EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// A hole in the basin is filled from its neighbours before the check when
// the grid's fill code asks for it: the run goes on (defined behaviour).
TEST(GridsBadInput, AHoleFilledByTheGridReaderPassesTheCheck) {
    const auto demo = ShortDemo();
    ASSERT_TRUE(demo->Replace("demo.cntrl", "aquifer_k.asc gw_k_x_1 0", "aquifer_k.asc gw_k_x_1 1"));
    ASSERT_TRUE(demo->Replace("demo.cntrl", "aquifer_k.asc gw_k_y_1 0", "aquifer_k.asc gw_k_y_1 1"));
    ASSERT_TRUE(demo->Replace("aquifer_k.asc", "2e-06", "-9999"));
    const fqtest::ProgramResult r = demo->Run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(demo->dir.Read("modell.log").find("in aquifer_k.asc: 1 nodata values replaced!"), std::string::npos);
}

// Sets one float of a binary grid (level < 0) or stack in place.
void SetCell(const fqtest::ExampleCopy& demo, const std::string& file, int row, int col, int level, float v) {
    std::string bytes = demo.dir.Read(file);
    float header[12];
    std::memcpy(header, bytes.data(), sizeof header);
    const long ncols = static_cast<long>(header[0]);
    const long levels = level < 0 ? 1 : static_cast<long>(header[11]) + 1;
    const long at = 48 + (((row - 1) * ncols + (col - 1)) * levels + (level < 0 ? 0 : level)) * 4;
    ASSERT_LE(at + 4, static_cast<long>(bytes.size()));
    std::memcpy(bytes.data() + at, &v, 4);
    demo.dir.Write(file, bytes);
}

// The demo that Make gives, run once for the suite: its restart set is what
// the suite's runs start from.
template <std::unique_ptr<fqtest::ExampleCopy> (*Make)()>
class FirstRunSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = Make().release();
        const fqtest::ProgramResult r = first_->Run();
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete first_;
        first_ = nullptr;
    }
    static fqtest::ExampleCopy* first_;
};

template <std::unique_ptr<fqtest::ExampleCopy> (*Make)()>
fqtest::ExampleCopy* FirstRunSet<Make>::first_ = nullptr;

// A first run leaves its restart set; the second starts from it, with one
// value changed.
class RestartSet : public FirstRunSet<ShortDemo> {
protected:

    // The short demo set to restart from the first run's files.
    static std::unique_ptr<fqtest::ExampleCopy> Restart() {
        auto demo = ShortDemo();
        for (const char* f : {"theta.stack", "hhyd.stack", "hgeo.stack", "gwdist.grd", "thetagw.grd", "gwlevel.grd",
                              "qb.grd", "gwhead.grd", "storage.ftz"})
            demo->dir.Write(f, first_->dir.Read(f));
        EXPECT_TRUE(demo->Replace("demo.cntrl", "0 readgrid: start from ini_gw_level", "1 readgrid: restart"));
        EXPECT_TRUE(demo->Replace("demo.cntrl", "0 readgrid: start at the soil's groundwater table", "1 readgrid"));
        return demo;
    }
};

TEST_F(RestartSet, AnUnchangedRestartRunsAndABadValueIsRefusedNamingWhere) {
    {
        SCOPED_TRACE("unchanged restart (defined behaviour)");
        const fqtest::ProgramResult r = Restart()->Run();
        EXPECT_EQ(r.status, 0) << r.output;
    }
    struct CellCase {
        const char* file;
        int level;  // -1: a grid
        float value;
        std::vector<std::string> messages;
    };
    const CellCase cells[] = {
        {"gwlevel.grd", -1, 99.0f,
         {"value refused in gwlevel.grd, row 2, column 44, groundwater_level: 99; expected a number in [0, 10]"}},
        {"gwlevel.grd", -1, -1.0f, {"gwlevel.grd, row 2, column 44, groundwater_level: -1"}},
        {"thetagw.grd", -1, 1.5f, {"thetagw.grd, row 2, column 44, Theta_in_GWLEVEL: 1.5; expected a number in [0, 1]"}},
        {"gwdist.grd", -1, kNan, {"gwdist.grd, row 2, column 44, groundwater_distance: nan"}},
        {"qb.grd", -1, kInf, {"qb.grd, row 2, column 44, baseflow: inf"}},
        {"gwhead.grd", -1, kNan, {"gwhead.grd, row 2, column 44, gw_head_1: nan"}},
        {"theta.stack", 3, kNan, {"theta.stack, row 2, column 44, layer 3, theta: nan; expected a number in ["}},
        {"theta.stack", 5, 1.01f, {"theta.stack, row 2, column 44, layer 5, theta: 1.01"}},
        // Water is a share of the layer's volume: dry roots leave a layer
        // at 0 at the lowest.
        {"theta.stack", 5, -0.001f,
         {"theta.stack, row 2, column 44, layer 5, theta: -0.001; expected a number in [0, 1]"}},
        {"hhyd.stack", 2, -kInf, {"hhyd.stack, row 2, column 44, layer 2, hydraulic_heads: -inf"}},
        {"hgeo.stack", 0, -9999.0f, {"hgeo.stack, row 2, column 44, geodetic_heads (level 0): -9999 (nodata)"}},
        // The bottom of layer 3 where the soil table puts no layer's bottom.
        {"hgeo.stack", 3, 0.0f,
         {"value refused in hgeo.stack, row 2, column 44, layer 3, geodetic_heads: 0; expected a number in [",
          "(level 2 less the "}},
    };
    for (const CellCase& c : cells) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.value));
        const auto demo = Restart();
        SetCell(*demo, c.file, 2, 44, c.level, c.value);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 22) << r.output;
        for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// The token of text just before marker (before = true) or just after it,
// searched from position from, becomes value; returns the 1-based line of
// the change, 0 when absent.
long ReplaceToken(std::string& text, const std::string& marker, bool before, const std::string& value,
                  std::size_t from = 0) {
    const auto at = text.find(marker, from);
    if (at == std::string::npos) return 0;
    std::size_t begin, end;
    if (before) {
        end = at;
        while (end > 0 && text[end - 1] == ' ') --end;
        begin = text.find_last_of(" \t\n", end - 1);
        begin = begin == std::string::npos ? 0 : begin + 1;
    } else {
        begin = at + marker.size();
        end = text.find_first_of(" \t\n", begin);
    }
    text.replace(begin, end - begin, value);
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(begin), '\n'));
}

TEST_F(RestartSet, AStorageFileValueThatIsNoNumberOrOutOfRangeIsRefusedWith71NamingTheLine) {
    const std::string good = first_->dir.Read("storage.ftz");
    struct TextCase {
        const char* name;
        const char* marker;
        bool before;
        const char* value;
        std::vector<std::string> messages;  // "@" stands for the line of the change
    };
    const TextCase cases[] = {
        {"reservoir content nan", " (reservoir 1)", true, "nan",
         {"value refused in storage.ftz, line @, [routing_model], reservoir 1 volume (position", ": nan; expected a number in [0, 1e+14]"}},
        {"negative reservoir content", " (reservoir 1)", true, "-5", {"line @, [routing_model], reservoir 1 volume", ": -5;"}},
        {"delay buffer inf", "0 2 (tracer/flow index and tributary subbasin)\n", false, "inf",
         {"storage.ftz, line @, [routing_model], delay buffer value", ": inf;"}},
        {"sub-channel outflow nan", "  (wqtab[local tributary 1].Qaus[subchannel 2]", true, "nan",
         {"storage.ftz, line @, [routing_model], sub-channel outflow"}},
        // Defined: a word where a number stands.
        {"word for a reservoir content", " (reservoir 1)", true, "none",
         {"error reading a stored value in file storage.ftz (position", "), line @"}},
        {"kelsqd nan", " (kelsqd in min)", true, "nan", {"storage.ftz, line @, [unsatzon_model], m: nan"}},
        {"word for kelsqi", " (kelsqi in min)", true, "x",
         {"error in storage file content reading kelsqi:",
          "but value in storage file is: (no number) in storage.ftz, line @\n"}},
        {"travel-time zone nan", "(zone 1 and maxzeit)\n", false, "nan",
         {"storage.ftz, line @, [unsatzon_model], travel-time zone of QD: nan"}},
        {"QDd inf", " (QDd[0][1])", true, "inf", {"storage.ftz, line @, [unsatzon_model], QDd: inf"}},
        // Weights, water and linear storages are never below 0.
        {"negative travel-time zone", "(zone 1 and maxzeit)\n", false, "-3",
         {"storage.ftz, line @, [unsatzon_model], travel-time zone of QD: -3; expected a finite number >= 0"}},
        {"negative QDd", " (QDd[0][1])", true, "-0.5",
         {"storage.ftz, line @, [unsatzon_model], QDd: -0.5; expected a finite number >= 0"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = Restart();
        std::string text = good;
        const long line = ReplaceToken(text, c.marker, c.before, c.value);
        ASSERT_GT(line, 0) << text;
        demo->dir.Write("storage.ftz", text);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 71) << r.output;
        for (std::string m : c.messages) {
            if (const auto at = m.find('@'); at != std::string::npos) m.replace(at, 1, std::to_string(line));
            EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
        }
    }
}

// The whole restart set of the short demo with its substance: every
// submodel reads what the first run left.
class FullRestartSet : public FirstRunSet<ShortDemoWithTracer> {
protected:
    static std::unique_ptr<fqtest::ExampleCopy> Restart() {
        auto demo = ShortDemoWithTracer();
        for (const auto& e : std::filesystem::directory_iterator(first_->dir.path())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name != "demo.cntrl") demo->dir.Write(name, first_->dir.Read(name));
        }
        std::string control = demo->dir.Read("demo.cntrl");
        int switched = 0;
        for (auto at = control.find("\n0 readgrid"); at != std::string::npos; at = control.find("\n0 readgrid", at)) {
            control[at + 1] = '1';
            ++switched;
        }
        EXPECT_EQ(switched, 6);
        demo->dir.Write("demo.cntrl", control);
        return demo;
    }
};

TEST_F(FullRestartSet, GridsOfTheSubstanceAndTheSnowAgeAreChecked) {
    {
        SCOPED_TRACE("unchanged restart (defined behaviour)");
        const fqtest::ProgramResult r = Restart()->Run();
        EXPECT_EQ(r.status, 0) << r.output;
    }
    struct CellCase {
        const char* file;
        float value;
        std::string message;
    };
    const CellCase cells[] = {
        {"chlsnow_.grd", kNan, "value refused in ./chlsnow_.grd, row 2, column 44, concstor_tracer_1_snow_model: nan"},
        {"chlinter.grd", kInf, "chlinter.grd, row 2, column 44, concstor_tracer_1_interception_model: inf"},
        {"chlSilti.grd", kNan, "chlSilti.grd, row 2, column 44, concstor_tracer_1_SiltingUpModel: nan"},
        {"chlSurfa.grd", -kInf, "chlSurfa.grd, row 2, column 44, concstor_tracer_1_SurfaceRoutingModel: -inf"},
        {"snowage.grd", -5.0f, "snowage.grd, row 2, column 44, snow_age: -5; expected a finite number >= 0"},
        {"snowalbedo.grd", -9999.0f, "snowalbedo.grd, row 2, column 44, snow_albedo: -9999 (nodata)"},
        {"snowalbedo.grd", 1.5f, "snowalbedo.grd, row 2, column 44, snow_albedo: 1.5; expected a number in [0, 1]"},
        // Snow of 10 km of water, none below 0.
        {"ssnow.grd", 1e30f, "ssnow.grd, row 2, column 44, snowstorage_solid: 1e+30; expected a number in [0, 10000000]"},
        {"sliq.grd", 1e30f, "sliq.grd, row 2, column 44, snowstorage_liquid: 1e+30; expected a number in [0, 10000000]"},
        {"ssto.grd", -1.0f, "ssto.grd, row 2, column 44, snow_storage_total: -1; expected a number in [0, 10000000]"},
        // Water on the leaves as on the land.
        {"si.grd", -1.0f, "si.grd, row 2, column 44, "},
        {"si.grd", 1e30f, "si.grd, row 2, column 44, "},
        {"sdisp.grd", -1.0f, "sdisp.grd, row 2, column 44, SiltingUpDisposition: -1; expected a finite number >= 0"},
        {"rainpause.grd", -1.0f, "rainpause.grd, row 2, column 44, RainPause: -1; expected a finite number >= 0"},

        // The rates asked of the soil columns [m/s]: none beyond 36 m an hour.
        {"gwhead.held", -10.0f,
         "gwhead.held, row 2, column 44, rate asked of the soil column: -10; expected a number in [-0.01, 0.01]"},
        {"gwhead.held", 1e30f, "gwhead.held, row 2, column 44, rate asked of the soil column: 1e+30"},
    };
    for (const CellCase& c : cells) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.value));
        const auto demo = Restart();
        SetCell(*demo, c.file, 2, 44, -1, c.value);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 22) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
    }
}

// The line of the surface routing's water held on the land for row r; the
// token of column c there becomes value. Returns the 1-based line.
long ReplaceLandStorage(std::string& text, int r, int c, const std::string& value) {
    auto at = text.find("(rows and columns of the water held on the land in mm)\n");
    if (at == std::string::npos) return 0;
    at = text.find('\n', at) + 1;
    for (int k = 1; k < r; ++k) at = text.find('\n', at) + 1;
    for (int k = 1; k < c; ++k) at = text.find(' ', at) + 1;
    text.replace(at, text.find(' ', at) - at, value);
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST_F(FullRestartSet, ASurfaceRoutingValueThatIsNoNumberOrNegativeWaterIsRefusedWith71NamingTheLine) {
    const std::string good = first_->dir.Read("storage.ftz");
    const std::size_t section = good.find("[SurfaceRoutingModel]");
    ASSERT_NE(section, std::string::npos);
    struct TextCase {
        const char* name;
        const char* marker;  // nullptr: the water held on the land in row 2, column 44
        bool before;
        const char* value;
        std::string message;  // "@" stands for the line of the change
    };
    const TextCase cases[] = {
        {"travel-time zone nan", "(zone 1 and maxzeit)\n", false, "nan",
         "value refused in storage.ftz, line @, [SurfaceRoutingModel], travel-time zone of zone 1: nan"},
        {"linear storage inf", " (QDd and QIi)", true, "inf",
         "storage.ftz, line @, [SurfaceRoutingModel], QIi of zone 1: inf"},
        {"negative water on the land", nullptr, false, "-2",
         "storage.ftz, line @, [SurfaceRoutingModel], water held on the land, row 2, column 44: -2; expected a "
         "number in [0, 100000]"},
        // The range of the grid the water stands in at the set-up.
        {"1e30 mm on one cell", nullptr, false, "1e30",
         "storage.ftz, line @, [SurfaceRoutingModel], water held on the land, row 2, column 44: 1.00000002e+30; expected a "
         "number in [0, 100000]"},
        {"negative travel-time zone", "(zone 1 and maxzeit)\n", false, "-1",
         "storage.ftz, line @, [SurfaceRoutingModel], travel-time zone of zone 1: -1; expected a finite number >= 0"},
        {"negative linear storage", " (QDd and QIi)", true, "-2",
         "storage.ftz, line @, [SurfaceRoutingModel], QIi of zone 1: -2; expected a number in [0, 1e+10]"},
        {"linear storage of 1e30", " (QDd and QIi)", true, "1e30",
         "storage.ftz, line @, [SurfaceRoutingModel], QIi of zone 1: 1.00000002e+30; expected a number in [0, 1e+10]"},
        {"water on the land nan", nullptr, false, "nan", "line @, [SurfaceRoutingModel], water held on the land"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = Restart();
        std::string text = good;
        const long line = c.marker != nullptr ? ReplaceToken(text, c.marker, c.before, c.value, section)
                                              : ReplaceLandStorage(text, 2, 44, c.value);
        ASSERT_GT(line, 0) << text;
        demo->dir.Write("storage.ftz", text);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 71) << r.output;
        std::string m = c.message;
        m.replace(m.find('@'), 1, std::to_string(line));
        EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// The soil model's section is the line "[unsatzon_model]", not any line
// that holds the word: a descriptive text of the routing's section that
// names it is read past.
TEST_F(RestartSet, OnlyTheSoilSectionsOwnLineOpensIt) {
    std::string text = first_->dir.Read("storage.ftz");
    const std::size_t at = text.find(" (reservoir 1)");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 13, ", above the unsatzon_model section");
    const auto demo = Restart();
    demo->dir.Write("storage.ftz", text);
    const fqtest::ProgramResult r = demo->Run();
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
