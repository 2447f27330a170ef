#include "routing/channel_routing.h"

#include <algorithm>
#include <cmath>

namespace fq {

namespace {

float& At(float* flow, int nsub, int row, int s) {
    return flow[static_cast<std::size_t>(row) * static_cast<std::size_t>(nsub + 1) + static_cast<std::size_t>(s)];
}

// Remaining share of a radioactive tracer after a lag of d sub-intervals.
double LagDecay(const tracer_info& t, int d, int nsub, float dt) {
    if (!(t.half_time > 0.0)) return 0.0;
    return std::exp(-(d * static_cast<double>(dt) / nsub / 1440.0) / (t.half_time * 1.442695041111));
}

}  // namespace

int DelayStride(const wq_table& w, int nsub) { return nsub + w.largest_delta; }

void FillDelayBuffer(delay_buffer& b, const wq_table& w, int nsub, const std::vector<float>& values) {
    const auto n = static_cast<std::size_t>(nsub + w.n_storage_elements) + 1;
    b.assign(values.size(), std::vector<float>(n, 0.0f));
    for (std::size_t l = 0; l < values.size(); ++l) std::fill(b[l].begin() + 1, b[l].end(), values[l]);
}

void InitSubchannelStorages(wq_table& w, int nsub, float q, float dt) {
    const int d0 = w.delta[static_cast<std::size_t>(WQClassIndex(w, q, dt))];
    const int stride = DelayStride(w, nsub);
    for (int P = 1; P <= w.n_subchannels; ++P) {
        for (int i = 1; i <= nsub; ++i) w.Qout(P, i) = q;
        w.qvzuq[static_cast<std::size_t>(P)] = 0.0f;
        w.last_position[static_cast<std::size_t>(P)] = nsub + d0 + stride * (P - 1);
    }
}

void RouteCascade(const cascade_step& c) {
    wq_table& w = *c.table;
    delay_buffer& b = *c.buffer;
    const int nsub = c.nsub;
    const int stride = DelayStride(w, nsub);
    const int rows = c.tracer_count + 1;
    std::vector<float>& water = b[0];
    for (int P = w.n_subchannels; P >= 1; --P) {
        float top = At(c.flow, nsub, 0, 1);
        for (int i = 2; i <= nsub; ++i) top = std::max(top, At(c.flow, nsub, 0, i));
        const int d = w.delta[static_cast<std::size_t>(WQClassIndex(w, top, c.dt))];
        const int first = (P - 1) * stride + 1;
        const int R = (P - 1) * stride + nsub + d + 1;
        const int last = w.last_position[static_cast<std::size_t>(P)];

        // A longer lag than last step leaves a gap behind the waiting values.
        if (R > last + 1) {
            const bool from_buffer = last >= 1 && water[static_cast<std::size_t>(last)] < At(c.flow, nsub, 0, 1);
            for (int p = std::max(last + 1, first); p < R; ++p)
                for (int l = 0; l < rows; ++l)
                    b[static_cast<std::size_t>(l)][static_cast<std::size_t>(p)] =
                        from_buffer ? b[static_cast<std::size_t>(l)][static_cast<std::size_t>(last)]
                                    : At(c.flow, nsub, l, 1);
        }
        // A shorter lag overwrites values still waiting there.
        for (int l = 0; l < rows; ++l) {
            double factor = 1.0;
            if (l >= 1 && c.tracers != nullptr && c.tracers[l].radioactive)
                factor = LagDecay(c.tracers[l], d, nsub, c.dt);
            for (int i = 1; i <= nsub; ++i) {
                const float v = At(c.flow, nsub, l, i);
                b[static_cast<std::size_t>(l)][static_cast<std::size_t>(R + i - 1)] =
                    l == 0 ? v : static_cast<float>(v * factor);
            }
        }
        for (int l = 0; l < rows; ++l) {
            std::vector<float>& row = b[static_cast<std::size_t>(l)];
            for (int p = first; p <= P * stride; ++p)
                row[static_cast<std::size_t>(p)] = row[static_cast<std::size_t>(p + nsub)];
        }
        w.last_position[static_cast<std::size_t>(P)] = R - 1;

        float leaving = water[static_cast<std::size_t>(first)];
        for (int p = first + 1; p < first + nsub; ++p) leaving = std::max(leaving, water[static_cast<std::size_t>(p)]);
        const double f = w.flood_share[static_cast<std::size_t>(WQClassIndex(w, leaving, c.dt))];
        const double q = w.qvzuq[static_cast<std::size_t>(P)];
        const double am = c.am, af = c.af;
        for (int i = 1; i <= nsub; ++i) {
            const double x = water[static_cast<std::size_t>(first + i - 1)];
            const double A = w.Qout(P, i);
            const double out = x * (1.0 - f) * (1.0 - am) + am * A * (1.0 - q) + x * f * (1.0 - af) + af * A * q;
            At(c.flow, nsub, 0, i) = static_cast<float>(out);
            w.Qout(P, i) = static_cast<float>(out);
        }
        w.qvzuq[static_cast<std::size_t>(P)] = static_cast<float>(f);
    }
}

}  // namespace fq
