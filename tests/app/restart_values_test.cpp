// Values of the routing's sections of storage.ftz, the glacier reservoirs'
// and the surface routing's that no run can leave, and sections longer
// than the set-up asks for, are refused before the first step with 71,
// naming the file and the line. The surface routing takes a glacier's
// outflow in the glacier subbasins only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

// Glaciers where the grid given holds data: ice (1) in zone 1.
void AddGlaciers(const fqtest::ExampleCopy& demo, const char* grid) {
    EXPECT_TRUE(demo.Replace("demo.cntrl", "18 standard grids\n", std::string("19 standard grids\n") + grid + " ice_firn 0\n"));
    EXPECT_TRUE(demo.Replace("demo.cntrl", "[interception_model]",
                             "[ice_firn]\n1\n7 DDFice\n5 DDFfirn\n3 DDFsnow\n1 MF\n0.1\n0.3\n0.2\n0.4\n"
                             "20 kice_els\n40 kfirn_els\n10 ksnow_els\n0.1 Qice_els\n0.05 Qfirn_els\n0.02 Qsnow_els\n"
                             "firnmelt.grd\n0\nfirnmelt.stat 2001\nicemelt.grd\n0\nicemelt.stat 2001\n"
                             "glacmelt.stat 2001\n[interception_model]"));
}

// Runs first, then a copy of it restarting every submodel from its files
// with storage.ftz replaced by text.
fqtest::ProgramResult RestartWith(const fqtest::ExampleCopy& first, const std::string& text, bool glaciers) {
    const auto demo = fqtest::DemoOfDays(2);
    if (glaciers) AddGlaciers(*demo, "zones.asc");
    for (const auto& e : fs::directory_iterator(first.dir.path()))
        if (e.is_regular_file() && e.path().filename() != "demo.cntrl")
            demo->dir.Write(e.path().filename().string(), first.dir.Read(e.path().filename().string()));
    demo->dir.Write("demo.cntrl", fqtest::Restarting(demo->dir.Read("demo.cntrl")));
    demo->dir.Write("storage.ftz", text);
    return demo->Run();
}

// text with the first from after marker (from its start when empty)
// replaced by to; the test fails when either is missing.
std::string Edit(const std::string& text, const std::string& from, const std::string& to,
                 const std::string& marker = "") {
    const std::size_t after = marker.empty() ? 0 : text.find(marker);
    EXPECT_NE(after, std::string::npos) << marker;
    const std::size_t at = text.find(from, after == std::string::npos ? 0 : after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    return std::string(text).replace(at, from.size(), to);
}

struct refused {
    const char* name;
    std::string text;
    const char* message;
};

void ExpectRefused(const fqtest::ExampleCopy& first, const std::vector<refused>& cases, bool glaciers) {
    for (const refused& c : cases) {
        SCOPED_TRACE(c.name);
        const fqtest::ProgramResult r = RestartWith(first, c.text, glaciers);
        EXPECT_EQ(r.status, 71) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("storage.ftz"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("line "), std::string::npos) << r.output;
    }
}

TEST(RestartValues, RoutingSectionsRefuseWhatNoRunLeavesAndAValueOrLineMore) {
    const auto first = fqtest::DemoOfDays(2);
    ASSERT_EQ(first->Run().status, 0);
    const std::string good = first->dir.Read("storage.ftz");
    // The unchanged file restarts.
    ASSERT_EQ(RestartWith(*first, good, false).status, 0);
    // The first delay buffer row of channel 1 (7 positions: its buffer
    // holds positions 0 to 7).
    const std::string row = "(tracer/flow index and tributary subbasin)\n";
    const std::string supply = "[routing_irrigation_supply]";
    const std::vector<refused> cases = {
        // Water of 1e30 either way; a little below 0 is what the rivers'
        // losses leave.
        {"a delay buffer value of 1e30", Edit(good, "0.000916177407 ", "1e30 ", row),
         "value refused in storage.ftz, line 11, [routing_model], delay buffer value (position 2): 1.00000002e+30; expected a number in [-1e+10, 1e+10]"},
        {"a delay buffer value of -1e30", Edit(good, "0.000916177407 ", "-1e30 ", row), "delay buffer value (position 2): -1.00000002e+30"},
        {"a stored concentration of nan", Edit(good, "\n2 2 ", "\nnan 2 ", row), "line 13, [routing_model], delay buffer value (position 3): nan"},
        {"a sub-channel outflow of -1e30", Edit(good, "0.000906656438  (wqtab", "-1e30  (wqtab"),
         "line 14, [routing_model], sub-channel outflow (position 5): -1.00000002e+30; expected a number in [-1e+10, 1e+10]"},
        {"a flood share of 2", Edit(good, "0 (wqtab[local tributary 1].qvzuq[subchannel 1])", "2 (wqtab"),
         "line 15, [routing_model], sub-channel flood share (position 5): 2; expected a number in [0, 1]"},
        {"a reservoir of 1e30 m3", Edit(good, "55690.700596974479 0.56103750069997627  (reservoir 1)", "1e30 0.56103750069997627  (reservoir 1)"),
         "line 30, [routing_model], reservoir 1 volume (position"},
        {"a reservoir concentration of nan", Edit(good, " 0.56103750069997627  (reservoir 1)", " nan  (reservoir 1)"),
         "reservoir 1 tracer 1 (position"},
        {"a waiting position at the buffer's size", Edit(good, "1 3 2 4 6 (channel 1", "1 3 2 4 8 (channel 1"),
         "error reading last waiting position in file storage.ftz (position 2), line 37"},
        {"river water of -1e30", Edit(good, "0.0216236152 0.000942394719 (maxirrig[0])", "-1e30 0.000942394719 (maxirrig[0])"),
         "line 42, [routing_irrigation_supply], irrigation supply of water (position 2): -1.00000002e+30; expected a number in [-1e+10, 1e+10]"},
        {"river water of 1e30", Edit(good, "0.0216236152 0.000942394719 (maxirrig[0])", "1e30 0 (maxirrig[0])"),
         "irrigation supply of water (position 2): 1.00000002e+30"},
        {"a concentration of inf", Edit(good, "2 2 (maxirrig[1])", "inf 2 (maxirrig[1])"),
         "line 43, [routing_irrigation_supply], irrigation supply of a substance (position 3): inf"},
        {"a reservoir supply below 0", Edit(good, "0.786147714 0 (maxirrig_from", "-50 0 (maxirrig_from"),
         "line 44, [routing_irrigation_supply], irrigation supply of water (position 4): -50; expected a number in [0, 1e+10]"},
        {"three values for two subbasins", Edit(good, "0.0216236152 0.000942394719 (maxirrig[0])", "0.0216236152 0.000942394719 1 (maxirrig[0])"),
         "error reading irrigation supply (more values than the set-up's subbasins) in file storage.ftz (position 2), line 42"},
        {"a line more", Edit(good, "(maxirrig_from_reservoirs[1])\n", "(maxirrig_from_reservoirs[1])\n0 0\n"),
         "the section [routing_irrigation_supply] does not end in line 46"},
        {"a fraction for the subbasins", Edit(good, "2 1 (subbasins and rows)", "2.5 1 (subbasins and rows)", supply),
         "error reading rows of the irrigation supply in file storage.ftz (position 1), line 41"},
    };
    std::vector<refused> all = cases;
    // The linear storages of the surface routing's first zone.
    const std::size_t storages = good.find(" (QDd and QIi)");
    ASSERT_NE(storages, std::string::npos);
    const std::size_t line = good.rfind('\n', storages) + 1;
    all.push_back({"surface routing storage of 1e30", std::string(good).replace(line, storages - line, "1e30 0"),
                   "[SurfaceRoutingModel], QDd of zone 1: 1.00000002e+30; expected a number in [0, 1e+10]"});
    ExpectRefused(*first, all, false);
}

// A section of fewer glacier zones than the set-up has, each of them read,
// is another set-up's.
TEST(RestartValues, GlacierReservoirsOfFewerZonesAreRefused) {
    const auto first = fqtest::DemoOfDays(2);
    AddGlaciers(*first, "zones.asc");
    ASSERT_EQ(first->Run().status, 0);
    const std::string good = first->dir.Read("storage.ftz");
    const std::size_t section = good.find("[glacier_reservoirs]\n2 (number of glacier zones)\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t zone2 = good.find("\n2 ", section + 40) + 1;
    const std::size_t end = good.find('\n', zone2) + 1;
    std::string one = good.substr(0, zone2) + good.substr(end);
    one.replace(section + 21, 1, "1");
    ExpectRefused(*first,
                  {{"one zone of two", one, "error reading the number of glacier zones in file storage.ftz, line "},
                   {"a zone's ice outflow below 0", Edit(good, "\n1 ", "\n1 -1 ", "[glacier_reservoirs]"),
                    "error reading the glacier reservoirs of zone 1 in file storage.ftz, line "},
                   {"a fraction for the count", Edit(good, "2 (number of glacier zones)", "2.5 (number of glacier zones)"),
                    "error reading the number of glacier zones in file storage.ftz, line "},
                   {"a value more", Edit(good, " (zone: ice", " 1 (zone: ice", "[glacier_reservoirs]"),
                    "error reading the glacier reservoirs of zone 1 (a value more) in file storage.ftz, line "},
                   {"a line more", Edit(good, "\n\n", "\n1 (a line more)\n\n", "[glacier_reservoirs]"),
                    "error in storage file storage.ftz: the section [glacier_reservoirs] does not end in line "},
                   {"a zone's ice outflow of 1e30", Edit(good, "\n1 ", "\n1 1e30 ", "[glacier_reservoirs]"),
                    "error reading the glacier reservoirs of zone 1 in file storage.ftz, line "}},
                  true);
}

// Glaciers in zone 1 only: the surface routing's runoff of zone 2 is its
// own direct runoff, interflow and baseflow, that of zone 1 these and the
// glacier's outflow (the soil model's runoff there).
TEST(RestartValues, TheSurfaceRoutingAddsTheGlaciersOutflowInGlacierSubbasinsOnly) {
    const auto demo = fqtest::DemoOfDays(2);
    // The zone grid with zone 2's cells as nodata.
    std::istringstream zones(demo->dir.Read("zones.asc"));
    std::string text;
    int n = 0;
    for (std::string l; std::getline(zones, l); ++n) {
        if (n >= 6) {
            std::istringstream v(l);
            std::string out;
            for (std::string t; v >> t;) out += (t == "2" ? "-9999" : t) + " ";
            l = out;
        }
        text += l + "\n";
    }
    ASSERT_NE(text, demo->dir.Read("zones.asc"));
    demo->dir.Write("glacier1.asc", text);
    AddGlaciers(*demo, "glacier1.asc");
    for (const char* file : {"qgsr.stat", "Qg.stat", "qdsr.stat", "qisr.stat"})
        ASSERT_TRUE(demo->Replace("demo.cntrl", std::string(file) + " 2024", std::string(file) + " 2001"));
    ASSERT_TRUE(demo->Replace("demo.cntrl", "qbsr.stat 0", "qbsr.stat 2001"));
    const fqtest::ProgramResult r = demo->Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto routed = ZoneSteps(*demo, "qgsr.stat"), soil = ZoneSteps(*demo, "Qg.stat");
    const auto direct = ZoneSteps(*demo, "qdsr.stat"), inter = ZoneSteps(*demo, "qisr.stat");
    const auto base = ZoneSteps(*demo, "qbsr.stat");
    ASSERT_EQ(routed.size(), 48u);
    for (const auto* s : {&soil, &direct, &inter, &base}) ASSERT_EQ(s->size(), routed.size());
    double soil_zone2 = 0.0;
    for (std::size_t t = 0; t < routed.size(); ++t) {
        SCOPED_TRACE("step " + std::to_string(t + 1));
        const double own1 = direct[t][0] + inter[t][0] + base[t][0], own2 = direct[t][1] + inter[t][1] + base[t][1];
        // Six decimals each, and the statistics' own rounding.
        EXPECT_NEAR(routed[t][0], own1 + soil[t][0], 1e-5);
        EXPECT_NEAR(routed[t][1], own2, 1e-5);
        soil_zone2 += soil[t][1];
    }
    // Added in zone 2 too, the soil model's runoff there would show.
    EXPECT_GT(soil_zone2, 48 * 1e-4);
}

}  // namespace
