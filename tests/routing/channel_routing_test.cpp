#include "routing/channel_routing.h"
#include "routing/channel_content.h"
#include "routing/wq_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A table of one or two classes: flows up to 1 mm per hour are class 1,
// larger ones class 2.
fq::wq_table Table(std::vector<int> delta, int subchannels, int nsub, float flood = 0.0f) {
    fq::wq_table w;
    const int classes = static_cast<int>(delta.size());
    w.n_classes = classes - 1;
    w.qmin = 1.0f;
    w.qmax = 16666.668f / 60.0f;  // 1 mm/h in l/s/km2
    w.ln_step = classes > 1 ? std::log(w.qmax / w.qmin) : 0.0f;
    delta.insert(delta.begin(), 0);
    w.delta = delta;
    w.flood_share.assign(delta.size(), flood);
    w.n_subchannels = subchannels;
    w.largest_delta = *std::max_element(delta.begin(), delta.end());
    w.n_storage_elements = (nsub + w.largest_delta) * subchannels;
    w.qaus_stride = nsub + 2;
    w.Qaus.assign(static_cast<std::size_t>(subchannels + 2) * w.qaus_stride, 0.0f);
    w.qvzuq.assign(static_cast<std::size_t>(subchannels) + 1, 0.0f);
    w.last_position.assign(static_cast<std::size_t>(subchannels) + 1, 0);
    return w;
}

// A channel fed sub-interval by sub-interval; Push routes one step.
struct Channel {
    fq::wq_table table;
    fq::delay_buffer buffer;
    std::vector<float> flow;
    fq::cascade_step step;
    int nsub;

    Channel(fq::wq_table t, int n, float am, float af = 0.0f, int tracers = 0,
            const tracer_info* table_of_tracers = nullptr)
        : table(std::move(t)), nsub(n) {
        fq::FillDelayBuffer(buffer, table, nsub, std::vector<float>(static_cast<std::size_t>(tracers) + 1, 0.0f));
        fq::InitSubchannelStorages(table, nsub, 0.0f, 60.0f);
        flow.assign(static_cast<std::size_t>(tracers + 1) * (nsub + 1), 0.0f);
        step.table = &table;
        step.am = am;
        step.af = af;
        step.nsub = nsub;
        step.tracer_count = tracers;
        step.tracers = table_of_tracers;
        step.buffer = &buffer;
        step.flow = flow.data();
    }
    // Routes one step of the given inputs (one per sub-interval) and returns
    // the outflow per sub-interval.
    std::vector<float> Push(const std::vector<float>& in) {
        for (int s = 1; s <= nsub; ++s) flow[static_cast<std::size_t>(s)] = in[static_cast<std::size_t>(s - 1)];
        fq::RouteCascade(step);
        return {flow.begin() + 1, flow.begin() + 1 + nsub};
    }
    // The outflow of a series of single values with nsub 1.
    std::vector<double> Run(const std::vector<float>& series) {
        std::vector<double> out;
        for (float x : series) out.push_back(Push({x})[0]);
        return out;
    }
};

// What a channel holds changes by its input less its outflow in every
// step: lags of 2 sub-intervals in three sub-channels, main channel and
// flood plains; then classes whose lags rise and fall (by more than nsub
// positions, too) while the flood share stays.
TEST(ChannelRouting, ContentKeepsTheBalanceThroughClassChanges) {
    const std::vector<float> pulses = {0.0f, 3.0f, 5.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> changes = {0.5f, 0.5f, 0.5f, 8.0f, 8.0f, 0.3f, 0.9f, 6.0f, 0.2f, 0.0f, 4.0f, 0.0f, 0.0f};
    const struct {
        std::vector<int> delta;
        int nsub;
        const std::vector<float>* series;
    } cases[] = {{{2}, 1, &pulses}, {{2}, 3, &pulses}, {{4, 1}, 1, &changes}, {{1, 6}, 2, &changes},
                 {{7, 0}, 3, &changes}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "nsub " << k.nsub << " lags " << k.delta.front() << ", "
                                          << k.delta.back());
        const float am = static_cast<float>(std::exp(-1.0 / 2.0)), af = static_cast<float>(std::exp(-1.0 / 10.0));
        Channel c(Table(k.delta, 3, k.nsub, 0.3f), k.nsub, am, af);
        double before = fq::ChannelContent(c.table, c.buffer, k.nsub, am, af);
        EXPECT_EQ(before, 0.0);
        int step = 0;
        for (float x : *k.series) {
            ++step;
            std::vector<float> in(static_cast<std::size_t>(k.nsub), x);
            in.back() *= 0.5f;  // a shape within the step
            double volume = 0.0, out = 0.0;
            for (float v : in) volume += v / k.nsub;
            for (float q : c.Push(in)) out += q / k.nsub;
            const double after = fq::ChannelContent(c.table, c.buffer, k.nsub, am, af);
            EXPECT_NEAR(before + volume - out - after, 0.0, 1e-5) << "step " << step;
            before = after;
        }
    }
}

TEST(ChannelRouting, SteadyInputPassesUnchanged) {
    for (int nsub : {1, 3}) {
        Channel c(Table({2}, 3, nsub), nsub, static_cast<float>(std::exp(-1.0 / 2.0)), 0.5f);
        fq::FillDelayBuffer(c.buffer, c.table, nsub, {1.5f});
        fq::InitSubchannelStorages(c.table, nsub, 1.5f, 60.0f);
        for (int step = 0; step < 20; ++step)
            for (float q : c.Push(std::vector<float>(static_cast<std::size_t>(nsub), 1.5f)))
                ASSERT_NEAR(q, 1.5f, 1e-6f) << "nsub " << nsub << " step " << step;
    }
}

TEST(ChannelRouting, ImpulseThroughOneStorageDecaysGeometrically) {
    const double kh = 3.0, a = std::exp(-1.0 / kh);
    Channel c(Table({0}, 1, 1), 1, static_cast<float>(a));
    std::vector<float> in(30, 0.0f);
    in[0] = 1.0f;
    const std::vector<double> out = c.Run(in);
    for (int n = 0; n < 30; ++n) EXPECT_NEAR(out[static_cast<std::size_t>(n)], (1 - a) * std::pow(a, n), 1e-6) << n;
}

// A storage constant means hours at every step length: of one step's
// input a linear storage of k hours has released 1 - 1/e after k hours.
// Main channel (flood share 0) and flood plains (share 1) alike.
TEST(ChannelRouting, StorageConstantsMeanHoursAtEveryStep) {
    const struct {
        float dt;
        int nsub;
    } steps[] = {{30.0f, 1}, {30.0f, 2}, {60.0f, 1}, {1440.0f, 1}, {1440.0f, 3}};
    const float k = 24.0f;
    for (const auto& t : steps)
        for (float flood : {0.0f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "dt " << t.dt << " nsub " << t.nsub << " flood " << flood);
            const float a = fq::StorageFactor(k, t.dt);
            Channel c(Table({0}, 1, t.nsub, flood), t.nsub, flood == 0.0f ? a : 0.9f, flood == 0.0f ? 0.9f : a);
            c.table.qvzuq.assign(c.table.qvzuq.size(), flood);
            const int steps_in_k = static_cast<int>(k * 60.0f / t.dt);
            double released = 0.0;
            for (int n = 0; n < steps_in_k; ++n)
                for (float q : c.Push(std::vector<float>(static_cast<std::size_t>(t.nsub), n == 0 ? 1.0f : 0.0f)))
                    released += q / t.nsub;
            EXPECT_NEAR(released, 1.0 - std::exp(-1.0), 1e-5);
        }
}

TEST(ChannelRouting, ImpulseThroughTwoSubchannelsIsNegativeBinomial) {
    const double kh = 2.5, a = std::exp(-1.0 / kh);
    Channel c(Table({0}, 2, 1), 1, static_cast<float>(a));
    std::vector<float> in(40, 0.0f);
    in[0] = 1.0f;
    const std::vector<double> out = c.Run(in);
    for (int n = 0; n < 40; ++n)
        EXPECT_NEAR(out[static_cast<std::size_t>(n)], (n + 1) * (1 - a) * (1 - a) * std::pow(a, n), 1e-6) << n;
}

// Class 2 lags longer than class 1: with blocks strided by class 1's lag
// the two sub-channels would share positions.
TEST(ChannelRouting, PureLagOfTheSlowerClassKeepsEveryValue) {
    const int nsub = 3, d = 5, L = 2;
    Channel c(Table({0, d}, L, nsub), nsub, 0.0f);
    std::vector<float> in, out;
    for (int step = 0; step < 12; ++step) {
        std::vector<float> x(nsub, 0.0f);
        if (step < 4)
            for (int s = 0; s < nsub; ++s) x[static_cast<std::size_t>(s)] = 2.0f + step + 0.25f * s;
        // Every step stays in class 2; after the water, a trickle above 1 mm.
        if (step >= 4) x.assign(nsub, 1.5f);
        in.insert(in.end(), x.begin(), x.end());
        const std::vector<float> y = c.Push(x);
        out.insert(out.end(), y.begin(), y.end());
    }
    // Before the first water arrives the buffer gives its start value 0.
    for (std::size_t g = 0; g < out.size(); ++g)
        EXPECT_FLOAT_EQ(out[g], g < static_cast<std::size_t>(L * d) ? 0.0f : in[g - L * d]) << g;
}

TEST(ChannelRouting, StoragesConserveVolumeWhileTheClassStays) {
    const int nsub = 2;
    Channel c(Table({1, 3}, 2, nsub, 0.3f), nsub, static_cast<float>(std::exp(-1.0 / 2.0)),
              static_cast<float>(std::exp(-1.0 / 6.0)));
    // Start at the trickle so that the flood plains' share is steady.
    fq::FillDelayBuffer(c.buffer, c.table, nsub, {1.2f});
    fq::InitSubchannelStorages(c.table, nsub, 1.2f, 60.0f);
    c.table.qvzuq.assign(c.table.qvzuq.size(), 0.3f);
    double in = 0.0, out = 0.0;
    for (int step = 0; step < 400; ++step) {
        const float x = step < 5 ? 4.0f + step : 1.2f;
        for (float y : c.Push({x, x})) out += y - 1.2;
        in += 2 * (x - 1.2);
    }
    EXPECT_NEAR(out, in, 1e-3 * in);
}

// Class 1 (up to 1 mm) lags 3 (or 2) steps, class 2 one step, no storage.
TEST(ChannelRouting, ClassChangesKeepTheWaitingWater) {
    const struct {
        const char* what;
        int slow;
        std::vector<float> in, out;
    } cases[] = {
        // The rise lands on 0.3 and 0.4, still waiting: they join the 5.
        {"rise", 3, {0.1f, 0.2f, 0.3f, 0.4f, 5, 5, 5, 0, 0, 0, 0, 0}, {0, 0, 0, 0.1f, 0.2f, 5.7f, 5, 5, 0, 0, 0, 0}},
        // The fall leaves two positions empty; their fill, the smaller of
        // the last waiting value and the new one, is the 0.5 that follows,
        // shared by both.
        {"fall", 3, {5, 5, 5, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0}, {0, 5, 5, 5, 0.25f, 0.25f, 0, 0.5f, 0, 0, 0, 0}},
        // One empty position takes all of the 0.8 behind it.
        {"fall by one", 2, {5, 0.8f, 0, 0, 0, 0}, {0, 5, 0.8f, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        Channel c(Table({k.slow, 1}, 1, 1), 1, 0.0f);
        const std::vector<double> out = c.Run(k.in);
        for (std::size_t n = 0; n < out.size(); ++n) EXPECT_NEAR(out[n], k.out[n], 1e-6) << k.what << " " << n;
        EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0), std::accumulate(k.in.begin(), k.in.end(), 0.0),
                    1e-5)
            << k.what;
    }
}

// Concentrations of waiting water that joins the input mix by mass.
TEST(ChannelRouting, JoinedWaterMixesItsConcentrationByMass) {
    Channel c(Table({3, 1}, 1, 1), 1, 0.0f, 0.0f, 1);
    const float in[][2] = {{0.3f, 10.0f}, {0.4f, 20.0f}, {0.2f, 40.0f}, {5.0f, 1.0f}};
    for (const auto& x : in) {
        c.flow[1] = x[0];
        c.flow[3] = x[1];
        fq::RouteCascade(c.step);
    }
    // The 5 of step 4 lands on 0.4 (position 3) and gathers the 0.2 waiting
    // beyond its lag (4) on its way, each with its substance.
    EXPECT_NEAR(c.buffer[0][2], 5.6f, 1e-6);
    EXPECT_NEAR(c.buffer[1][2], (5.0 * 1.0 + 0.4 * 20.0 + 0.2 * 40.0) / 5.6, 1e-5);
}

// The flood share of a step is that of the class of the largest water
// leaving the lag, the last sub-interval's too: without lag, 0.5 mm/h in
// the first half of the step and 4 mm/h, over the banks, in the second.
TEST(ChannelRouting, WaterOverTheBanksInTheLastSubintervalSetsTheFloodShare) {
    for (int subchannels : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << subchannels << " sub-channels");
        std::vector<std::vector<float>> out;
        for (float share : {0.0f, 0.5f}) {
            fq::wq_table w = Table({0, 0}, subchannels, 2);
            w.flood_share[2] = share;
            Channel c(std::move(w), 2, 0.5f, 0.8f);
            out.push_back(c.Push({0.5f, 4.0f}));
            for (int P = 1; P <= subchannels; ++P)
                EXPECT_EQ(c.table.qvzuq[static_cast<std::size_t>(P)], share) << "sub-channel " << P;
        }
        EXPECT_NE(out[0], out[1]);
    }
}

TEST(ChannelRouting, RadioactiveTracerDecaysOnceOverItsLag) {
    tracer_info tracers[2];
    tracers[1].radioactive = 1;
    tracers[1].half_time = 0.5;  // days
    const int d = 3;
    Channel c(Table({d}, 1, 1), 1, 0.0f, 0.0f, 1, tracers);
    c.flow[0 * 2 + 1] = 0.5f;
    c.flow[1 * 2 + 1] = 10.0f;
    fq::RouteCascade(c.step);
    for (int step = 0; step < d; ++step) {
        c.flow[1] = 0.0f;
        c.flow[3] = 0.0f;
        fq::RouteCascade(c.step);
    }
    // The concentration leaving the lag in the step its water leaves.
    const double factor = std::exp(-(d * 60.0 / 1440.0) / (0.5 * 1.442695041111));
    EXPECT_NEAR(c.buffer[1][1], 10.0 * factor, 1e-5);
    EXPECT_FLOAT_EQ(c.buffer[0][1], 0.5f);
}

}  // namespace

namespace {

// Classes by rate: up to 0.36 mm/h, 1.08, 3.24 and above, with flood
// shares that rise over the banks of the third and fourth.
fq::wq_table FloodTable(std::vector<int> delta, int subchannels, int nsub) {
    fq::wq_table w = Table(std::move(delta), subchannels, nsub);
    w.qmin = 100.0f;
    w.ln_step = static_cast<float>(std::log(3.0));
    w.flood_share = {0.0f, 0.0f, 0.0f, 0.2f, 0.45f};
    return w;
}

// The water of a channel with main channel and flood plains changes by its
// input less its outflow in every step, while its flood share rises and
// falls: one sub-channel and several, hourly and daily, starting full.
TEST(ChannelRouting, FloodPlainsThatFillAndDrainKeepTheBalance) {
    // mm/h: over the banks from the start, higher, back, dry, and up again.
    const std::vector<float> rates = {2.0f, 5.0f, 8.0f, 8.0f, 2.5f, 0.9f, 0.3f, 0.1f, 0.0f, 4.0f,
                                      6.5f, 1.0f, 0.2f, 3.0f, 9.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const struct {
        float dt;
        int subchannels, nsub;
        std::vector<int> delta;
    } cases[] = {{60.0f, 1, 1, {0, 0, 0, 0}}, {60.0f, 3, 2, {3, 2, 1, 1}}, {1440.0f, 1, 1, {0, 0, 0, 0}},
                 {1440.0f, 2, 3, {2, 1, 0, 0}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "dt " << k.dt << " sub-channels " << k.subchannels << " nsub " << k.nsub);
        const float am = fq::StorageFactor(3.0f, k.dt), af = fq::StorageFactor(30.0f, k.dt);
        Channel c(FloodTable(k.delta, k.subchannels, k.nsub), k.nsub, am, af);
        c.step.dt = k.dt;
        const float full = rates.front() * k.dt / 60.0f;
        fq::FillDelayBuffer(c.buffer, c.table, k.nsub, {full});
        fq::InitSubchannelStorages(c.table, k.nsub, full, k.dt);
        const double start = fq::ChannelContent(c.table, c.buffer, k.nsub, am, af);
        double before = start, in = 0.0, out = 0.0;
        bool changed = false;
        for (std::size_t n = 0; n < rates.size(); ++n) {
            std::vector<float> x(static_cast<std::size_t>(k.nsub), rates[n] * k.dt / 60.0f);
            x.front() *= 0.8f;  // a shape within the step
            const std::vector<float> qv = c.table.qvzuq;
            double volume = 0.0, released = 0.0;
            for (float v : x) volume += v / k.nsub;
            for (float q : c.Push(x)) released += q / k.nsub;
            changed = changed || qv != c.table.qvzuq;
            const double after = fq::ChannelContent(c.table, c.buffer, k.nsub, am, af);
            EXPECT_NEAR(before + volume - released - after, 0.0, 1e-6 * (1.0 + before + volume)) << "step " << n;
            before = after;
            in += volume;
            out += released;
        }
        EXPECT_TRUE(changed) << "the flood share never changed";
        EXPECT_NEAR(start + in - out - before, 0.0, 1e-5 * (start + in));
    }
}

// One storage without lag, main channel factor 0.5 and flood plains 0.8:
// empty, then a flow over the banks (share 0.5 of class 2), then nothing.
TEST(ChannelRouting, ChangedFloodShareReleasesFromTheWaterHeld) {
    fq::wq_table w = Table({0, 0}, 1, 1);
    w.flood_share[2] = 0.5f;
    Channel c(std::move(w), 1, 0.5f, 0.8f);
    const std::vector<double> out = c.Run({0.5f, 4.0f, 0.0f, 0.0f});
    // Share 0: half of the 0.5 leaves, 0.25 stays.
    EXPECT_NEAR(out[0], 0.25, 1e-7);
    // Share 0.5: mixed factor 0.65 on the 0.25 held and the 4 coming.
    EXPECT_NEAR(out[1], 0.35 * 4.25, 1e-6);
    // Back to share 0: half of the 2.7625 held.
    EXPECT_NEAR(out[2], 0.5 * 2.7625, 1e-6);
    EXPECT_NEAR(out[3], 0.25 * 2.7625, 1e-6);
}

}  // namespace
