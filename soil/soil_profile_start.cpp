#include "soil/soil_profile_start.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"

namespace fq {

namespace {
constexpr double kSaturated = 0.9995;

bool Saturated(const soil_class& s, int k, double theta) { return theta > kSaturated * s.theta_sat[k]; }

// The table inside layer k from its water content and the content θu of
// its unsaturated part, limited to the layer.
float TableElevation(const soil_class& s, const float* g, int k, double theta, double theta_u) {
    if (k == 1 && Saturated(s, 1, theta)) return g[0];
    const double ts = s.theta_sat[k];
    double w = ts - theta_u > 0.0001 ? g[k] + (theta - theta_u) * s.thickness[k] / (ts - theta_u) : g[k - 1];
    w = std::max(w, static_cast<double>(g[k]));
    if (k > 1) w = std::min(w, static_cast<double>(g[k - 1]));
    return static_cast<float>(w);
}
}  // namespace

int UnsaturatedLayerCount(const soil_profile_input& in, const float* g) {
    const int n = in.layers;
    int i = 0;
    if (in.distance_read) {
        const double d = -static_cast<double>(in.read_distance);
        while (i < n && d > static_cast<double>(g[0]) - g[i + 1]) ++i;
        return i;
    }
    i = static_cast<int>(std::floor(static_cast<double>(n - 1) / in.ini_gw_level)) + 1;
    return std::clamp(i, 0, n);
}

void FindGroundwaterLayer(const soil_profile_input& in, soil_profile_state& st) {
    const soil_class& s = *in.soil;
    const int n = in.layers;
    const float* g = st.geodetic;
    const float* th = st.theta;
    st.theta_in_gw_level = th[1];
    st.groundwater_level = 0.0f;
    if (!in.distance_read) st.groundwater_distance = g[n] - g[0];
    int state = 0;
    for (int k = n - 1; k >= 1; --k) {
        if (Saturated(s, k, th[k]) && state != 2) {
            if (!in.distance_read) st.groundwater_distance = g[k - 1] - g[0];
            st.groundwater_level = static_cast<float>(k);
            st.theta_in_gw_level = th[k - 1];
            state = 1;
        } else if (state == 1 || static_cast<float>(s.theta_sat[k]) != th[n]) {
            // The saturated block has ended, or layer n is no saturated layer
            // like this one: the search ends.
            state = 2;
        }
    }
    if (st.groundwater_level > 0.0f) return;
    // No saturated block above layer n: left at 0 every head would be equal
    // and the uptake would draw from level 0.
    int k = n;
    while (k > 1 && Saturated(s, k, th[k])) --k;
    // θu as after a falling table, at the start without a mean suction.
    const double height = k == 1 && n > 1 ? (s.thickness[1] + s.thickness[2]) / 2.0 : s.thickness[k];
    const double theta_u = std::min(s.ThetaFromSuction(k, height), static_cast<double>(th[k]));
    st.groundwater_level = static_cast<float>(k);
    st.theta_in_gw_level = static_cast<float>(theta_u);
    if (!in.distance_read) st.groundwater_distance = TableElevation(s, g, k, th[k], theta_u) - g[0];
}

void StartSoilProfile(const soil_profile_input& in, soil_profile_state& st) {
    const soil_class& s = *in.soil;
    const int n = in.layers;
    float* g = st.geodetic;
    g[0] = in.surface;
    for (int k = 1; k <= n; ++k) g[k] = g[k - 1] - static_cast<float>(s.thickness[k]);
    const int i = UnsaturatedLayerCount(in, g);

    // Equilibrium with the centre of the first saturated layer; below the
    // profile its bottom stands in.
    const auto centre = [&](int k) { return g[k] + static_cast<float>(s.thickness[k]) / 2.0f; };
    const float reference = i < n ? centre(i + 1) : g[n];
    st.theta[0] = static_cast<float>(s.theta_sat[1]);
    for (int k = 1; k <= n; ++k)
        st.theta[k] = static_cast<float>(k <= i ? s.ThetaFromSuction(k, centre(k) - reference) : s.theta_sat[k]);

    st.hydraulic[0] = g[0];
    for (int k = 1; k <= n; ++k)
        st.hydraulic[k] = static_cast<float>((g[k - 1] + g[k]) / 2.0f - s.SuctionFromTheta(k, st.theta[k]));

    if (in.distance_read) st.groundwater_distance = in.read_distance;
    FindGroundwaterLayer(in, st);
}

}  // namespace fq
