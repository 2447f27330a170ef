#include "routing/channel_routing.h"

#include "routing/subchannel_storage.h"

#include "framework/tracer_decay.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fq {

namespace {

// Units: water in the buffer and in flow is mm per model step (the rate of
// the step, as the discharge classes take it); a tracer row holds the
// tracer's concentration; positions and lags count sub-intervals.

float& At(float* flow, int nsub, int row, int subinterval) {
    return flow[static_cast<std::size_t>(row) * static_cast<std::size_t>(nsub + 1) +
                static_cast<std::size_t>(subinterval)];
}

// Remaining share of a radioactive tracer after a lag of lag sub-intervals
// of a step of dt minutes (1440 minutes a day).
double LagDecay(const tracer_info& t, int lag, int nsub, float dt) {
    if (!(t.half_time > 0.0)) return 0.0;
    return DecayFactor(lag * static_cast<double>(dt) / nsub / 1440.0, t.half_time);
}

// Water joining with concentration joining_conc joins water with conc: the
// concentration of the sum by mass, conc when the sum holds no water.
float MixedConcentration(double water, double conc, double joining, double joining_conc) {
    const double total = water + joining;
    return static_cast<float>(total > 0.0 ? (conc * water + joining_conc * joining) / total : conc);
}

// Writes this step's input at positions entry .. entry + nsub - 1 of a
// block whose waiting values end at last, keeping the water of both. A
// shorter lag than last step lands on values still waiting at
// entry .. last: they join the input there, those beyond its positions its
// last one. A longer lag leaves a gap last + 1 .. entry - 1, filled with
// the smaller of the last waiting value and the first new one, the water
// taken from the input that follows, never below 0.
void WriteInput(const cascade_step& step, int lag, int entry, int last) {
    delay_buffer& buffer = *step.buffer;
    const int nsub = step.nsub;
    const int rows = step.tracer_count + 1;
    const int end = entry + nsub - 1;
    std::vector<float>& water = buffer[0];
    const auto at = [](int pos) { return static_cast<std::size_t>(pos); };
    for (int i = 1; i <= nsub; ++i) {
        const int pos = entry + i - 1;
        const double input = At(step.flow, nsub, 0, i);
        const double waiting = pos <= last ? water[at(pos)] : 0.0;
        for (int l = 1; l < rows; ++l) {
            double conc = At(step.flow, nsub, l, i);
            if (step.tracers != nullptr && step.tracers[l].radioactive)
                conc *= LagDecay(step.tracers[l], lag, nsub, step.dt);
            float& stored = buffer[at(l)][at(pos)];
            stored = pos <= last ? MixedConcentration(input, conc, waiting, stored) : static_cast<float>(conc);
        }
        water[at(pos)] = static_cast<float>(input + waiting);
    }
    for (int pos = end + 1; pos <= last; ++pos) {
        for (int l = 1; l < rows; ++l)
            buffer[at(l)][at(end)] =
                MixedConcentration(water[at(end)], buffer[at(l)][at(end)], water[at(pos)], buffer[at(l)][at(pos)]);
        water[at(end)] += water[at(pos)];
    }
    if (entry <= last + 1) return;

    const int gap = entry - 1 - last;
    const float first_new = At(step.flow, nsub, 0, 1);
    const float fill = last >= 1 ? std::min(water[at(last)], first_new) : first_new;
    double wanted = std::max(0.0, static_cast<double>(fill)) * gap, taken = 0.0;
    std::array<double, kMaxTracers + 1> mass{};
    for (int pos = entry; pos <= end && wanted > 0.0; ++pos) {
        const double share = std::min(wanted, std::max(0.0, static_cast<double>(water[at(pos)])));
        if (!(share > 0.0)) continue;
        for (int l = 1; l < rows; ++l) mass[at(l)] += share * buffer[at(l)][at(pos)];
        water[at(pos)] = static_cast<float>(water[at(pos)] - share);
        wanted -= share;
        taken += share;
    }
    for (int pos = std::max(last + 1, 1); pos < entry; ++pos) {
        water[at(pos)] = static_cast<float>(taken / gap);
        for (int l = 1; l < rows; ++l)
            buffer[at(l)][at(pos)] = taken > 0.0 ? static_cast<float>(mass[at(l)] / taken) : buffer[at(l)][at(entry)];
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
    const int lag = w.delta[static_cast<std::size_t>(WQClassIndex(w, q, dt))];
    const int stride = DelayStride(w, nsub);
    for (int sub = 1; sub <= w.n_subchannels; ++sub) {
        for (int i = 1; i <= nsub; ++i) w.Qout(sub, i) = q;
        w.qvzuq[static_cast<std::size_t>(sub)] = 0.0f;
        w.last_position[static_cast<std::size_t>(sub)] = nsub + lag + stride * (sub - 1);
    }
}

void RouteCascade(const cascade_step& step) {
    wq_table& table = *step.table;
    delay_buffer& buffer = *step.buffer;
    const int nsub = step.nsub;
    const int stride = DelayStride(table, nsub);
    const int rows = step.tracer_count + 1;
    std::vector<float>& water = buffer[0];
    const auto at = [](int pos) { return static_cast<std::size_t>(pos); };
    // From the last sub-channel up: each takes the outflow of the one
    // above it, which flow holds until then.
    for (int sub = table.n_subchannels; sub >= 1; --sub) {
        // The lag [sub-intervals] of the class of the step's largest input.
        float peak = At(step.flow, nsub, 0, 1);
        for (int i = 2; i <= nsub; ++i) peak = std::max(peak, At(step.flow, nsub, 0, i));
        const int lag = table.delta[at(WQClassIndex(table, peak, step.dt))];
        // The sub-channel's block of the buffer, and where this step's
        // input enters it.
        const int first = (sub - 1) * stride + 1;
        const int entry = (sub - 1) * stride + nsub + lag + 1;
        const int last = table.last_position[at(sub)];

        WriteInput(step, lag, entry, last);
        for (int l = 0; l < rows; ++l) {
            std::vector<float>& row = buffer[at(l)];
            for (int pos = first; pos <= sub * stride; ++pos) row[at(pos)] = row[at(pos + nsub)];
        }
        table.last_position[at(sub)] = entry - 1;

        // The flood share [-] of the class of the largest water leaving the
        // lag, against the previous step's.
        float leaving = water[at(first)];
        for (int pos = first + 1; pos < first + nsub; ++pos) leaving = std::max(leaving, water[at(pos)]);
        const double flood_share = table.flood_share[at(WQClassIndex(table, leaving, step.dt))];
        const double previous_share = table.qvzuq[at(sub)];
        const storage_outflow_terms terms = StorageOutflowTerms(step.am, step.af, previous_share, flood_share);
        for (int i = 1; i <= nsub; ++i) {
            const double out = SubchannelOutflow(terms, water[at(first + i - 1)], table.Qout(sub, i));
            At(step.flow, nsub, 0, i) = static_cast<float>(out);
            table.Qout(sub, i) = static_cast<float>(out);
        }
        table.qvzuq[at(sub)] = static_cast<float>(flood_share);
    }
}

}  // namespace fq
