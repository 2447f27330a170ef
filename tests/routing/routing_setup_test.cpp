/*
 * Checks what the constructor of abflussmodellklasse makes of a [routing_model] section, before a
 * single time step runs. A test assembles control-file text, and Build writes it into the scratch
 * folder and constructs the model there. The test then looks at status, the messages collected in
 * os, the tables written to the folder and the elements, channels and areas left in the model. The
 * expected numbers rest on the fixture's three subbasins of 40, 35 and 25 km2. Tests that build
 * more than once must call Release and reset in between, because TearDown releases only the model
 * still held at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "routing/abfluss.h"
#include "routing/abstraction_amount.h"
#include "routing/routing_description.h"
#include "routing_fixture.h"

namespace {

using Routing = fqtest::routing_fixture;

// The result keeps its newline, so the expected headers end in one too. Text without a newline
// gives an empty string, since npos + 1 wraps round to 0, and so fails the comparison.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST_F(Routing, TwoDescriptionsPrintTheirCountsAndWriteThreeTables) {
    abflussmodellklasse& r = Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0) << os.str();
    const std::string out = os.str();
    // The total of 2 routing channels counts the OL entries alone. The inflow is listed
    // separately, although it has a channel and a table of its own, which is why two channels go
    // with three tables.
    EXPECT_NE(out.find("number inbetween areas (routings)    : 2\n"
                       "number tributaries  total      (OL)  : 2\n"
                       " - flowing into another at the end   : 2\n"
                       " - flowing into another at the start : 0\n"
                       "so the total of routingchannels is   : 2\n"
                       "number of inflows              (ZL)  : 1\n"
                       "number of abstractions         (AL)  : 0\n"
                       "number reservoirs              (SP)  : 0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("routing description 1\n"), std::string::npos);
    EXPECT_NE(out.find("routing description 2\n"), std::string::npos);
    // The fixture adds no grids, so this warning belongs to a successful build and status stays 0.
    EXPECT_NE(out.find("WARNING --> no LAKE-grid was found in routing_model\n"), std::string::npos);
    EXPECT_EQ(r.n_elements, 2);
    EXPECT_EQ(r.output_unit, 1);
    // The default descriptor block is one pair, "2 1": subbasin 2 is observed in column 1.
    EXPECT_EQ(r.observed_column[2], 1);
    // The control file is needed only while the constructor reads it, and the pointer must be null
    // afterwards. The error cases below ask the same of a build that failed.
    EXPECT_EQ(r.control_file, nullptr);

    EXPECT_EQ(FirstLine(dir.Read("wq_table.001")),
              "waterlevel-discharge-table for the channel of subbasin 1 to the outlet of subbasin 2\n");
    EXPECT_EQ(FirstLine(dir.Read("wq_table.002")),
              "waterlevel-discharge-table for the channel of subbasin 2 to the outlet of subbasin 3\n");
    // The number of an inflow's table is the count of subbasins plus the inflow number, here 3 + 1
    // = 4, so it cannot coincide with a subbasin code. SourceIndex below gives the same 4.
    EXPECT_EQ(FirstLine(dir.Read("wq_tabZL.004")),
              "waterlevel-discharge-table for the channel of inflow 1 to the outlet of subbasin 3\n");
    // The first channel is the one of the stored table.
    std::ifstream in(std::string(FQ_SOURCE_DIR) + "/tests/routing/data/wq_table.001", std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    // The comparison covers the whole file, so it depends on the channel values in ChannelValues,
    // on the area 100 of OL 1 and on the default "10 100 10 2" of RoutingSection. Changing one of
    // these in the fixture means the stored table no longer fits.
    EXPECT_EQ(dir.Read("wq_table.001"), golden.str());

    // Topology for irrigation: who flows where, and whose element.
    const routing_target& t = *r.GetRoutingTarget();
    EXPECT_EQ(std::vector<int>(t.order, t.order + 4), (std::vector<int>{0, 1, 2, 0}));
    // target and element are indexed by subbasin code, with slot 0 unused. Subbasin 1 flows into 2
    // and 2 into 3, while the outlet 3 has target 0. In element, 0 means that no description has
    // this subbasin as its TG, as for the headwater 1.
    EXPECT_EQ(std::vector<int>(t.target, t.target + 4), (std::vector<int>{0, 2, 3, 0}));
    EXPECT_EQ(std::vector<int>(t.element, t.element + 4), (std::vector<int>{0, 0, 1, 2}));
    int largest = 0;
    // The model-wide maximum has to cover the inflow channels as well as the tributaries, so the
    // loop goes through every channel of every element.
    for (const auto& e : r.elements)
        for (const routing_channel& c : e->channels) largest = std::max(largest, c.table.n_storage_elements);
    EXPECT_EQ(r.max_storage_elements, largest);
    EXPECT_GT(largest, 36);  // a channel other than the stored one's (2 + 4) * 6

    // The elements vector counts from 0 but descriptions and routing_element count from 1, so
    // elements[1] is description 2, the one of TG 3.
    const routingclass& e2 = *r.elements[1];
    EXPECT_EQ(e2.zl_number[1], 1);
    EXPECT_EQ(e2.zl_mode[1], fq::kInflowConstant);
    EXPECT_FLOAT_EQ(e2.zl_values[1], 2.5f);
    // Local channels are numbered with the tributaries first and the inflows after them. TG 3 has
    // one OL, so its inflow 1 is local channel 2.
    EXPECT_EQ(e2.SourceIndex(2), 4);  // N + inflow number
}

// Areas come from the zone table and accumulate along the flow: TG 2 has 0.35 + 0.40 = 0.75 of the
// basin, and TG 3 has 0.25 + 0.75 = 1.0. The AE of a TG is compared with this sum times 100 km2.
TEST_F(Routing, CatchmentAreasAddUpDownstreamAndLargeDifferencesAreAdjusted) {
    abflussmodellklasse& r = Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0) << os.str();
    const abfrel& a = *r.GetAbfrel();
    EXPECT_FLOAT_EQ(a.area_share[2], 0.75f);  // own 35 % and OL 1's 40 %
    EXPECT_FLOAT_EQ(a.area_share[3], 1.0f);   // OL 2 brings the whole catchment of TG 2
    EXPECT_FLOAT_EQ(a.area_share[1], 0.40f);
    const routingclass& e1 = *r.elements[0];
    const routingclass& e2 = *r.elements[1];
    // Shares are relative to the catchment of the TG, not to the whole basin. Index 0 is the TG's
    // own area and the local channels follow, so TG 2 gets 35/75 = 0.467 for itself and 40/75 =
    // 0.533 for OL 1.
    EXPECT_FLOAT_EQ(e1.channel_share[0], 0.35f / 0.75f);
    EXPECT_FLOAT_EQ(e1.channel_share[1], 0.40f / 0.75f);
    // The catchment of TG 3 is the whole basin, so here the shares equal the fractions of the
    // total area.
    EXPECT_FLOAT_EQ(e2.channel_share[0], 0.25f);
    EXPECT_FLOAT_EQ(e2.channel_share[1], 0.75f);
    EXPECT_EQ(e2.channel_share[2], 0.0f);  // the inflow has no share
    // The shares of a catchment add up to its relative area factor: no area
    // counts twice or goes missing.
    EXPECT_FLOAT_EQ(e1.channel_share[0] + e1.channel_share[1], 1.0f);
    EXPECT_FLOAT_EQ(e2.channel_share[0] + e2.channel_share[1], 1.0f);
    EXPECT_FLOAT_EQ(e1.tg_area, 75.0f);  // as given
    // The description gives 99, but the zones add up to 100 km2, and the zone value wins.
    EXPECT_FLOAT_EQ(e2.tg_area, 100.0f);
    EXPECT_NE(os.str().find("Basin 3: area in contr.file: 99 <-> zone-grid 100 (adjusted to the latter)\n"),
              std::string::npos);
    // TG 2 is given as 75.0, exactly what the zones yield, so only the basin that differs may be
    // reported.
    EXPECT_EQ(os.str().find("Basin 2:"), std::string::npos);
}

TEST_F(Routing, TgAreaWithinAThousandthOfASquareKilometreStays) {
    // The zones give 35 + 40 = 75 km2. A difference of 0.0009 on either side keeps the given value
    // without a message, while 0.002 and 0.01 replace it by 75 and are reported.
    struct Case {
        const char* area;
        float kept;
        bool reported;
    } cases[] = {{"75.0009", 75.0009f, false}, {"74.9991", 74.9991f, false}, {"75.002", 75.0f, true},
                 {"74.99", 75.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // Without clearing the stream, the report of one case would still be found in the next.
        os.str("");
        Build(fqtest::RoutingSection("TG 2 (AE = " + std::string(c.area) + ", AE2 = 1.0)\n OL 1 " +
                                     fqtest::ChannelValues("40") + "\n"));
        ASSERT_EQ(status, 0) << os.str();
        EXPECT_FLOAT_EQ(routing->elements[0]->tg_area, c.kept);
        EXPECT_EQ(os.str().find("Basin 2: area in contr.file: ") != std::string::npos, c.reported);
        // Build puts a new model in place of the old one without calling Release, so each pass has
        // to do it. The reset then keeps TearDown from releasing the last model a second time.
        routing->Release();
        routing.reset();
    }
}

TEST_F(Routing, RiverflowTableGetsEachSourceItsElementChannelAndArea) {
    abflussmodellklasse& r = Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0) << os.str();
    float water[5] = {0, 0.18f, 0.0f, 0.0f, 0.0f};
    // The build has no tracers, so the table of discharges has a single row, the water itself.
    float* rows[1] = {water};
    r.SetInputDischarges(rows);
    r.work_discharges[0][1] = 0.18f;  // mm per step of subbasin 1
    riverflow_record table[4];
    // A value other than zero is put in first, so that the zero expected below shows that
    // SetRiverflowTable clears the field.
    table[1].river_infiltration = 3.0;
    r.SetRiverflowTable(table);
    EXPECT_EQ(table[1].routing_element, 1);
    EXPECT_EQ(table[1].local_channel, 1);
    // This is the AE written for the channel of OL 1, not the 40 km2 of subbasin 1 in the zone
    // table. The flow below is converted with it: 0.18 mm over 100 km2 is 18000 m3, spread over
    // 3600 s.
    EXPECT_DOUBLE_EQ(table[1].area_km2, 100.0);
    EXPECT_EQ(table[2].routing_element, 2);
    EXPECT_EQ(table[2].local_channel, 1);
    EXPECT_DOUBLE_EQ(table[2].area_km2, 75.0);
    EXPECT_EQ(table[3].routing_element, 0);  // the outlet feeds no channel
    EXPECT_EQ(table[3].area_km2, 0.0);
    // 0.18 mm per hour over 100 km2 is 5 m3/s.
    EXPECT_NEAR(table[1].flowm3s, 5.0, 1e-5);
    EXPECT_FLOAT_EQ(table[1].flow_mm[0], 0.18f);
    EXPECT_EQ(table[1].river_infiltration, 0.0);
    const fq::wq_table& w = r.elements[0]->channels[1].table;
    // The speed is looked up, not computed: the flow in mm and the step of 60 minutes select a
    // class of the channel's table, and v holds the speed of that class.
    EXPECT_EQ(table[1].speed, w.v[static_cast<std::size_t>(fq::WQClassIndex(w, 0.18f, 60.0f))]);
    EXPECT_EQ(table[2].flowm3s, 0.0);
    // A channel without flow takes the speed of the first class rather than zero.
    EXPECT_EQ(table[2].speed, r.elements[1]->channels[1].table.v[1]);

    // A null table is kept and nothing is written.
    r.SetRiverflowTable(nullptr);
    EXPECT_EQ(r.elements[0]->riverflow, nullptr);
}

TEST_F(Routing, UnitConversionsAreInverse) {
    Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0);
    routingclass& e = *routing->elements[0];
    EXPECT_NEAR(e.M3sToMm(10.0f, 36.0f, 60.0f), 1.0, 1e-9);  // 36000 m3 over 36 km2
    EXPECT_NEAR(e.MmToM3s(1.0f, 36.0f, 60.0f), 10.0, 1e-6);
    // The way back passes through float, hence a tolerance instead of equality. The step of 1440
    // minutes also tests a length other than the hour.
    EXPECT_NEAR(e.MmToM3s(static_cast<float>(e.M3sToMm(2.7967f, 100.0f, 1440.0f)), 100.0f, 1440.0f), 2.7967,
                1e-5);
    EXPECT_EQ(e.MaxStorageElements(1000), 1000);
    // A negative count gives 36, whereas a count of 1000 comes back unchanged.
    EXPECT_EQ(e.MaxStorageElements(-5), 36);
}

// 1 mm over 1 km2 leaving in a minute is 1000 m3 / 60 s. The element
// multiplies its water and area as floats, the abstractions as doubles:
// each keeps its own digits, which every flow written so far has.
TEST_F(Routing, MmPerStepToM3sKeepsEachCallersProduct) {
    Build(fqtest::RoutingSection(fqtest::TwoDescriptions()));
    ASSERT_EQ(status, 0);
    routingclass& e = *routing->elements[0];
    EXPECT_NEAR(fq::MmPerStepToM3s(1.0, 1.0, 1.0), 1000.0 / 60.0, 1e-6);
    const float q = 0.1f, area = 3.3f, dt = 60.0f;
    const double float_product = static_cast<double>(q * area) * 16.6666667 / dt;
    const double double_product = static_cast<double>(q) * area * 16.6666667 / dt;
    // Guards the test itself: if both orders of rounding gave the same number for these operands,
    // the two exact comparisons below could not tell the callers apart.
    ASSERT_NE(float_product, double_product);
    EXPECT_EQ(e.MmToM3s(q, area, dt), float_product);
    EXPECT_EQ(fq::MmPerStepToM3s(q, area, dt), double_product);
}

TEST_F(Routing, DescriptorPairsOnOneLineLeaveTheDescriptionsInPlace) {
    // Three pairs stand on one line: subbasins 1, 2 and 3 with columns 4, 5 and 6. A reader that
    // consumed a line for each pair would swallow the descriptions after them, which the count of
    // 2 elements rules out.
    abflussmodellklasse& r =
        Build(fqtest::RoutingSection(fqtest::TwoDescriptions(), "10 100 10 2", "3\n1 4 2 5 3 6\n"));
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(r.n_elements, 2);
    EXPECT_EQ(r.observed_column, (std::vector<int>{0, 4, 5, 6}));
}

TEST_F(Routing, KeywordsInNamesAddNoEntries) {
    // A keyword made of letters counts only when it stands alone: a letter, digit, slash,
    // underscore or hyphen next to it, as in TG2, a/SP or SP-x, makes it part of a name. An
    // opening parenthesis or the end of the text does end it. The sign & counts wherever it
    // stands, even inside a&b.
    struct Case {
        const char* text;
        const char* keyword;
        int count;
    } cases[] = {
        {" OL 1 (POOL.dat)", "OL", 1},   {" SP 1 file = SPRING.txt", "SP", 1}, {"a/SP b_SP SP-x", "SP", 0},
        {" ZL 1 (file = ALPS.ZL)", "AL", 0}, {"TG 2 TG", "TG", 2},         {"SUMTRIB 1 &2 & 3 a&b (", "&", 3},
        {"TG2 OL(1", "OL", 1},           {"TG2 OL(1", "TG", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fq::CountKeyword(c.text, c.keyword), c.count) << c.text;

    // A line with TG twice is one description; a name holding SP is no reservoir.
    Build(fqtest::RoutingSection("TG 2 (AE = 75, AE2 = 1) TG\n OL 1 (SPOOL.dat, " +
                                 fqtest::ChannelValues("40").substr(1) + "\n"));
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(routing->n_elements, 1);
    // SPOOL.dat begins with SP, and counting it would announce a reservoir that no description
    // defines.
    EXPECT_EQ(routing->section_counts.sp, 0);
}

TEST_F(Routing, SumtribChannelCarriesItsMembers) {
    abflussmodellklasse& r =
        Build(fqtest::RoutingSection("TG 3 (AE = 100, AE2 = 1)\n SUMTRIB 1 & 2 " + fqtest::ChannelValues("75") + "\n"));
    // Both members share one channel, whose table file carries the code of the first member.
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(FirstLine(dir.Read("wq_table.001")),
              "waterlevel-discharge-table for the channel of subbasins 1 and 2 to the outlet of subbasin 3\n");
    const routing_target& t = *r.GetRoutingTarget();
    EXPECT_EQ(std::vector<int>(t.order, t.order + 4), (std::vector<int>{0, 2, 1, 0}));
    // The channel stands for its members' areas together, 0.40 + 0.35 = 0.75, and with the 0.25 of
    // TG 3 itself the basin is complete.
    EXPECT_FLOAT_EQ(r.elements[0]->channel_share[1], 0.75f);
    EXPECT_FLOAT_EQ(r.GetAbfrel()->area_share[3], 1.0f);
}

TEST_F(Routing, ErrorsAreReportedWithTheirCodes) {
    // The snippets hold one entry each and are joined into descriptions. An entry belongs to the
    // TG line before it, so the order of joining decides both the topology and the routing order.
    const std::string ol1 = " OL 1 " + fqtest::ChannelValues("40") + "\n";
    const std::string ol2 = " OL 2 " + fqtest::ChannelValues("40") + "\n";
    // Dropping the first character removes the opening parenthesis of the channel values, so that
    // they continue the one opened for the mode.
    auto zl = [](const std::string& n, const std::string& mode) {
        return " ZL " + n + " (mode = " + mode + ", " + fqtest::ChannelValues("10").substr(1) + "\n";
    };
    const std::string tg2 = "TG 2 (AE = 75, AE2 = 1)\n";
    const std::string tg3 = "TG 3 (AE = 100, AE2 = 1)\n";
    struct Case {
        std::string name;
        std::string text;
        int code;
        std::string message;
    };
    // A section cut off where the descriptions should begin. Alone it reaches the end of the file
    // before the first description and gives 35; with a description added but no closing line it
    // gives 38.
    const std::string head = "[routing_model]\n1\n60\n10 100 10 2\nq.sta 0\nobs.dat\n0\n0\n";
    // One code covers several faults: 17, for example, stands for values out of range, an
    // unreadable descriptor and a missing [output_interval]. Each case therefore also names a
    // piece of the message. The limit of 3600 sub-intervals follows from the 60 minute step in
    // RoutingSection and changes with it.
    const Case cases[] = {
        {"line 3 short", fqtest::RoutingSection(tg2 + ol1, "10 100 10"), 17,
         "values for min/max specific discharge and/or discharge and time interval splitting   \n"
         "not found in control file\n"},
        {"qmin 0", fqtest::RoutingSection(tg2 + ol1, "0 100 10 2"), 17, "needed are 0 < min <= max"},
        {"qmax below qmin", fqtest::RoutingSection(tg2 + ol1, "10 5 10 2"), 17, "needed are 0 < min <= max"},
        {"no interval", fqtest::RoutingSection(tg2 + ol1, "10 100 0 2"), 17, "a whole number of at least 1"},
        {"half an interval", fqtest::RoutingSection(tg2 + ol1, "10 100 2.5 2"), 17, "a whole number"},
        {"no sub-interval", fqtest::RoutingSection(tg2 + ol1, "10 100 10 0"), 17, "at least 1 sub-interval"},
        // Sub-intervals shorter than a second would allocate gigabytes.
        {"sub-intervals of less than a second", fqtest::RoutingSection(tg2 + ol1, "10 5010 10100 200066666"), 17,
         "200066666 time sub-intervals;\nneeded are 0 < min <= max, a whole number of at least 1 interval and at least "
         "1 sub-interval, at most 3600 (one per second of the time step)\n"},
        // Values beyond the range of float are refused where they are read.
        {"channel area beyond float",
         fqtest::RoutingSection("TG 2 (AE = 1e90, AE2 = 1)\n OL 1 " + fqtest::ChannelValues("1e90") + "\n"), 17,
         "value refused in [routing_model], routing description 1, catchment area of the TG (AE): inf; expected a "
         "finite number\n"},
        {"descriptor", fqtest::RoutingSection(tg2 + ol1, "10 100 10 2", "1\n2 x\n"), 17,
         "error reading a column number for column indexing in routing model\n"},
        {"descriptor code", fqtest::RoutingSection(tg2 + ol1, "10 100 10 2", "1\n9 1\n"), 41,
         "there is no subbasin with code 9\n"},
        // Within the codes' range but no subbasin: its observations would go nowhere.
        {"descriptor code of no subbasin", fqtest::RoutingSection(tg2 + ol1, "10 100 10 2", "1\n0 1\n"), 41,
         "there is no subbasin with code 0\n"},
        {"no description", head, 35, "error reading a routing description from control file! (eof reached).\n"},
        {"descriptions end the file", head + tg2 + ol1, 38,
         "error reading a routing description from control file! (eof reached).\n"},
        {"line too long", fqtest::RoutingSection(tg2 + " OL 1 " + std::string(1200, ' ') + fqtest::ChannelValues("40") + "\n"),
         40, "string is too long (max. 1200 chars):\n"},
        {"unknown TG", fqtest::RoutingSection("TG 7 (AE = 1, AE2 = 1)\n" + ol1), 41,
         "there is no subbasin with code 7\n"},
        {"TG without subbasin", fqtest::RoutingSection("TG 0 (AE = 1, AE2 = 1)\n" + ol1), 41,
         "there is no subbasin with code 0\n"},
        {"unknown tributary", fqtest::RoutingSection(tg2 + " OL 5 " + fqtest::ChannelValues("4") + "\n"), 41,
         "there cant be a tributary with code 5 for no subbasin (according to zones)\n"},
        {"tributary is its TG", fqtest::RoutingSection(tg2 + " OL 2 " + fqtest::ChannelValues("4") + "\n"), 41,
         "subbasin 2: code of tributary 1 (2) is equal to subbasin code!\n"},
        {"unknown SUMTRIB member", fqtest::RoutingSection(tg3 + " SUMTRIB 1 & 8 " + fqtest::ChannelValues("4") + "\n"),
         41, "there cant be a tributary with code 8 for no subbasin"},
        {"tributary twice", fqtest::RoutingSection(tg2 + ol1 + tg3 + ol1), 41,
         "subbasin 1 is a tributary of subbasin 2 and of subbasin 3"},
        {"cycle", fqtest::RoutingSection(tg2 + ol1 + "TG 1 (AE = 40, AE2 = 1)\n" + ol2), 41,
         "run in a cycle"},
        // Routed first, TG 3 would take subbasin 2's own runoff and lose subbasin 1's.
        {"tributary routed after its TG",
         fqtest::RoutingSection(tg3 + ol2 + tg2 + ol1), 41,
         "run.$$$ (TG 3) takes the outflow of subbasin 2, which routing "
         "description 2 routes only after it; the description of a tributary stands before the one it flows into\n"},
        {"missing value", fqtest::RoutingSection(tg2 + " OL 1 (kh = 2, kv = 10)\n"), 17,
         "routing description 1: no width of the main channel found in\n"},
        {"inflow beyond the count", fqtest::RoutingSection(tg2 + ol1 + zl("2", "constant 1")), 42,
         "there is/are only 1 inflow(s) for the entire basin,\n but the codes ranges from 1..2! in routing_model\n"},
        {"inflow 0", fqtest::RoutingSection(tg2 + ol1 + zl("0", "constant 1")), 42, "inflow 0 of routing description 1 is below 1"},
        {"inflow twice", fqtest::RoutingSection(tg2 + ol1 + zl("1", "constant 1") + zl("1", "constant 2")), 42,
         "inflow 1 of routing description 1 is used twice"},
        {"unknown inflow mode", fqtest::RoutingSection(tg2 + ol1 + zl("1", "sometimes 1")), 42,
         "the modus \"sometimes\" is not supported for inflow 1\n"},
        {"abstraction mode", fqtest::RoutingSection(tg2 + ol1 + " AL 1 (mode = a)\n"), 44,
         "the modus \"a\" is not supported for abstraction 1\n"},
        {"reservoir without V0", fqtest::RoutingSection(tg2 + ol1 + " SP 1 (file = a)\n"), 35,
         "for reservoir 1: no \"V0 =\" found!\n"},
        // Two writers of one file would mix their rows under one header.
        {"two reservoirs, one file",
         fqtest::RoutingSection(tg2 + ol1 + " SP 1 (file = res.txt, V0 = 0, C0 = 0)\n SP 2 (file = res.txt, V0 = 0, C0 = 0)\n"),
         37,
         "the output file \"res.txt\" of reservoir 2 of routing description 1 (TG 2) is also the output file of "
         "reservoir 1 of routing description 1 (TG 2); each output needs a file of its own\n"},
        {"abstraction and reservoir, one file by two names",
         fqtest::RoutingSection(tg2 + ol1 + " SP 1 (file = ./out.txt, V0 = 0, C0 = 0)\n" + tg3 + ol2 +
                                " AL 1 = extern out.txt 0 0.5 1 mm\n"),
         37, "\"out.txt\" of abstraction 1 of routing description 2 (TG 3) is also the output file of reservoir 1 of "
             "routing description 1 (TG 2)"},
        {"abstraction writes the statistics",
         [&] {
             std::string t = fqtest::RoutingSection(tg2 + ol1 + " AL 1 = extern qgko.sta 0 0.5 1 mm\n");
             // The text "qgko.sta 0" occurs twice, in the statistics line and in the abstraction.
             // find returns the first, the statistics line, so only its code becomes 2001. The
             // length 10 is that of the replaced text. replace returns a reference to t, but the
             // lambda's deduced return type is a plain string, so the result is a copy.
             return t.replace(t.find("qgko.sta 0"), 10, "qgko.sta 2001");
         }(),
         37, "\"qgko.sta\" of abstraction 1 of routing description 1 (TG 2) is also the output file of the "
             "routed-discharge statistics"},
        {"no output interval", fqtest::RoutingSection(tg2 + ol1).substr(0, fqtest::RoutingSection(tg2 + ol1).find("[output")), 17,
         "error in control file, [output_interval](EOF)not found!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os.str("");
        // A faulty section is reported through status and os and not by an exception, so an object
        // exists after each failure and still has to accept Release.
        Build(c.text);
        EXPECT_EQ(status, c.code) << os.str();
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        EXPECT_EQ(routing->control_file, nullptr);
        routing->Release();
        routing.reset();
    }
}

TEST_F(Routing, LakeSettingsAreReadOnlyWithALakeGrid) {
    // The lines a, b and c only fill the places between the flow control and the readgrids line,
    // and nothing here checks them.
    const std::string lake = "[lake_model]\n1  flow control\na\nb\nc\n1  readgrids\n";
    Build(fqtest::RoutingSection(fqtest::TwoDescriptions()) + lake);
    ASSERT_EQ(status, 0);
    // The section is present in the file, yet without a lake grid it leaves the flag at 0.
    EXPECT_EQ(routing->lake_flag, 0);
    routing->Release();
    routing.reset();

    // With the grid the section is read, and required.
    dir.Write("run.$$$", fqtest::RoutingSection(fqtest::TwoDescriptions()) + lake);
    // Build cannot be used here, because the grid has to be in the context after the model is
    // created and before the routing is constructed. The steps of Build are therefore repeated by
    // hand, with a null statistics registry.
    model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
    model->AddGrid("lake_codes", 0.0f);
    model->ctx.zone_code_index = code_index;
    model->ctx.zone_table = subbasins;
    model->ctx.number_of_zones = 3;
    model->ctx.largest_zone_code = 3;
    const std::filesystem::path here = std::filesystem::current_path();
    // Tables are written to the working directory, so it is the scratch folder during
    // construction. It is set back before the assertions, since a failing ASSERT leaves the test
    // at once and later tests would start in the wrong folder.
    std::filesystem::current_path(dir.path());
    routing = std::make_unique<abflussmodellklasse>(status, os, nullptr, 100, "routing_model", model->ctx, 0, nullptr);
    std::filesystem::current_path(here);
    ASSERT_EQ(status, 0) << os.str();
    EXPECT_EQ(routing->lake_flag, 1);
    EXPECT_EQ(routing->lake_readgrids, 1);
}

}  // namespace
