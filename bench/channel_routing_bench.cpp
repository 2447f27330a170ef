// The sub-channel cascade of one channel over many steps: 12 sub-channels
// of 3 sub-intervals with lags of 1 to 3, main channel and flood plains,
// fed a series that stays within the banks (the flood share never
// changes) or rises over them and falls back every few steps (it changes
// in most steps). items_per_second is channel-steps per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "routing/channel_routing.h"
#include "routing/wq_table.h"

namespace {

constexpr int kSubchannels = 12;
constexpr int kSubintervals = 3;

fq::wq_table Table() {
    fq::wq_table w;
    const std::vector<int> delta = {0, 3, 2, 1, 1};
    w.n_classes = 3;
    w.qmin = 100.0f;
    w.qmax = 1e4f;
    w.ln_step = static_cast<float>(std::log(3.0));
    w.delta = delta;
    w.flood_share = {0.0f, 0.0f, 0.0f, 0.2f, 0.45f};
    w.n_subchannels = kSubchannels;
    w.largest_delta = 3;
    w.n_storage_elements = (kSubintervals + w.largest_delta) * kSubchannels;
    w.qaus_stride = kSubintervals + 2;
    w.Qaus.assign(static_cast<std::size_t>(kSubchannels + 2) * w.qaus_stride, 0.0f);
    w.qvzuq.assign(kSubchannels + 1, 0.0f);
    w.last_position.assign(kSubchannels + 1, 0);
    return w;
}

void BM_RouteCascade(benchmark::State& state) {
    const bool over_bank = state.range(0) != 0;
    fq::wq_table w = Table();
    fq::delay_buffer buffer;
    fq::FillDelayBuffer(buffer, w, kSubintervals, {0.5f});
    fq::InitSubchannelStorages(w, kSubintervals, 0.5f, 60.0f);
    std::vector<float> flow(kSubintervals + 1, 0.0f);
    fq::cascade_step step;
    step.table = &w;
    step.am = fq::StorageFactor(3.0f, 60.0f);
    step.af = fq::StorageFactor(30.0f, 60.0f);
    step.nsub = kSubintervals;
    step.buffer = &buffer;
    step.flow = flow.data();
    // mm/h: in the banks, or over them and back.
    const float low[] = {0.5f, 0.6f, 0.7f, 0.6f}, high[] = {0.5f, 2.0f, 6.0f, 1.5f};
    long n = 0;
    for (auto _ : state) {
        const float x = (over_bank ? high : low)[n++ % 4];
        for (int s = 1; s <= kSubintervals; ++s) flow[static_cast<std::size_t>(s)] = x;
        fq::RouteCascade(step);
        benchmark::DoNotOptimize(flow.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouteCascade)->Arg(0)->Arg(1)->ArgName("over_bank");

}  // namespace

BENCHMARK_MAIN();
