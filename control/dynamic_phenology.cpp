/*
 * Advances the phenology of a cell by one day: temperature feeds forcing and chilling sums, and
 * when forcing passes a threshold, the season start or a fix point is set to that day.
 * ApplyStateDefaults and InitialFixPoints prepare the state, which lives behind the pointers of
 * phenology_cell and carries over from day to day. ApplyPhenologyDay then chooses the rule by the
 * method of the land use. A negative pheno_start means the season has not begun, and a negative
 * fix point is still waiting for its forcing sum.
 */
#include "control/dynamic_phenology.h"

#include <cmath>

#include "control/landuse_class.h"
#include "framework/error_codes.h"

namespace fq {

// A logistic curve that approaches 28.4. At 18.4 degrees above Tb the exponent is 0 and the result
// is half of that, 14.2. At or below Tb the result is 0.
float ForcingUnit(double T, double Tb) {
    if (!(T > Tb)) return 0.0f;
    return static_cast<float>(28.4 / (1.0 + std::exp(-0.185 * (T - Tb - 18.4))));
}

// Rises linearly from 0 at hredu_dry to 1 at 150: with hredu_dry 100, a theta of 125 gives 0.5. It
// is not capped, so values above 150 give more than 1.
float MoistureTerm(float theta, float hredu_dry) {
    if (!(theta >= hredu_dry)) return 0.0f;
    return (theta - hredu_dry) / (150.0f - hredu_dry);
}

float WeightedForcing(float x, float e, float stress_factor) {
    return stress_factor > 0.0f ? x * (e * stress_factor + 1.0f) : x;
}

// A triangle that is 0 at both offsets and 1 at T_Bc. With offsets -4 and 10 and T_Bc 4, both T 0
// and T 7 give 0.5.
float ChillingUnit(float T, float offset_1, float T_Bc, float offset_2) {
    if (offset_1 < T && T <= T_Bc && T < offset_2) return (T - offset_1) / (T_Bc - offset_1);
    if (T_Bc < T && T < offset_2) return (T - offset_2) / (T_Bc - offset_2);
    return 0.0f;
}

// Finds the first fix point that is not before day d or is still waiting, else the last valid one.
// For days 100, 150, 200, day 120 gives 2 and day 250 gives 3. The search also ends at the first
// nodata entry.
int CurrentFixPoint(int d, const float* h, int last, float nodata) {
    const float day = static_cast<float>(d);
    if (last < 1 || day <= h[1] || h[1] <= 0.0f) return 1;
    int m = 1;
    while (m + 1 <= last && h[m + 1] > nodata + 1.0f) {
        ++m;
        if (h[m] >= day || h[m] <= 0.0f) break;
    }
    return m;
}

void ApplyStateDefaults(landuse_class& L, const phenology_cell& c) {
    if (*c.forcing_sum < 0.0f) *c.forcing_sum = 0.0f;
    if (*c.pheno_start < 0.0f) *c.pheno_start = static_cast<float>(L.GetStartOffset());
    // A chilling sum of zero or more counts as carried over, so the reset flag is cleared for the
    // whole land use and methods 2 and 4 use their own rules instead of rule_1.
    if (*c.chilling_sum < 0.0f)
        *c.chilling_sum = 0.0f;
    else
        L.SetResetFlag(0);
    if (*c.forcing_threshold < 0.0f) *c.forcing_threshold = L.GetFStar();
}

// Writes h[0] to h[last + 1], so the array needs last + 2 elements.
void InitialFixPoints(const landuse_class& L, int d0, float z, float* h, int last, float nodata) {
    const int n = L.GetSampleDayCount();
    const bool dp3 = L.GetMethod() == kDynamicPhenology3;
    h[0] = 0.0f;
    for (int k = 1; k <= last; ++k) {
        if (k > n) {
            h[k] = nodata;
            continue;
        }
        const int jd = L.GetJulDay(k);
        const float threshold = L.GetForcingThreshold(k);
        // The shift is counted from an altitude of 400 and cut to whole days: 0.25 per unit at z
        // 440 moves day 100 to 110.
        const int v = static_cast<int>(L.GetAltDep(k) * (z - 400.0f)) + jd;
        h[k] = (dp3 && threshold >= 0.0f && d0 < jd) ? -1.0f : static_cast<float>(v);
        if (dp3 && d0 >= jd && threshold > 0.0f) h[0] = threshold;
    }
    // The element after the last fix point ends every search.
    h[last + 1] = nodata;
}

namespace {

// The season starts on day d at the current fix point m; the next fix
// point follows at its distance from the start. The last fix point has no
// successor to move.
void place_start(const landuse_class& L, int d, const phenology_cell& c, float nodata) {
    if (c.fix_points == nullptr) return;
    float* h = c.fix_points;
    const int m = CurrentFixPoint(d, h, c.last, nodata);
    h[m] = static_cast<float>(d);
    // The successor's JulDay counts as days after the start here: a start on day 95 and a value of
    // 30 give day 125.
    if (m < L.GetSampleDayCount() && m + 1 <= c.last) h[m + 1] = static_cast<float>(L.GetJulDay(m + 1) + d);
}

void reset_fix_points(const landuse_class& L, const phenology_cell& c) {
    if (c.fix_points == nullptr) return;
    const int n = L.GetSampleDayCount();
    for (int k = 1; k <= n && k <= c.last; ++k) c.fix_points[k] = static_cast<float>(L.GetJulDay(k));
}

void rule_1(const landuse_class& L, int d, const phenology_cell& c, float nodata) {
    if (*c.pheno_start < 0.0f && d >= L.GetDP1_t1_dorm()) {
        *c.forcing_sum += WeightedForcing(ForcingUnit(c.T, L.GetDP1_T_Bf()), c.e, L.GetStressFactorDynPhen());
        if (*c.forcing_sum > L.GetFStar()) {
            *c.pheno_start = static_cast<float>(d);
            if (L.GetMethod() == kDynamicPhenology2 || L.GetMethod() == kDynamicPhenology4) place_start(L, d, c, nodata);
        }
    }
    // The reset comes after the forcing step, so a start found on this same day is dropped as
    // well.
    if (d == L.GetJDReset_TStart()) {
        *c.forcing_sum = 0.0f;
        *c.pheno_start = -1.0f;
        if (c.leaf_fall != nullptr) *c.leaf_fall = 0.0f;
        reset_fix_points(L, c);
    }
}

void rule_2(const landuse_class& L, int d, const phenology_cell& c) {
    const int t0 = L.GetDP2_t0_dorm(), t1 = L.GetDP2_t1_dorm();
    if (*c.pheno_start < 0.0f && d >= t1) {
        *c.forcing_sum += WeightedForcing(ForcingUnit(c.T, L.GetDP2_T_Bf()), c.e, L.GetStressFactorDynPhen());
        if (*c.forcing_sum > *c.forcing_threshold) *c.pheno_start = static_cast<float>(d);
    }
    // The chilling period runs across the turn of the year: with t0 305 and t1 32 it covers days
    // 305 to the year's end and 1 to 31.
    if (d >= t0 || d < t1)
        *c.chilling_sum += ChillingUnit(c.T, L.GetDP2_Offset_1(), L.GetDP2_T_Bc(), L.GetDP2_Offset_2());
    if (d == L.GetJDReset_TStart()) {
        *c.forcing_sum = 0.0f;
        *c.pheno_start = -1.0f;
    }
    if (d == t0 - 1) *c.chilling_sum = 0.0f;
    // Calculated on the last chilling day, after that day's unit was added, and so ready when
    // forcing starts on t1.
    if (d == t1 - 1) *c.forcing_threshold = L.GetDP2_Par_a() * std::exp(L.GetDP2_Par_b() * *c.chilling_sum);
}

void rule_3(const landuse_class& L, int d, const phenology_cell& c, float nodata) {
    const int n = L.GetSampleDayCount();
    const float T_Bf = L.GetDP1_T_Bf();
    *c.forcing_sum += WeightedForcing(c.T > T_Bf ? c.T - T_Bf : 0.0f, c.e, L.GetStressFactorDynPhen());
    float* h = c.fix_points;
    if (h == nullptr) {
        if (d == 1) *c.forcing_sum = 0.0f;
        return;
    }
    const int m = CurrentFixPoint(d, h, c.last, nodata);
    // JulDay is the latest date for a waiting fix point. With JulDay 120 and threshold 200, a sum
    // of 200 on day 110 sets 110; if the sum is still short on day 120, 120 is set. h[0] keeps the
    // threshold of the fix point reached.
    if (m <= n && L.GetJulDay(m) <= d && L.GetForcingThreshold(m) > 0.0f) {
        h[m] = static_cast<float>(L.GetJulDay(m));
        h[0] = L.GetForcingThreshold(m);
    }
    if (h[m] < 0.0f) {
        const float G = m <= n ? L.GetForcingThreshold(m) : -1.0f;
        if (*c.forcing_sum >= G) {
            h[m] = static_cast<float>(d);
            h[0] = G;
        }
    }
    // The new year is cleared last, so the warmth of day 1 is not counted either.
    if (d == 1) {
        *c.forcing_sum = 0.0f;
        h[0] = 0.0f;
        for (int k = 1; k <= n && k <= c.last; ++k)
            h[k] = (L.GetForcingThreshold(k) >= 0.0f && L.GetJulDay(k) > 1) ? -1.0f
                                                                             : static_cast<float>(L.GetJulDay(k));
    }
}

// Leaf fall comes after five cold days in a row, since one warmer day sets the count back to 0, or
// at the latest on JulDay(s).
void leaf_fall(const landuse_class& L, int d, const phenology_cell& c) {
    *c.cold_days = c.moving_average < L.GetDP4_T_xylstop() ? *c.cold_days + 1.0f : 0.0f;
    const int s = L.GetDP4_SPSLF();
    const int n = L.GetSampleDayCount();
    if (!(*c.cold_days >= 5.0f || d >= L.GetJulDay(s))) return;
    float* h = c.fix_points;
    const float day = static_cast<float>(d);
    if (h != nullptr && s >= 0 && s <= n && s <= c.last) {
        // The successor of the last fix point is no fix point of the cell.
        if (s < n) h[s + 1] = day + h[s + 1] - h[s];
        h[s] = day;
        // Earlier fix points that are later than today, still waiting or out of order are pulled
        // to the day before.
        for (int k = 1; k < s; ++k)
            if (h[k] > day || h[k] < 0.0f || h[k] < h[k - 1]) h[k] = day - 1.0f;
    }
    *c.leaf_fall = day;
}

void rule_4(const landuse_class& L, int d, const phenology_cell& c, float nodata) {
    const int t0 = L.GetDP4_t0_dorm(), t1 = L.GetDP4_t1_dorm();
    if (*c.pheno_start < 0.0f && d >= t1) {
        const float T1 = L.GetDP4_T1();
        *c.forcing_sum += WeightedForcing(c.T >= T1 ? c.T - T1 : 0.0f, c.e, L.GetStressFactorDynPhen());
        if (*c.forcing_sum > *c.forcing_threshold) {
            *c.pheno_start = static_cast<float>(d);
            place_start(L, d, c, nodata);
        }
    }
    if ((d >= t0 || *c.pheno_start < 0.0f) && c.T <= L.GetDP4_T0()) *c.chilling_sum += 1.0f;
    if (d == L.GetJDReset_TStart()) {
        *c.forcing_sum = 0.0f;
        *c.pheno_start = -1.0f;
        if (c.leaf_fall != nullptr) *c.leaf_fall = 0.0f;
        reset_fix_points(L, c);
    }
    if (d == t0 - 1) *c.chilling_sum = 0.0f;
    // Renewed daily until the season starts, so the forcing test above uses the previous day's
    // threshold. The case without chilling avoids the logarithm of 0.
    if (d >= t1 - 1 && *c.pheno_start < 0.0f)
        *c.forcing_threshold = *c.chilling_sum > 0.0f
                                   ? L.GetDP4_Par_a() + L.GetDP4_Par_b() * std::log(*c.chilling_sum)
                                   : L.GetDP4_Par_a();
    // Runs once per season: leaf_fall stores a positive day, which blocks further calls until the
    // reset sets it back to 0.
    if (c.leaf_fall != nullptr && c.cold_days != nullptr && d >= L.GetDP4_t_xs1() && *c.leaf_fall <= 0.0f &&
        *c.pheno_start > 0.0f)
        leaf_fall(L, d, c);
}

}  // namespace

void ApplyPhenologyDay(const landuse_class& L, int d, const phenology_cell& c, float nodata) {
    const bool first_season = L.GetResetFlag() != 0;
    switch (L.GetMethod()) {
        case kDynamicPhenology1: rule_1(L, d, c, nodata); break;
        case kDynamicPhenology2: first_season ? rule_1(L, d, c, nodata) : rule_2(L, d, c); break;
        case kDynamicPhenology3: rule_3(L, d, c, nodata); break;
        case kDynamicPhenology4: first_season ? rule_1(L, d, c, nodata) : rule_4(L, d, c, nodata); break;
        default: break;
    }
}

}  // namespace fq

namespace fq {

void CheckPhenologyParameters(std::ostream& out, const landuse_class* table) {
    if (table == nullptr) return;
    for (int k = 1; k <= table[0].GetCode(); ++k) {
        const landuse_class& L = table[k];
        // Only rule_4 leads to leaf_fall, so the value is not checked for other methods.
        if (L.GetMethod() == kDynamicPhenology4 && L.GetDP4_SPSLF() < 0) {
            out << "landuse table code " << L.GetCode() << ": DP4_SPSLF must not be negative (it is "
                << L.GetDP4_SPSLF() << ")\n";
            throw fq::kParameterTableError;
        }
    }
}

}  // namespace fq
