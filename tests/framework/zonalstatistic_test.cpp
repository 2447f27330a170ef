/*
 * Feeds cell values of a small weighted grid to zonal statistics series and checks the resulting
 * files, registry entries and messages. A series is constructed, writes its header, which also
 * claims a registry entry, and then takes steps of StartStep, AddCell and EndStep. EndStep updates
 * the registry and buffers a line; a full buffer or Destroy appends the buffered lines to the
 * file. Tests therefore call Destroy before they compare complete short files. Series built on the
 * same fixture share its zone records and registry.
 */
#include "framework/zonalstatistic.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "framework/ctrlc_handling.h"
#include "framework/memory_handling.h"
#include "support/run_program.h"

namespace {

// Zones 1, 2, 3 with the codes 3, 7, 12 and area shares 0.25, 0.25, 0.5
// on a 2 x 3 grid:
//   zone    1 1 2     weight 1   1 0.5     value at step k  1 2 4  (+ k)
//           2 3 3            1.5 1 1                        2 6 8
// Step k then gives the zone means 1.5 + k, 2.5 + k, 7 + k and the total 4.5 + k.
struct Matrices : memory_handling {};

struct Fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    Matrices mh;
    // Allocated through mh, which must therefore be declared before it. Rows run from 1 to 2 and
    // columns from 1 to 3, and TearDown has to free with the same bounds.
    float** weights = mh.matrix<float>(1, 2, 1, 3);
    zone_record records[4];
    // The series take the address of a pointer to the records, so the array needs this named
    // pointer.
    zone_record* zones = records;
    const int zone_of[3][4] = {{0, 0, 0, 0}, {0, 1, 1, 2}, {0, 2, 3, 3}};
    const float value_of[3][4] = {{0, 0, 0, 0}, {0, 1, 2, 4}, {0, 2, 6, 8}};
    statistics_registry registry;

    void SetUp() override {
        const float w[3][4] = {{0, 0, 0, 0}, {0, 1, 1, 0.5f}, {0, 1.5f, 1, 1}};
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c) weights[r][c] = w[r][c];
        records[0].rel = 42.0;  // domain area, not a zone
        const double codes[4] = {0, 3, 7, 12}, rel[4] = {0, 0.25, 0.25, 0.5};
        for (int z = 1; z <= 3; ++z) {
            records[z].zonenwert = codes[z];
            records[z].rel = rel[z];
        }
    }
    void TearDown() override { mh.FreeMatrix(weights, 1, 2, 1, 3); }

    std::string Path(const char* name) { return (dir / name).string(); }

    // Steps k = first..first + n - 1, stamped hour k % 24 + 1 of day 15 + k / 24.
    void Run(zonalstatistic& s, int first, int n) {
        for (int k = first; k < first + n; ++k) {
            s.StartStep();
            for (int r = 1; r <= 2; ++r)
                for (int c = 1; c <= 3; ++c) s.AddCell(r, c, zone_of[r][c], value_of[r][c] + k);
            s.EndStep(2009, 1, 15 + k / 24, k % 24 + 1);
        }
    }
};

using ZoneStatistics = Fixture;

TEST_F(ZoneStatistics, FilesByCodeAndPrecision) {
    // The area shares in the third header line keep their fixed decimals at either precision; the
    // precision changes the data lines.
    const std::string all_zones =
        "YY\tMM\tDD\tHH\t\"3\"\t\"7\"\t\"12\"\ttot_average\n"
        "flow_submodel:routing\n"
        "--\t--\t--\t--\t0.2500000\t0.2500000\t0.5000000\t1.0000\n";
    // The list drops the column of zone 7 but not its part in the total: 0.25 * 1.5 + 0.25 * 2.5 +
    // 0.5 * 7 = 4.5, where the two listed zones alone would give 3.875.
    const std::string listed =
        "YY\tMM\tDD\tHH\t\"3\"\t\"12\"\ttot_average\n"
        "flow_submodel:routing\n"
        "--\t--\t--\t--\t0.2500000\t0.5000000\t1.0000\n";
    struct Case {
        int code, precision, steps;
        std::string expected;
    } cases[] = {
        {2001, 3, 2, all_zones + "2009\t 1\t15\t 1\t1.500\t2.500\t7.000\t4.500\n"
                                 "2009\t 1\t15\t 2\t2.500\t3.500\t8.000\t5.500\n"},
        {2001, 99, 2, all_zones + "2009\t 1\t15\t 1\t1.5\t2.5\t7\t4.5\n"
                                  "2009\t 1\t15\t 2\t2.5\t3.5\t8\t5.5\n"},
        // Means over 24 steps: 1.5 + 11.5, ...
        {2024, 3, 48, all_zones + "2009\t 1\t15\t24\t13.000\t14.000\t18.500\t16.000\n"
                                  "2009\t 1\t16\t24\t37.000\t38.000\t42.500\t40.000\n"},
        {2024, 99, 48, all_zones + "2009\t 1\t15\t24\t13\t14\t18.5\t16\n"
                                   "2009\t 1\t16\t24\t37\t38\t42.5\t40\n"},
        // Sums of the 24 step means: 24 * 1.5 + (0 + ... + 23), ...
        {4024, 3, 48, all_zones + "2009\t 1\t15\t24\t312.000\t336.000\t444.000\t384.000\n"
                                  "2009\t 1\t16\t24\t888.000\t912.000\t1020.000\t960.000\n"},
        {4024, 99, 48, all_zones + "2009\t 1\t15\t24\t312\t336\t444\t384\n"
                                   "2009\t 1\t16\t24\t888\t912\t1020\t960\n"},
        {5001, 3, 2, listed + "2009\t 1\t15\t 1\t1.500\t7.000\t4.500\n"
                              "2009\t 1\t15\t 2\t2.500\t8.000\t5.500\n"},
        {5001, 99, 2, listed + "2009\t 1\t15\t 1\t1.5\t7\t4.5\n"
                               "2009\t 1\t15\t 2\t2.5\t8\t5.5\n"},
    };
    // Entry 0 repeats the count passed beside the list; the zone codes start at entry 1.
    const int list[] = {2, 3, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " precision " << c.precision);
        // Starts at -1 so that a 0 afterwards must come from the constructor.
        int status = -1;
        zonalstatistic s(status, os, &registry, 100, weights, 2, 3, &zones, 3, c.code, c.precision,
                         Path("zones.sta"), 2, list);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(s.WriteHeader("flow", "routing", &registry, 100), 0);
        Run(s, 0, c.steps);
        // Writes the buffered lines, which are far too few to fill the buffer. The cases share one
        // file name, so the exact comparison also proves that WriteHeader starts the file afresh.
        s.Destroy();
        EXPECT_EQ(dir.Read("zones.sta"), c.expected);
        EXPECT_TRUE(registry[0].IsFree());  // the series left the registry
    }
}

TEST_F(ZoneStatistics, EmptyAndWeightlessZonesGiveZero) {
    // A weighted mean of zone 1 would now divide by zero; the series has to give 0 instead.
    weights[1][1] = weights[1][2] = 0.0f;  // zone 1: cells counted, weight sum 0
    int status = -1;
    zonalstatistic s(status, os, &registry, 100, weights, 2, 3, &zones, 3, 2001, 3, Path("z.sta"), 0, nullptr);
    s.WriteHeader("flow", "routing", &registry, 100);
    s.StartStep();
    for (int c = 1; c <= 3; ++c) s.AddCell(1, c, zone_of[1][c], value_of[1][c]);
    s.AddCell(2, 1, 2, 2.0);  // zone 3 gets no cell
    s.EndStep(2009, 1, 15, 1);
    s.Destroy();
    // Zone 2 is still complete: (0.5 * 4 + 1.5 * 2) / 2 = 2.5. The total keeps the fixed area
    // shares, so the zones at 0 pull it down: 0.25 * 2.5 = 0.625.
    EXPECT_NE(dir.Read("z.sta").find("2009\t 1\t15\t 1\t0.000\t2.500\t0.000\t0.625\n"), std::string::npos)
        << dir.Read("z.sta");
}

TEST_F(ZoneStatistics, SwitchedOffSeriesTouchesNothing) {
    // A marker in the shared zone record: it would change if a step of the switched-off series
    // reset or added to it.
    records[1].n = 5.0;
    int status = -1;
    zonalstatistic s(status, os, &registry, 100, weights, 2, 3, &zones, 3, 1000, 3, Path("off.sta"), 0, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s.WriteHeader("flow", "routing", &registry, 100), -1);
    Run(s, 0, 3);
    s.Destroy();
    EXPECT_EQ(records[1].n, 5.0);
    EXPECT_FALSE(std::filesystem::exists(dir / "off.sta"));
    EXPECT_TRUE(registry[0].IsFree());
}

TEST_F(ZoneStatistics, OutputListCodeWithoutZoneFails) {
    const int list[] = {2, 3, 11};
    int status = -1;
    zonalstatistic s(status, os, &registry, 100, weights, 2, 3, &zones, 3, 5001, 3, Path("l.sta"), 2, list);
    EXPECT_EQ(status, 1);
    // The constructor reports failure through status and this flag, and the object still has to be
    // destructible at the end of the test.
    EXPECT_EQ(s.constructed, 0);
    EXPECT_NE(os.str().find(" there is a code in the output list which no zone exists for (11)\n"),
              std::string::npos);
    // Codes beyond the number of zones are not looked at.
    const int longer[] = {4, 3, 7, 12, 11};
    zonalstatistic t(status, os, &registry, 100, weights, 2, 3, &zones, 3, 5001, 3, Path("l.sta"), 4, longer);
    EXPECT_EQ(status, 0);
    // The list has four codes but there are three zones, so the search ends before 11 and the same
    // unknown code is no error here.
    EXPECT_EQ(t.listed_zones, 3);
}

TEST_F(ZoneStatistics, RegistrySharesTheLatestLineAndRefusesEntry101) {
    std::vector<std::unique_ptr<zonalstatistic>> series;
    int status = -1;
    for (int i = 0; i < 101; ++i) {
        const std::string n = std::to_string(i);
        series.push_back(std::make_unique<zonalstatistic>(status, os, &registry, 100, weights, 2, 3, &zones, 3,
                                                          2001, 3, (dir / ("s" + n)).string(), 0, nullptr));
        // The return value is the index of the claimed entry, or -1 once the 100 entries are in
        // use.
        EXPECT_EQ(series.back()->WriteHeader(std::string("flow ").append(n), "routing", &registry, 100),
                  i < 100 ? i : -1);
    }
    // The 101st series writes its file all the same.
    EXPECT_EQ(dir.Read("s100").substr(0, 11), "YY\tMM\tDD\tHH");

    const statistics_entry& e = registry[7];
    EXPECT_EQ(e.name, "flow 7_submodel:routing");
    EXPECT_EQ(e.column_count, 4);
    EXPECT_EQ(e.zone_codes[1], 3);
    EXPECT_EQ(e.zone_codes[3], 12);
    // The fourth column is the total, which has no zone code; its area share is the sum 1.0.
    EXPECT_EQ(e.zone_codes[4], 0);
    EXPECT_EQ(e.area_shares[3], 0.5);
    EXPECT_EQ(e.area_shares[4], 1.0);
    // One step at k = 5 gives 1.5 + 5 = 6.5 for zone 1 and 4.5 + 5 = 9.5 for the total. The entry
    // shows them at once, while the line is still in the buffer.
    Run(*series[7], 5, 1);
    EXPECT_DOUBLE_EQ(e.values[1], 6.5);
    EXPECT_DOUBLE_EQ(e.values[4], 9.5);
    EXPECT_TRUE(registry[100].IsFree());

    // Frees the entry in the middle, and FirstFree must return that gap. The loop at the end calls
    // Destroy on this series again, so a second call has to be harmless.
    series[7]->Destroy();
    EXPECT_TRUE(registry[7].IsFree());
    EXPECT_EQ(registry.FirstFree(100), 7);
    // A series dropped without Destroy (its owner failed) leaves no entry behind.
    series[8].reset();
    EXPECT_TRUE(registry[8].IsFree());
    for (auto& s : series)
        if (s) s->Destroy();
}

TEST_F(ZoneStatistics, FullBufferIsAppendedAndCtrlCRestored) {
    fq::SetCtrlCHandler([](int) {});
    // Reads the current SIGINT action without changing it.
    auto sigint = [] {
        struct sigaction sa {};
        sigaction(SIGINT, nullptr, &sa);
        return sa.sa_handler;
    };
    int status = -1;
    // Total only: 262143 / (2 * 4 + 32) = 6553 lines fit the buffer.
    zonalstatistic s(status, os, &registry, 100, weights, 2, 3, &zones, 3, 1001, 3, Path("t.sta"), 0, nullptr);
    // Armed beforehand, so that the default action found after WriteHeader is the header writer's
    // doing.
    ArmCtrlCHandler();
    s.WriteHeader("flow", "routing", &registry, 100);
    EXPECT_EQ(sigint(), SIG_DFL);  // header writers leave the default action
    // Exactly one buffer of lines: the last EndStep fills it and triggers the write without
    // Destroy. One more line would need 6554 * 40 = 262160 bytes.
    for (int k = 0; k < 6553; ++k) {
        s.StartStep();
        s.AddCell(1, 1, 1, 1.0);
        s.EndStep(2009, 1, 1, k);
    }
    // The message counts the reserved bytes, 6553 * 40 = 262120, and not the length of the text.
    EXPECT_EQ(os.str(), std::string("write ").append(Path("t.sta")).append("(262120 of 262143 buffer-bytes)\n"));
    EXPECT_NE(sigint(), SIG_DFL);  // flushes arm the handler again
    EXPECT_NE(sigint(), SIG_IGN);
    const std::string text = dir.Read("t.sta");
    EXPECT_EQ(text.substr(0, 72),
              "YY\tMM\tDD\tHH\ttot_average\nflow_submodel:routing\n--\t--\t--\t--\t1.0000\n2009\t 1");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 6553);
    s.Destroy();  // nothing left to write
    // The search starts at 1 to pass over the message of the first write.
    EXPECT_EQ(os.str().find("write ", 1), std::string::npos);
    // Signal handling belongs to the whole process, so it is put back for the tests that follow.
    ResetCtrlCHandler();
    fq::SetCtrlCHandler(nullptr);
}

}  // namespace
