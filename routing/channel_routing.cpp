#include "routing/channel_routing.h"

#include "routing/subchannel_storage.h"

#include <algorithm>
#include <array>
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


// Water x2 with concentration c2 joins x1 with c1: the concentration of the
// sum by mass, c1 when the sum holds no water.
float MixedConcentration(double x1, double c1, double x2, double c2) {
    const double x = x1 + x2;
    return static_cast<float>(x > 0.0 ? (c1 * x1 + c2 * x2) / x : c1);
}

// Writes this step's input at positions R .. R + nsub - 1 of a block whose
// waiting values end at last, keeping the water of both. A shorter lag than
// last step lands on values still waiting at R .. last: they join the input
// there, those beyond its positions its last one. A longer lag leaves a gap
// last + 1 .. R - 1, filled with the smaller of the last waiting value and
// the first new one, the water taken from the input that follows, never
// below 0.
void WriteInput(const cascade_step& c, int d, int R, int last) {
    delay_buffer& b = *c.buffer;
    const int nsub = c.nsub;
    const int rows = c.tracer_count + 1;
    const int end = R + nsub - 1;
    std::vector<float>& water = b[0];
    const auto at = [](int p) { return static_cast<std::size_t>(p); };
    for (int i = 1; i <= nsub; ++i) {
        const int p = R + i - 1;
        const double x = At(c.flow, nsub, 0, i);
        const double waiting = p <= last ? water[at(p)] : 0.0;
        for (int l = 1; l < rows; ++l) {
            double conc = At(c.flow, nsub, l, i);
            if (c.tracers != nullptr && c.tracers[l].radioactive) conc *= LagDecay(c.tracers[l], d, nsub, c.dt);
            b[at(l)][at(p)] = p <= last ? MixedConcentration(x, conc, waiting, b[at(l)][at(p)]) : static_cast<float>(conc);
        }
        water[at(p)] = static_cast<float>(x + waiting);
    }
    for (int p = end + 1; p <= last; ++p) {
        for (int l = 1; l < rows; ++l)
            b[at(l)][at(end)] = MixedConcentration(water[at(end)], b[at(l)][at(end)], water[at(p)], b[at(l)][at(p)]);
        water[at(end)] += water[at(p)];
    }
    if (R <= last + 1) return;

    const int gap = R - 1 - last;
    const float first_new = At(c.flow, nsub, 0, 1);
    const float fill = last >= 1 ? std::min(water[at(last)], first_new) : first_new;
    double wanted = std::max(0.0, static_cast<double>(fill)) * gap, taken = 0.0;
    std::array<double, kMaxTracers + 1> mass{};
    for (int p = R; p <= end && wanted > 0.0; ++p) {
        const double share = std::min(wanted, std::max(0.0, static_cast<double>(water[at(p)])));
        if (!(share > 0.0)) continue;
        for (int l = 1; l < rows; ++l) mass[at(l)] += share * b[at(l)][at(p)];
        water[at(p)] = static_cast<float>(water[at(p)] - share);
        wanted -= share;
        taken += share;
    }
    for (int p = std::max(last + 1, 1); p < R; ++p) {
        water[at(p)] = static_cast<float>(taken / gap);
        for (int l = 1; l < rows; ++l)
            b[at(l)][at(p)] = taken > 0.0 ? static_cast<float>(mass[at(l)] / taken) : b[at(l)][at(R)];
    }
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

        WriteInput(c, d, R, last);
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
        const storage_outflow_terms terms = StorageOutflowTerms(c.am, c.af, q, f);
        for (int i = 1; i <= nsub; ++i) {
            const double out = SubchannelOutflow(terms, water[static_cast<std::size_t>(first + i - 1)], w.Qout(P, i));
            At(c.flow, nsub, 0, i) = static_cast<float>(out);
            w.Qout(P, i) = static_cast<float>(out);
        }
        w.qvzuq[static_cast<std::size_t>(P)] = static_cast<float>(f);
    }
}

}  // namespace fq
