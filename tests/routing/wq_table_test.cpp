#include "routing/wq_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "routing/manning_velocity.h"
#include "support/thrown_code.h"

namespace {

using fq::channel_geometry;
using fq::channel_values;
using fq::discharge_classes;
using fq::wq_table;

// A rectangle of 5 m, k = 35, slope 0.0004 and a bank-full depth of 1.5 m
// with wide, rough flood plains; 10 to 100 l/s/km2 over 100 km2 in ten
// intervals, hourly steps in two sub-intervals.
channel_values Rhine() {
    channel_values v;
    v.kh = 2.0f;
    v.kv = 10.0f;
    v.width_main = 5.0f;
    v.width_flood = 50.0f;
    v.depth_main = 1.5f;
    v.manning_main = 35.0f;
    v.manning_flood = 15.0f;
    v.slope = 0.0004f;
    v.length = 20000.0f;
    v.area = 100.0f;
    return v;
}

wq_table Build(const channel_values& v, discharge_classes c = {10.0f, 100.0f, 10}, int nsub = 2,
               float dt = 60.0f) {
    std::ostringstream os;
    return fq::BuildWQTable(fq::WithDefaults(v), c, nsub, dt, os, "channel 1 of subbasin 2");
}

TEST(ManningVelocity, RectangleMatchesTheManningStricklerFormula) {
    // A = 5 m2, P = 7 m, R = 0.714 m: v = 35 * 0.714^(2/3) * 0.02 = 0.559 m/s.
    const fq::manning_flow f = fq::ManningVelocity(2.7967f, 5.0f, 1.0f, 35.0f, 0.02f, 0.005f, 50);
    EXPECT_NEAR(f.depth, 1.00, 0.01);
    EXPECT_NEAR(f.velocity, 0.559, 0.005);
    EXPECT_NEAR(f.radius, 5.0 / 7.0, 0.01);
}

TEST(ManningVelocity, AStartOfZeroOrNoDischargeStaysAtRest) {
    EXPECT_EQ(fq::ManningVelocity(2.0f, 5.0f, 0.0f, 35.0f, 0.02f, 0.005f, 50).velocity, 0.0f);
    const fq::manning_flow f = fq::ManningVelocity(0.0f, 5.0f, 1.0f, 35.0f, 0.02f, 0.005f, 50);
    EXPECT_EQ(f.velocity, 0.0f);
    EXPECT_EQ(f.depth, 0.0f);
}

TEST(WQTable, DischargeUpToBankFullStaysInTheMainChannel) {
    const wq_table w = Build(Rhine());
    EXPECT_FLOAT_EQ(w.q[1], 10.0f);
    EXPECT_NEAR(w.q[11], 100.0f, 1e-3);
    EXPECT_NEAR(w.Q[1], 1.0f, 1e-5);
    int in_main = 0;
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(w.q_mm[i], w.q[i] * 0.0036, 1e-6);  // hourly steps
        if (w.dm[i] > 1.5f) continue;
        ++in_main;
        EXPECT_EQ(w.flood_share[i], 0.0f);
        EXPECT_EQ(w.df[i], 0.0f);
        EXPECT_EQ(w.vf[i], 0.0f);
        EXPECT_EQ(w.v[i], w.vm[i]);
        // Manning within the iteration's tolerance.
        const double r = w.dm[i] * 5.0 / (2.0 * w.dm[i] + 5.0);
        EXPECT_NEAR(w.vm[i], 35.0 * std::pow(r, 2.0 / 3.0) * 0.02, 0.006);
        EXPECT_NEAR(w.t[i], 20000.0 / w.v[i] / 3600.0, 1e-3);
    }
    EXPECT_GE(in_main, 3);
    EXPECT_LT(in_main, 11);  // the largest classes spill over
}

TEST(WQTable, CompoundChannelSharesDischargeWithTheFloodPlains) {
    const wq_table w = Build(Rhine());
    // Just above bank-full the exchange overshoots; the plains never carry
    // a negative discharge.
    for (int k = 1; k <= 11; ++k) EXPECT_GE(w.flood_share[k], 0.0f) << k;
    const int i = 11;  // 10 m3/s: well above bank-full in the main channel alone
    ASSERT_GT(w.flood_share[i], 0.0f);
    ASSERT_LT(w.flood_share[i], 1.0f);
    // Levels agree within 1 cm, and each part carries its share at its own
    // Manning velocity and depth.
    EXPECT_LE(std::fabs(w.dm[i] - w.df[i] - 1.5f), 0.01f);
    const double qm = (1.0 - w.flood_share[i]) * w.Q[i];
    const double qf = w.flood_share[i] * w.Q[i];
    EXPECT_NEAR(qm, w.vm[i] * w.dm[i] * 5.0, 0.01 * w.Q[i]);
    EXPECT_NEAR(qf, w.vf[i] * w.df[i] * 50.0, 0.01 * w.Q[i]);
    EXPECT_NEAR(w.v[i], (qm * w.vm[i] + qf * w.vf[i]) / w.Q[i], 1e-5);
    // The slow plains make the mean velocity drop below that of a class
    // still within the banks.
    EXPECT_LT(w.v[i], w.vm[i]);
}

TEST(WQTable, SubchannelsComeFromTheSlowestAndFastestOfAllClasses) {
    // The flood plains slow the largest classes down: travel times are not
    // monotone, and the extremes lie inside the table.
    channel_values v = Rhine();
    v.depth_main = 0.8f;
    v.manning_flood = 5.0f;
    const wq_table w = Build(v, {10.0f, 200.0f, 20});
    float tmin = w.t[1], tmax = w.t[1];
    for (int i = 1; i <= 21; ++i) {
        tmin = std::min(tmin, w.t[i]);
        tmax = std::max(tmax, w.t[i]);
    }
    ASSERT_NE(tmin, w.t[21]);  // not the last class
    const int expected = static_cast<int>(std::ceil((tmax - tmin) * 60.0 / 60.0));
    ASSERT_NE(expected, static_cast<int>(std::ceil(std::fabs(w.t[1] - w.t[21]))));
    EXPECT_EQ(w.n_subchannels, std::max(1, expected));
    int largest = 0;
    for (int i = 1; i <= 21; ++i) {
        EXPECT_EQ(w.delta[i], static_cast<int>(w.t[i] / w.n_subchannels * 2));
        largest = std::max(largest, w.delta[i]);
    }
    EXPECT_EQ(w.n_storage_elements, (2 + largest) * w.n_subchannels);
}

TEST(WQTable, FastChannelsNeedOneSubchannelAndNoLag) {
    channel_values v = Rhine();
    v.length = 500.0f;  // well under an hour for every class
    const wq_table w = Build(v, {10.0f, 100.0f, 10}, 1);
    EXPECT_EQ(w.n_subchannels, 1);
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(w.delta[i], 0);
    EXPECT_EQ(w.n_storage_elements, 1);
}

TEST(WQTable, VerySlowClassesAreCappedWithAWarningNamingTheChannel) {
    channel_values v = Rhine();
    v.length = 5e6f;
    std::ostringstream os;
    const wq_table w =
        fq::BuildWQTable(fq::WithDefaults(v), {0.001f, 100.0f, 10}, 1, 60.0f, os, "channel 1 of subbasin 2");
    EXPECT_EQ(w.n_subchannels, fq::kMaxSubchannels);
    EXPECT_EQ(os.str().rfind("WARNING: channel 1 of subbasin 2 would need ", 0), 0u);
    // The lag of each sub-channel carries the rest of the travel time.
    EXPECT_EQ(w.delta[1], static_cast<int>(w.t[1] / fq::kMaxSubchannels));
    EXPECT_EQ(w.Qaus.size(), static_cast<std::size_t>(fq::kMaxSubchannels + 2) * 3);

    // Lags beyond what the delay buffers can index are refused, naming the
    // channel, before anything is allocated for them.
    v.length = 1e16f;
    os.str("");
    EXPECT_THROWS_CODE(
        fq::BuildWQTable(fq::WithDefaults(v), {0.001f, 100.0f, 10}, 1, 60.0f, os, "channel 1 of subbasin 2"), 1);
    EXPECT_NE(os.str().find("channel 1 of subbasin 2: travel times up to "), std::string::npos) << os.str();
}

TEST(WQTable, EqualSmallestAndLargestDischargePutEverythingInClassOne) {
    const wq_table w = Build(Rhine(), {50.0f, 50.0f, 4});
    EXPECT_EQ(w.ln_step, 0.0f);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(w.q[i], 50.0f);
    for (float q : {0.0f, 0.18f, 5.0f, 1e6f}) EXPECT_EQ(fq::WQClassIndex(w, q, 60.0f), 1);
}

TEST(WQTable, ClassIndexFindsTheClassAndClamps) {
    const wq_table w = Build(Rhine());
    for (int i = 2; i <= 11; ++i) {
        SCOPED_TRACE(i);
        // Class c holds the discharges above q[c] up to q[c + 1].
        const float q = std::sqrt(w.q_mm[i - 1] * w.q_mm[i]);
        EXPECT_EQ(fq::WQClassIndex(w, q, 60.0f), i - 1);
    }
    EXPECT_EQ(fq::WQClassIndex(w, w.q_mm[11] * 1.01f, 60.0f), 11);
    for (float q : {-5.0f, 0.0f, 1e-12f, w.q_mm[1] * 0.5f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(fq::WQClassIndex(w, q, 60.0f), 1);
    EXPECT_EQ(fq::WQClassIndex(w, w.q_mm[11] * 3.0f, 60.0f), 11);
    // The step length enters through the conversion to l/s/km2.
    EXPECT_EQ(fq::WQClassIndex(w, std::sqrt(w.q_mm[4] * w.q_mm[5]) * 24.0f, 1440.0f), 4);
}

TEST(WQTable, NonPositiveValuesTakeTheirDefaults) {
    const channel_geometry g = fq::WithDefaults(channel_values{});
    EXPECT_EQ(g.kh, 0.01f);
    EXPECT_EQ(g.kv, 0.01f);
    EXPECT_EQ(g.width_main, 0.1f);
    EXPECT_EQ(g.width_flood, 0.1f);
    EXPECT_EQ(g.depth_main, 0.1f);
    EXPECT_EQ(g.manning_main, 1.0f);
    EXPECT_EQ(g.manning_flood, 1.0f);
    EXPECT_EQ(g.slope_root, 0.0316f);
    EXPECT_EQ(g.length, 1.0f);
    EXPECT_EQ(g.area, 1e-6f);
    channel_values v = Rhine();
    v.slope = -1.0f;
    const wq_table w = Build(v);
    const std::string text = fq::FormatWQTable(fq::WithDefaults(v), 0.5f, 1.0f, w, 2, 60.0f);
    EXPECT_NE(text.find("slope angle            [1/1]      :  0.0010\n"), std::string::npos);
    EXPECT_NE(text.find("storage constant flood plain [h]  :    0.00\n"), std::string::npos);  // factor 1
}

// The file gives the storage constants in hours at every step length.
TEST(WQTable, StorageConstantsAreHoursAtEveryStep) {
    const channel_values v = Rhine();
    const channel_geometry g = fq::WithDefaults(v);
    const wq_table w = Build(v);
    for (float dt : {30.0f, 1440.0f}) {
        const std::string text =
            fq::FormatWQTable(g, fq::StorageFactor(g.kh, dt), fq::StorageFactor(g.kv, dt), w, 2, dt);
        EXPECT_NE(text.find("storage constant mean channel [h] :    2.00\n"), std::string::npos) << dt;
        EXPECT_NE(text.find("storage constant flood plain [h]  :   10.00\n"), std::string::npos) << dt;
    }
}

TEST(WQTable, TableTextMatchesTheStoredFile) {
    const channel_values v = Rhine();
    const channel_geometry g = fq::WithDefaults(v);
    const wq_table w = Build(v);
    const std::string text = "waterlevel-discharge-table for the channel of subbasin 1 to the outlet of subbasin 2\n" +
                             fq::FormatWQTable(g, fq::StorageFactor(g.kh, 60.0f), fq::StorageFactor(g.kv, 60.0f), w, 2, 60.0f);
    std::ifstream in(std::string(FQ_SOURCE_DIR) + "/tests/routing/data/wq_table.001", std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
    // Every header line is 79 characters wide.
    std::istringstream lines(text);
    std::string line;
    for (int k = 0; k < 23 && std::getline(lines, line); ++k) {
        if (k < 19) continue;
        EXPECT_EQ(line.size(), 79u) << line;
    }
}

}  // namespace
