/*
 * Takes a series of routed discharge per subbasin through its life and compares the text file, the
 * registry entries and the zone records it leaves. A fixture supplies three zone records, their
 * areas, an empty registry and a scratch folder, and each test builds its own series on them. A
 * series is constructed, writes its header, takes steps and is destroyed, and the file is read
 * only after Destroy. The last two tests add blocks of fit measures, computed from sums made by
 * hand so that the results are known.
 */
#include "framework/routstatistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sstream>
#include <vector>

#include "framework/ctrlc_handling.h"
#include "framework/goodness_of_fit.h"
#include "support/run_program.h"

namespace {

// Subbasins 1, 2, 3 with the codes 4, 7, 9 and areas 12.5, 30, 57.5 km2; the
// routing adds one value per subbasin and step, subbasin i getting i * k at
// step k = 1, 2, ...
struct Fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    zone_record records[4];
    zone_record* zones = records;
    // Element 0 is the sum of the others: 12.5 + 30 + 57.5 = 100. Subbasins count from 1 here and
    // in the records.
    const float areas[4] = {100.0f, 12.5f, 30.0f, 57.5f};
    statistics_registry registry;
    // Built from dir, so it must be declared after it: members are initialised in the order of
    // their declaration.
    std::string path = (dir / "qgko.sta").string();

    void SetUp() override {
        const double codes[4] = {0, 4, 7, 9};
        for (int z = 1; z <= 3; ++z) {
            records[z].zonenwert = codes[z];
            records[z].rel = 0.1 * z;  // zone-table shares, not written here
        }
    }

    // k is also the hour in the date, so a line's hour tells which step wrote it. With a single
    // cell per subbasin and step, the step's sum is the value itself.
    void Run(routstatistic& s, int steps) {
        for (int k = 1; k <= steps; ++k) {
            s.StartStep();
            for (int i = 1; i <= 3; ++i) s.AddCell(1, 1, i, i * k);
            s.EndStep(2009, 1, 15, k);
        }
    }

    // The file without its three header lines.
    std::string Body() {
        std::string t = dir.Read("qgko.sta");
        // Needs a file with three header lines: without a newline find gives npos, npos + 1 is 0,
        // and nothing would be erased.
        for (int i = 0; i < 3; ++i) t.erase(0, t.find('\n') + 1);
        return t;
    }
};

using RoutedDischarge = Fixture;

TEST_F(RoutedDischarge, HeaderHasSubbasinAreasAndNoTotal) {
    int status = -1;
    routstatistic s(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, 2001, 3, path, 0, nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(s.column_count, 3);
    s.WriteHeader("routed discharge [mm per subbasin] ", "routing_model", &registry, 100);
    Run(s, 2);
    s.Destroy();
    EXPECT_EQ(dir.Read("qgko.sta"),
              "YY\tMM\tDD\tHH\t\"4\"\t\"7\"\t\"9\"\n"
              "routed discharge [mm per subbasin] _submodel:routing_model\n"
              "--\t--\t--\t--\t12.5000000\t30.0000000\t57.5000000\n"
              "2009\t 1\t15\t 1\t1.000\t2.000\t3.000\n"
              "2009\t 1\t15\t 2\t2.000\t4.000\t6.000\n");
}

// The last digit of the codes gives the steps per line, so 2002 and 4002 write at hours 2 and 4.
// The first writes the mean of the two steps, the second their sum: for subbasin 1, (1 + 2) / 2 =
// 1.5 against 3. 5001 and 6002 do the same for listed subbasins.
TEST_F(RoutedDischarge, LinesByCode) {
    struct Case {
        int code;
        // The entries after the count are subbasin codes, not indices: {1, 7} picks the one
        // subbasin with code 7, which is the second.
        std::vector<int> list;  // element 0 holds the count
        const char* body;
    } cases[] = {
        {2002, {0}, "2009\t 1\t15\t 2\t1.500\t3.000\t4.500\n2009\t 1\t15\t 4\t3.500\t7.000\t10.500\n"},
        {4002, {0}, "2009\t 1\t15\t 2\t3.000\t6.000\t9.000\n2009\t 1\t15\t 4\t7.000\t14.000\t21.000\n"},
        {5001, {1, 7}, "2009\t 1\t15\t 1\t2.000\n2009\t 1\t15\t 2\t4.000\n2009\t 1\t15\t 3\t6.000\n"
                       "2009\t 1\t15\t 4\t8.000\n"},
        {6002, {2, 4, 9}, "2009\t 1\t15\t 2\t3.000\t9.000\n2009\t 1\t15\t 4\t7.000\t21.000\n"},
        {1002, {0}, "2009\t 1\t15\t 2\n2009\t 1\t15\t 4\n"},  // total-only modes: dates only
        {2000, {0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        int status = -1;
        routstatistic s(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, c.code, 3, path, c.list[0],
                        c.list.data());
        ASSERT_EQ(status, 0);
        s.WriteHeader("q", "routing_model", &registry, 100);
        Run(s, 4);
        s.Destroy();
        EXPECT_EQ(Body(), c.body);
    }
    int status = -1;
    // No subbasin has the code 5, so the constructor reports status 1.
    const int missing[] = {1, 5};
    routstatistic bad(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, 5001, 3, path, 1, missing);
    EXPECT_EQ(status, 1);
}

TEST_F(RoutedDischarge, RegistersTheObservedSeriesNextToTheSimulated) {
    // A values pointer that is set marks an entry as taken. With entry 0 blocked, the simulated
    // series goes to 1 and the observed one to 2, the index WriteHeader returns.
    statistics_entry taken;
    double dummy[2] = {};
    taken.values = dummy;
    registry[0] = taken;

    int status = -1;
    routstatistic s(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, 2001, 3, path, 0, nullptr);
    EXPECT_EQ(s.WriteHeader("q", "routing_model", &registry, 100), 2);
    const statistics_entry& sim = registry[1];
    const statistics_entry& obs = registry[2];
    EXPECT_EQ(sim.name, "q_submodel:routing_model");
    EXPECT_EQ(obs.name, "observed Runoff");
    EXPECT_EQ(sim.column_count, 3);
    EXPECT_EQ(obs.column_count, 3);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(sim.zone_codes[j], obs.zone_codes[j]);
        EXPECT_EQ(obs.area_shares[j], areas[j]);
        EXPECT_EQ(sim.area_shares[j], areas[j]);
    }
    EXPECT_EQ(obs.zone_codes[3], 9);
    Run(s, 1);
    EXPECT_EQ(sim.values[3], 3.0);  // the latest line, shared
    // The entry and the series share one array, so a value written through the registry is seen in
    // s.observed without another call.
    obs.values[2] = 5.5;            // written by the owner
    EXPECT_EQ(s.observed.values[2], 5.5);
    EXPECT_EQ(s.observed.hour, 1);
    s.Destroy();
    EXPECT_TRUE(registry[1].IsFree());
    EXPECT_TRUE(registry[2].IsFree());

    // No room right after the simulated series: the observed one stays out.
    struct Case {
        int blocked;  // entry taken besides 0, -1 for none
        int capacity;
        int simulated;
    } cases[] = {{2, 100, 1}, {-1, 2, 1}};
    // Entry 0 is still taken from above. In the first case entry 2 is blocked, in the second a
    // capacity of 2 ends the registry at entry 1. Both times the simulated series gets entry 1,
    // and WriteHeader returns -1 for the observed one.
    for (const Case& c : cases) {
        if (c.blocked >= 0) registry[c.blocked] = taken;
        routstatistic t(status, os, &registry, c.capacity, nullptr, 1, 1, &zones, areas, 3, 2001, 3, path, 0,
                        nullptr);
        EXPECT_EQ(t.WriteHeader("q", "routing_model", &registry, c.capacity), -1);
        EXPECT_EQ(registry[c.simulated].name, "q_submodel:routing_model");
        t.Destroy();
        EXPECT_TRUE(registry[c.simulated].IsFree());
        if (c.blocked >= 0) registry.Unregister(c.blocked);
    }
}

// 21 rows of six sums for zone indices 0..3.
struct FitSums {
    // Shifts -10 to 10 map to rows 0 to 20, and zone z starts at column 6 * z: shift 0 of zone 2
    // is row 10, column 12.
    std::vector<std::vector<double>> rows = std::vector<std::vector<double>>(21, std::vector<double>(24, 0.0));
    std::vector<double*> ptrs;
    FitSums() {
        // The pointers lead into rows, so rows must not be resized afterwards, and a copied
        // FitSums would still point into the original.
        for (auto& r : rows) ptrs.push_back(r.data());
    }
    void Add(int shift, int zone, const std::vector<double>& obs, const std::vector<double>& sim) {
        double* s = rows[static_cast<std::size_t>(shift + 10)].data() + 6 * zone;
        for (std::size_t i = 0; i < obs.size(); ++i) {
            const double d = sim[i] - obs[i];
            // The first three sums describe the differences simulated minus observed, the last
            // three the observed values, each group with its own count.
            s[0] += 1;
            s[1] += d;
            s[2] += d * d;
            s[3] += 1;
            s[4] += obs[i];
            s[5] += obs[i] * obs[i];
        }
    }
    // Taken by value because the logarithms overwrite them. The values must be above zero.
    void AddLog(int shift, int zone, std::vector<double> obs, std::vector<double> sim) {
        for (double& v : obs) v = std::log(v);
        for (double& v : sim) v = std::log(v);
        Add(shift, zone, obs, sim);
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST_F(RoutedDischarge, GoodnessOfFitBlock) {
    FitSums lin, log;
    lin.Add(0, 1, {1, 2, 3, 4, 5}, {1.5, 2, 2.5, 4, 5.5});  // 1 - 0.75 / 10
    lin.Add(0, 2, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 6});        // bias +1
    // Two pairs give the undefined value, while the three pairs at shift -1 are enough for a
    // result.
    lin.Add(0, 3, {1, 2}, {1, 2});                           // too few values
    lin.Add(-1, 1, {1, 2, 4}, {1, 2, 4});                    // perfect
    log.AddLog(0, 1, {1, 2, 4, 8, 16}, {2, 4, 8, 16, 32});   // ln 2 too high throughout
    log.AddLog(0, 2, {1, 2, 4, 8, 16}, {1, 2, 4, 8, 16});

    // Armed first, so that finding the default action for SIGINT after AppendEfficiency shows that
    // the handler was taken out again.
    fq::SetCtrlCHandler([](int) {});
    ArmCtrlCHandler();
    int status = -1;
    routstatistic s(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, 2001, 4, path, 0, nullptr);
    s.WriteHeader("q", "routing_model", &registry, 100);
    Run(s, 2);
    s.AppendEfficiency(lin.ptrs.data(), log.ptrs.data());
    struct sigaction sa {};
    sigaction(SIGINT, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_DFL);
    s.Destroy();

    const auto lines = Lines(Body());
    // Two value lines, one dashed line, then four blocks of 21 shifts, each closed by a dashed
    // line: 91 lines.
    ASSERT_EQ(lines.size(), 2u + 1u + 4u * 22u);
    EXPECT_EQ(lines[0], "2009\t 1\t15\t 1\t1.0000\t2.0000\t3.0000");  // flushed first
    // Block b starts with shift -10 at index 3 + 22 * b, so block(2, 0) is lines[57].
    const auto block = [&](int b, int shift) { return lines[3 + 22 * b + shift + 10]; };
    for (int b = 0; b <= 4; ++b) EXPECT_EQ(lines[2 + 22 * b], "----------------------");
    EXPECT_EQ(block(0, -10), "lin. R-square\t-10\t-9999.000\t-9999.000\t-9999.000");
    EXPECT_EQ(block(0, -1), "lin. R-square\t-1\t1.000\t-9999.000\t-9999.000");
    EXPECT_EQ(block(0, 0), "LIN. R-SQUARE\t0\t0.925\t0.500\t-9999.000");
    EXPECT_EQ(block(0, 10), "lin. R-square\t10\t-9999.000\t-9999.000\t-9999.000");
    EXPECT_EQ(block(1, 0), "LOG. R-SQUARE\t0\t0.500\t1.000\t-9999.000");
    EXPECT_EQ(block(1, 1), "log. R-square\t1\t-9999.000\t-9999.000\t-9999.000");
    // This measure leaves the bias out. For zone 1 the squared differences sum to 0.75, less 0.5 *
    // 0.5 / 5 = 0.05 for the bias, so 1 - 0.70 / 10 = 0.93. Zone 2 is off by a constant 1 and
    // reaches 1, where R-square gives 1 - 5 / 10 = 0.5.
    EXPECT_EQ(block(2, 0), "COEFF.VAR.LIN\t0\t0.930\t1.000\t-9999.000");
    EXPECT_EQ(block(2, -1), "coeff.var.lin\t-1\t1.000\t-9999.000\t-9999.000");
    EXPECT_EQ(block(3, 0), "COEFF.VAR.LOG\t0\t1.000\t1.000\t-9999.000");

    // Left for the owner: the linear coefficient of variation at shift 0.
    const double expected_sx[4] = {0, 0.93, 1.0, fq::kUndefinedFit};
    for (int z = 1; z <= 3; ++z) {
        // The count is 1 for zone 3 too, whose sx holds the undefined value.
        EXPECT_EQ(records[z].n, 1.0);
        EXPECT_NEAR(records[z].sx, expected_sx[z], 1e-12);
    }
}

TEST_F(RoutedDischarge, GoodnessOfFitOfListedSubbasinsOnly) {
    FitSums lin, log;
    lin.Add(0, 2, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 6});
    int status = -1;
    const int list[] = {1, 7};
    routstatistic s(status, os, &registry, 100, nullptr, 1, 1, &zones, areas, 3, 5001, 3, path, 1, list);
    s.WriteHeader("q", "routing_model", &registry, 100);
    s.AppendEfficiency(lin.ptrs.data(), log.ptrs.data());
    s.Destroy();
    const auto lines = Lines(Body());
    ASSERT_EQ(lines.size(), 1u + 4u * 22u);
    // No step was written, so the dashed line is index 0 and shift 0 of the first block is 1 + 10
    // = 11; two blocks further is 44 more. The fit is printed with one decimal less than the
    // values: two for the argument 3 here, three for the 4 in the test above.
    EXPECT_EQ(lines[11], "LIN. R-SQUARE\t0\t0.50");
    EXPECT_EQ(lines[11 + 44], "COEFF.VAR.LIN\t0\t1.00");
}

}  // namespace
