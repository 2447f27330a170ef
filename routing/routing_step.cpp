// The routing model's step: observed ring, runoff into the work arrays,
// every element in description order, irrigation figures downstream,
// goodness-of-fit sums and the routed-discharge and tracer statistics.
#include <algorithm>
#include <cmath>

#include "framework/goodness_of_fit.h"
#include "framework/tracer_record.h"
#include "routing/abfluss.h"
#include "routing/discharge_units.h"

namespace {

// One pair of the six sums (layout of goodness_of_fit.h).
void AddFitPair(double* sums, double s, double o) {
    sums[fq::kFitPairCount] += 1.0;
    sums[fq::kFitDiffSum] += s - o;
    sums[fq::kFitDiffSquareSum] += (s - o) * (s - o);
    sums[fq::kFitObservedCount] += 1.0;
    sums[fq::kFitObservedSum] += o;
    sums[fq::kFitObservedSquareSum] += o * o;
}

}  // namespace

// A zero in maxirrig[0] means that nothing has been withdrawn at that index in this step.
// WithdrawAtSources and WithdrawAtTg test for it, so this has to run before the elements route.
void abflussmodellklasse::PrepareIrrigationDemand() {
    const int n = number_of_zones;
    for (int i = 1; i <= n; ++i) {
        for (int l = 0; l <= tracer_count; ++l) maxirrig[l][i] = 0.0f;
        zone_record& r = withdrawal[i];
        // Turns the weighted sum into a mean; a zone without weight gets no demand instead of a
        // division by zero.
        r.sx = r.RelCellSum > 0.0 ? r.sx / r.RelCellSum : 0.0;
    }
    // The reservoir share is mm over the TG's reference area (its catchment
    // over its area factor), the demand mm over the subbasin's own area.
    for (int i = 1; i <= n; ++i) {
        const double own = withdrawal[i].rel;
        const double factor = area.area_factor[i];
        // With share 0.4, factor 2 and own 0.1 the ratio is 2, so 3 mm from reservoirs cover 6 mm
        // of demand. Without a positive area or factor the millimetres stay unscaled. A surplus
        // gives zero demand, not a negative one.
        const double ratio = own > 0.0 && factor > 0.0 ? area.area_share[i] / factor / own : 1.0;
        withdrawal[i].sx = std::max(0.0, withdrawal[i].sx - maxirrig_from_reservoirs[0][i] * ratio);
    }
}

// Has to run after the routing, since a non-zero maxirrig[0] makes the withdrawals skip that
// index. The demand is added along the whole target chain, rescaled by area: 2 mm over a rel of 10
// become 0.5 mm where rel is 40. A zero in target.order ends the list early.
void abflussmodellklasse::PropagateIrrigationDemand() {
    const int n = number_of_zones;
    for (int p = 1; p <= 2 * n && target.order[p] > 0; ++p) {
        const int t = target.order[p];
        if (target.element[t] < 1) continue;  // only a routed subbasin passes a demand on
        const double f = std::max(withdrawal[t].sx, 0.0);
        for (int idx = target.target[t]; idx > 0; idx = target.target[idx])
            maxirrig[0][idx] = static_cast<float>(maxirrig[0][idx] + f * withdrawal[t].rel / withdrawal[idx].rel);
    }
}

void abflussmodellklasse::AddFitSums() {
    ++observed_steps;
    const int n = number_of_zones;
    const int code = settings.output_code;
    const bool every = (code >= 2000 && code <= 2999) || (code >= 4000 && code <= 4999);
    const bool listed = code >= 5000 && code <= 6999 && output_list_count > 0;
    double* shown = routed_statistic ? routed_statistic->observed.values : nullptr;
    const std::vector<float>& now = observed.ring[fq::kObservedRingShown];
    for (int i = 1; i <= n; ++i) {
        const int c = observed_column[static_cast<std::size_t>(i)];
        // Filled ahead of the start check below, so observed values are shown even for steps that
        // the fit leaves out.
        if (shown != nullptr) {
            if (every)
                shown[i] = now[static_cast<std::size_t>(c)];
            else if (listed && zone_table[i].zonenwert == output_list[1])
                shown[1] = now[static_cast<std::size_t>(c)];
        }
        // observed_steps already includes this step: with rsquare_start 10 the first ten steps are
        // skipped and the eleventh is the first to count.
        if (c <= 0 || settings.rsquare_start >= observed_steps) continue;
        const double s = work_discharges[0][i];
        for (int j = 0; j < routstatistic::kShifts; ++j) {
            const double o = observed.ring[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
            // The negated test drops NaN as well as zero and negative observations. The
            // logarithmic sums also need a positive s, so they can hold fewer pairs than the plain
            // ones.
            if (!(o > 0.0)) continue;
            AddFitPair(rsquare_sums[static_cast<std::size_t>(j)] + fq::kFitSumCount * i, s, o);
            if (s > 0.0) AddFitPair(rsquare_log_sums[static_cast<std::size_t>(j)] + fq::kFitSumCount * i,
                                        std::log(s), std::log(o));
        }
    }
}

double abflussmodellklasse::RoutedValue(int i) const {
    const double q = work_discharges[0][i];
    if (output_unit != 1) return q;
    double m3s = fq::MmKm2PerStepToM3s(q * area.area_share[0] * area.area_share[i], time_step);
    const int e = target.element[i];
    // AddToTg scales inflows by rel_area_factor, so a routed subbasin's value has it divided out
    // again. The element numbers count from 1, the vector from 0.
    if (e >= 1) m3s /= elements[static_cast<std::size_t>(e - 1)]->rel_area_factor;
    return m3s;
}

void abflussmodellklasse::WriteStepStatistics(long hour, long day, long month, long year) {
    const int n = number_of_zones;
    if (routed_statistic) {
        routed_statistic->StartStep();
        for (int i = 1; i <= n; ++i) {
            zone_record& r = zone_table[i];
            r.n += 1.0;
            r.RelCellSum += 1.0;
            r.sx += RoutedValue(i);
        }
        routed_statistic->EndStep(year, month, day, hour);
    }
    for (int l = 1; l <= tracer_count && tracer_records != nullptr; ++l) {
        tracer_record& t = tracer_records[l];
        if (!t.statistics) continue;
        t.statistics->StartStep();
        for (int j = 1; j <= n; ++j) {
            zone_record& r = t.zones[static_cast<std::size_t>(j)];
            r.n += 1.0;
            r.RelCellSum += 1.0;
            r.sx += work_discharges[l][j];
        }
        t.statistics->EndStep(year, month, day, hour);
    }
}

void abflussmodellklasse::Step(long hour, long day, long month, long year) {
    teilmodellklasse::Step(hour, day, month, year);
    if (method == 0) return;
    const int n = number_of_zones;
    const bool irrigating = withdrawal != nullptr && n > 0;
    if (irrigating) PrepareIrrigationDemand();
    // The ring moves on before the routing because TakeChannelInput can use observed values as
    // channel inflow.
    if (observed.reader) {
        fq::AdvanceObservedRing(observed, *out);
        fq::CheckObservedDate(observed, settings.spec_discharge_file, year, month, day, hour, *out);
    }
    for (int l = 0; l <= tracer_count; ++l)
        for (int i = 1; i <= n; ++i) work_discharges[l][i] = input_discharges[l][i];
    for (auto& e : elements) e->ReadExternalInflows(work_discharges, year, month, day, hour);
    // The elements route from the subinterval array, so external inflows must be in the work
    // arrays before this call.
    CopyIntoSubintervals();
    if (!water_started) WriteWaterRow(0, 0, 0, 0);  // the start state
    // Each element leaves its outflow in the shared subinterval array, where elements further down
    // read it as a source. The vector must therefore run from upstream to downstream.
    for (auto& e : elements) {
        e->RouteTimeStep(year, month, day, hour);
        if (riverflow != nullptr) e->UpdateRiverflowTable();
    }
    if (irrigating) PropagateIrrigationDemand();
    if (observed.HasData()) AddFitSums();
    WriteStepStatistics(hour, day, month, year);
    WriteWaterRow(hour, day, month, year);
}
