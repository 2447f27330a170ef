// The routing of one element through one step: the TG's own runoff plus
// every channel's source routed through its sub-channels, with the
// irrigation withdrawals at the sources and at the TG.
#include <algorithm>
#include <cmath>

#include "routing/routing_element.h"

namespace {

// Mean of a and b weighted by the sizes of c and d; 0 without weight.
double WeightedMean(double a, double b, double c, double d) {
    // Sizes are used because withdrawals can turn a flow negative; the mean then still lies
    // between a and b. With a = 2, b = 8, c = 3 and d = -1 it is (6 + 8) / 4 = 3.5.
    const double w = std::fabs(c) + std::fabs(d);
    return w == 0.0 ? 0.0 : (std::fabs(c) * a + std::fabs(d) * b) / w;
}

}  // namespace

void routingclass::LinkFlowArrays(const routing_flow_arrays& arrays) {
    flow = arrays;
    work_discharges = arrays.work;
    channel_to_tg.assign(static_cast<std::size_t>(ChannelCount()) + 1, 0.0);
    n_subintervals = arrays.sub.nsub;
    // One row per component, water first, with a slot 0 ahead of the subintervals in which
    // CollectTgOutflow keeps the step's sum and means. Two tracers and 24 subintervals need 3 * 25
    // = 75 values.
    const auto n = static_cast<std::size_t>(tracer_count + 1) * static_cast<std::size_t>(n_subintervals + 1);
    if (tg_outflow.size() != n) {
        tg_outflow.assign(n, 0.0f);
        channel_flow.assign(n, 0.0f);
    }
    // These inflows are converted to mm over the channel's own area and stored behind the
    // subbasins. This must precede the buffer filling below, which reads work_discharges.
    for (int i = 1; i <= n_zl; ++i)
        work_discharges[0][n_subbasins + zl_number[static_cast<std::size_t>(i)]] = static_cast<float>(
            M3sToMm(zl_values[static_cast<std::size_t>(i)], channels[static_cast<std::size_t>(n_ol + n_sumtrib + i)].geometry.area, dt));
    std::vector<float> values(static_cast<std::size_t>(tracer_count) + 1);
    for (int k = 1; k <= ChannelCount(); ++k) {
        routing_channel& c = channels[static_cast<std::size_t>(k)];
        c.source_indices.clear();
        if (IsZl(k)) {
            c.source_indices.push_back(SourceIndex(k));
        } else {
            for (int code : c.members) c.source_indices.push_back(zone_code_index[code]);
            // The main source goes last, after the members, because RouteTimeStep and RoutingWater
            // use buffers.back() as the channel's buffer.
            c.source_indices.push_back(zone_code_index[c.source]);
        }
        c.buffers.assign(c.source_indices.size(), fq::delay_buffer{});
        for (std::size_t j = 0; j < c.source_indices.size(); ++j) {
            const int i = c.source_indices[j];
            const bool observed = !IsZl(k) && observed_inflow_mode == fq::kObservedInflows && flow.observed != nullptr &&
                                  flow.observed->HasData() && (*flow.observed_column)[static_cast<std::size_t>(i)] != 0;
            for (int l = 0; l <= tracer_count; ++l)
                values[static_cast<std::size_t>(l)] =
                    observed ? flow.observed->ring[10][static_cast<std::size_t>((*flow.observed_column)[static_cast<std::size_t>(i)])]
                             : work_discharges[l][i];
            fq::FillDelayBuffer(c.buffers[j], c.table, n_subintervals, values);
        }
    }
}

// Needs LinkFlowArrays first, which sets n_subintervals and work_discharges; the storages start
// from the source's discharge at that moment.
void routingclass::InitSubchannelStorages() {
    for (int k = 1; k <= ChannelCount(); ++k) {
        routing_channel& c = channels[static_cast<std::size_t>(k)];
        fq::InitSubchannelStorages(c.table, n_subintervals, work_discharges[0][SourceIndex(k)], dt);
    }
}

int routingclass::SlowestWholeHours() const {
    int hours = 0;
    for (int k = 1; k <= ChannelCount(); ++k) {
        const fq::wq_table& w = channels[static_cast<std::size_t>(k)].table;
        // Fractions are cut off, so 5.9 counts as 5. Tables with fewer than two entries are passed
        // over, and 0 is returned if no channel has more.
        if (w.t.size() > 1) hours = std::max(hours, static_cast<int>(std::trunc(w.t[1])));
    }
    return hours;
}

void routingclass::WithdrawAtSources() {
    const subinterval_array& sub = flow.sub;
    for (int k = 1; k <= n_ol + n_sumtrib; ++k) {
        for (int i : channels[static_cast<std::size_t>(k)].source_indices) {
            if (maxirrig[0][i] != 0.0f) continue;  // an upstream TG took its share already
            // Recording the water available before the withdrawal also marks the source as served,
            // so another channel with the same source does not take the demand again.
            for (int l = 0; l <= tracer_count; ++l) maxirrig[l][i] = sub.at(l, 1, i);
            const auto demand = static_cast<float>(withdrawal[i].sx);
            // Subinterval values are rates in mm per step, not portions of it, so the full demand
            // comes off each one: 3 mm lowers all of them, and their mean, by 3.
            for (int s = 1; s <= n_subintervals; ++s) sub.at(0, s, i) -= demand;
        }
    }
}

void routingclass::SubtractRiverInfiltration(const routing_channel& c) {
    for (int i : c.source_indices) {
        riverflow_record& r = riverflow[i];
        // Converts the field in place from m3/s to mm over the source's area. It must hold m3/s on
        // entry; a second call on the same value would convert it twice.
        r.river_infiltration = M3sToMm(static_cast<float>(r.river_infiltration), static_cast<float>(r.area_km2), dt);
        const auto loss = static_cast<float>(r.river_infiltration);
        for (int s = 1; s <= n_subintervals; ++s) flow.sub.at(0, s, i) -= loss;
    }
}

// Puts the area-weighted mean of the sources at M, tracers weighted by water as well. Weights 1
// and 3, water 4 and 2 and concentrations 10 and 0 give water 10 / 4 = 2.5 and concentration 40 /
// 10 = 4. The returned weight sum lets AddToTg turn the mean back into a total.
double routingclass::MeanOfSumtrib(int M, const routing_channel& c) {
    const subinterval_array& sub = flow.sub;
    double weight_sum = 0.0;
    for (int i : c.source_indices) weight_sum += area->area_share[i] / area->area_factor[i];
    for (int s = 1; s <= n_subintervals; ++s) {
        double water = 0.0;
        for (int i : c.source_indices) water += sub.at(0, s, i) * (area->area_share[i] / area->area_factor[i]);
        for (int l = 1; l <= tracer_count; ++l) {
            double load = 0.0;
            for (int i : c.source_indices)
                load += sub.at(l, s, i) * sub.at(0, s, i) * (area->area_share[i] / area->area_factor[i]);
            // Without water the mean carries no substance.
            sub.at(l, s, M) = water != 0.0 ? static_cast<float>(load / water) : 0.0f;
        }
        // Stored after the tracers, whose loads would otherwise use the mixed water if M is itself
        // one of the sources.
        sub.at(0, s, M) = weight_sum > 0.0 ? static_cast<float>(water / weight_sum) : 0.0f;
    }
    return weight_sum;
}

void routingclass::TakeChannelInput(int M) {
    const subinterval_array& sub = flow.sub;
    for (int l = 0; l <= tracer_count; ++l)
        for (int s = 1; s <= n_subintervals; ++s) Flow(l, s) = sub.at(l, s, M);
    if (observed_inflow_mode != fq::kObservedInflows || M > n_subbasins || flow.observed == nullptr || !flow.observed->HasData())
        return;
    const int column = (*flow.observed_column)[static_cast<std::size_t>(M)];
    if (column == 0) return;
    // The observed water keeps the simulated concentrations of the source.
    const float q = flow.observed->ring[10][static_cast<std::size_t>(column)];
    // A negative or NaN observation leaves the simulated flow in place, while zero is accepted as
    // a real value. The one observed value applies to all subintervals.
    if (q >= 0.0f)
        for (int s = 1; s <= n_subintervals; ++s) Flow(0, s) = q;
}

void routingclass::AddToTg(int k, int M, double weight_sum) {
    const routing_channel& c = channels[static_cast<std::size_t>(k)];
    const int tg = zone_code_index[tg_code];
    // The same factor as for w below, kept so that RoutingWater can express channel contents in
    // the TG's mm. The two must be changed together.
    channel_to_tg[static_cast<std::size_t>(k)] =
        IsZl(k) ? c.geometry.area / tg_area * rel_area_factor
        : IsSumtrib(k) ? rel_area_factor / area->area_share[tg] * weight_sum
                       : channel_share[static_cast<std::size_t>(k)] / area->area_factor[M];
    for (int s = 1; s <= n_subintervals; ++s) {
        const double x = Flow(0, s);
        double w;
        if (IsZl(k))
            w = x * c.geometry.area / tg_area * rel_area_factor;
        else if (IsSumtrib(k))
            w = x * rel_area_factor / area->area_share[tg] * weight_sum;
        else
            w = channel_share[static_cast<std::size_t>(k)] / area->area_factor[M] * x;
        // The concentrations are mixed before the water is added, since the weight of the old
        // mixture is Tg(0, s) without w.
        for (int l = 1; l <= tracer_count; ++l)
            Tg(l, s) = static_cast<float>(WeightedMean(Tg(l, s), Flow(l, s), Tg(0, s), w));
        Tg(0, s) = static_cast<float>(Tg(0, s) + w);
    }
}

// Publishes the outflow for downstream elements and the step's results. Water 1 and 3 with
// concentrations 10 and 2 give a sum of 4 in slot 0, a concentration of 0.25 * 10 + 0.75 * 2 = 4,
// and a work discharge of 2, the mean rate. Without positive water the concentrations are zero.
void routingclass::CollectTgOutflow(int tg) {
    const subinterval_array& sub = flow.sub;
    double total = 0.0;
    for (int s = 1; s <= n_subintervals; ++s) {
        for (int l = 0; l <= tracer_count; ++l) sub.at(l, s, tg) = Tg(l, s);
        total += Tg(0, s);
    }
    Tg(0, 0) = static_cast<float>(total);
    for (int l = 1; l <= tracer_count; ++l) {
        double mean = 0.0;
        if (total > 0.0)
            for (int s = 1; s <= n_subintervals; ++s) mean += Tg(0, s) / total * Tg(l, s);
        Tg(l, 0) = static_cast<float>(mean);
        work_discharges[l][tg] = Tg(l, 0);
    }
    work_discharges[0][tg] = static_cast<float>(total / n_subintervals);
}

void routingclass::WithdrawAtTg(int tg) {
    if (maxirrig[0][tg] != 0.0f) return;
    const double own = withdrawal[tg].rel;
    // Expresses the outflow in mm over the subbasin's own area, the unit of the demand; W below
    // converts the other way. With share 0.5, own 0.1 and factor 2, an outflow of 8 gives 20 mm
    // available, and a demand of 5 mm gives W = 2, a quarter in both units.
    maxirrig[0][tg] = static_cast<float>(work_discharges[0][tg] * (area->area_share[tg] / own) / rel_area_factor);
    for (int l = 1; l <= tracer_count; ++l) maxirrig[l][tg] = work_discharges[l][tg];
    const double W = own / area->area_share[tg] * withdrawal[tg].sx * rel_area_factor;
    for (int s = 1; s <= n_subintervals; ++s)
        flow.sub.at(0, s, tg) = static_cast<float>(std::max(0.0, flow.sub.at(0, s, tg) - W));
    work_discharges[0][tg] = static_cast<float>(std::max(0.0, work_discharges[0][tg] - W));
}

void routingclass::RouteTimeStep(long year, long month, long day, long hour) {
    // A month below 1 marks a warm-up call, which routes water but skips irrigation, river
    // infiltration and the class ranges.
    const bool warmup = month < 1;
    const bool irrigating = withdrawal != nullptr && maxirrig != nullptr && !warmup;
    const subinterval_array& sub = flow.sub;
    const int tg = zone_code_index[tg_code];
    if (irrigating) WithdrawAtSources();
    for (int s = 1; s <= n_subintervals; ++s) {
        // This share of the own runoff reaches the outlet without passing a channel. Tracer values
        // are concentrations and so are not scaled.
        Tg(0, s) = channel_share[0] * sub.at(0, s, tg);
        for (int l = 1; l <= tracer_count; ++l) Tg(l, s) = sub.at(l, s, tg);
    }
    for (int k = 1; k <= ChannelCount(); ++k) {
        routing_channel& c = channels[static_cast<std::size_t>(k)];
        const int M = SourceIndex(k);
        // Infiltration comes off the single sources first, so that the mean formed next already
        // contains the loss.
        if (!IsZl(k) && riverflow != nullptr && !warmup) SubtractRiverInfiltration(c);
        const double weight_sum = IsSumtrib(k) ? MeanOfSumtrib(M, c) : 0.0;
        if (IsZl(k) && zl_mode[static_cast<std::size_t>(k - n_ol - n_sumtrib)] == fq::kInflowIntern)
            TakeInternalInflow(k, M);
        TakeChannelInput(M);
        if (!warmup) {
            // The peak has to be taken here, because RouteCascade works on channel_flow, the array
            // that AddToTg then reads as the routed flow.
            float top = Flow(0, 1);
            for (int s = 2; s <= n_subintervals; ++s) top = std::max(top, Flow(0, s));
            c.class_range.Add(c.table, top, dt);
        }
        fq::cascade_step step;
        step.table = &c.table;
        step.am = c.am;
        step.af = c.af;
        step.nsub = n_subintervals;
        step.dt = dt;
        step.tracer_count = tracer_count;
        step.tracers = tracers;
        step.buffer = &c.buffers.back();
        step.flow = channel_flow.data();
        fq::RouteCascade(step);
        AddToTg(k, M, weight_sum);
    }
    CollectTgOutflow(tg);
    // Follows CollectTgOutflow, which would otherwise overwrite the reduced values; abstractions
    // and reservoirs come after the irrigation.
    if (irrigating) WithdrawAtTg(tg);
    RouteAbstractions(year, month, day, hour, tg);
    if (n_sp > 0) RouteThroughReservoirs(year, month, day, hour, tg);
}
