/*
 * Spreads a vegetation layer's transpiration demand over its root layers and then takes it from
 * the soil water. RootWaterUptake fetches the root distribution, cuts each layer's share under dry
 * or wet stress, passes the shortfall downward and offers what is lost to the soil surface as
 * evaporation. WithdrawUptake needs the layer count and the uptake_per_layer left by that call,
 * and shifts those rates to the layers that give the water. Root distributions and dry limits are
 * remembered in the column for later calls with equal inputs.
 */
#include "soil/root_water_uptake.h"

#include <algorithm>

#include "control/soil_class.h"

namespace fq {

namespace {

// Linear from (x1, y1) to (x2, y2); y1 when x2 = x1.
double Interpolate(double x1, double y1, double x2, double y2, double x) {
    if (x2 == x1) return y1;
    return y1 * (x2 - x) / (x2 - x1) + (x - x1) / (x2 - x1) * y2;
}

// Each layer's density is its share of the root depth times a weight taken at the middle of its
// rooted part, scaled so that the sum is 1. With R 0.3, root_dist 0 and two layers of 0.2, the
// rooted parts are 0.2 and 0.1, their middles 0.1 and 0.25, the raw densities 0.444 and 0.056, and
// the scaled ones 0.889 and 0.111.
int RootLayers(soil_column& c, double R, double root_dist) {
    // The small margin makes a layer whose lower edge coincides with the root end count as fully
    // rooted despite rounding.
    const double tip = c.g[0] - R - 1e-5;
    double sum = 0.0;
    int k = 1;
    for (;; ++k) {
        const bool through = c.g[k] > tip;
        const double d = through ? static_cast<double>(c.g[k - 1]) - c.g[k] : c.g[k - 1] - tip - 1e-5;
        const double z = through ? (static_cast<double>(c.g[0]) - c.g[k]) - d / 2.0 : R - d / 2.0;
        c.root_fraction[k] = d / R;
        c.root_density[k] = (d / R) * (1.0 - z / R) * (1.0 + root_dist * z / R);
        sum += c.root_density[k];
        if (!through || k == c.n) break;
    }
    if (sum != 0.0)
        for (int j = 1; j <= k; ++j) c.root_density[j] /= sum;
    else
        for (int j = 1; j <= k; ++j) c.root_density[j] = 0.0;
    return k;
}

// RootLayers, or what it gave the cell's earlier sub-step for the same
// root depth and distribution.
int RememberedRootLayers(soil_column& c, double R, double root_dist) {
    for (soil_column::root_layers& m : c.roots) {
        if (!(m.valid && m.elevations == c.elevations_set && m.depth == R && m.distribution == root_dist)) continue;
        for (int k = 1; k <= m.layers; ++k) {
            c.root_fraction[k] = m.fraction[static_cast<std::size_t>(k)];
            c.root_density[k] = m.density[static_cast<std::size_t>(k)];
        }
        return m.layers;
    }
    const int layers = RootLayers(c, R, root_dist);
    // The slots are overwritten in turn. The density is copied here, before RootWaterUptake shifts
    // it between layers in place.
    soil_column::root_layers& m = c.roots[static_cast<std::size_t>(c.next_root_slot)];
    c.next_root_slot = (c.next_root_slot + 1) % static_cast<int>(c.roots.size());
    m.valid = true;
    m.elevations = c.elevations_set;
    m.depth = R;
    m.distribution = root_dist;
    m.layers = layers;
    for (int k = 1; k <= layers; ++k) {
        m.fraction[static_cast<std::size_t>(k)] = c.root_fraction[k];
        m.density[static_cast<std::size_t>(k)] = c.root_density[k];
    }
    return layers;
}

}  // namespace

int RootWaterUptake(soil_column& c, const soil_type_constants& s, const uptake_parameters& p, double& root_depth) {
    const soil_class& soil = *s.soil;
    // This also keeps R above zero, by which RootLayers divides, as long as the first layer has a
    // thickness.
    root_depth = std::max(root_depth, s.dz[1]);
    const int r = RememberedRootLayers(c, root_depth, p.root_dist);
    const int G = IntegerLayer(c.groundwater_level);

    soil_column::dry_limit& memo = c.dry;
    if (memo.soil != &soil || !(memo.suction == p.h_redu_dry)) {
        memo.soil = &soil;
        memo.suction = p.h_redu_dry;
        memo.layers = 0;
    }
    // Only layers not yet reached are computed, so a deeper root zone extends the list; another
    // soil or suction has emptied it above.
    for (; memo.layers < r; ++memo.layers)
        memo.theta[static_cast<std::size_t>(memo.layers) + 1] = soil.ThetaFromSuction(memo.layers + 1, p.h_redu_dry);

    double lost = 0.0;
    for (int k = 1; k <= r; ++k) {
        double dry = memo.theta[static_cast<std::size_t>(k)];
        // A dry limit at or below the residual content would spoil the division in the dry branch,
        // so it moves to a third of the way to saturation: 0.17 for a residual of 0.05 and a
        // saturation of 0.41.
        if (dry <= s.theta_res[k]) dry = (2.0 * s.theta_res[k] + s.theta_sat[k]) / 3.0;
        const double th = c.theta[k];
        const double wet = p.t_redu_wet * s.theta_sat[k];
        double f = 0.0;
        // With t_redu_wet 1 the two points coincide, and Interpolate returns 1, which means no wet
        // stress.
        if (th > wet) f = Interpolate(wet, 1.0, s.theta_sat[k], p.limit_redu_wet, std::min(th, s.theta_sat[k]));
        else if (th >= dry) f = 1.0;
        else if (th > s.theta_res[k]) f = (th - s.theta_res[k]) / (dry - s.theta_res[k]);
        if (f < 1.0) {
            const double u = (1.0 - f) * c.root_density[k];
            // The next layer accepts at most twice its own density: of 0.3 offered to a density of
            // 0.1, 0.2 is accepted and 0.1 is lost. Its own stress is applied afterwards to the
            // raised density, so a shortfall can travel on downward, but not beyond the
            // groundwater layer.
            if (k < r && k < G) {
                double& next = c.root_density[k + 1];
                if (u <= 2.0 * next) {
                    next += u;
                } else {
                    lost += u - 2.0 * next;
                    next *= 3.0;
                }
            } else {
                lost += u;
            }
            c.root_density[k] -= u;
        }
        // Layer k+1's stress changes only the layers below k.
        c.uptake_per_layer[k] = p.coverage * p.transpiration * c.root_density[k];
        c.uptake_sum_per_layer[k] += c.uptake_per_layer[k];
    }

    // Relative dryness of the top layer; at half saturation d is 0.5 and evaporation is reduced to
    // 0.75 of the demand.
    const double d = (s.theta_sat[1] - c.theta[1]) / s.theta_sat[1];
    // The demand stressed roots cannot take is offered to the soil surface.
    double E = (p.transpiration * lost * p.coverage + p.evaporation) * (1.0 - d * d);
    if (c.theta[1] <= (p.coverage * c.uptake_per_layer[1] + E) * c.dt / s.dz[1])
        E = (1.0 - p.coverage) * c.theta[1] * s.dz[1] / c.dt;
    // Lost transpiration can offset the reduction for dryness but cannot lift evaporation above
    // its own demand.
    E = std::min(E, p.evaporation);
    c.evaporation_per_layer[1] = E;
    c.uptake_sum_per_layer[0] += E;
    return r;
}

double WithdrawUptake(soil_column& c, const soil_type_constants& s, int r) {
    const soil_class& soil = *s.soil;
    const double dt = c.dt;
    const float G = c.groundwater_level;
    int l = IntegerLayer(G);
    double taken = 0.0;
    double* U = c.uptake_per_layer.data();
    for (int k = 1; k <= r; ++k) {
        if (static_cast<float>(k) <= G) {
            c.theta[k] -= dt * U[k] / s.dz[k];
            if (c.theta[k] < 0.0) {
                const double floor = k == 1 ? 0.0 : s.theta_res[k];
                // The added term is negative: it takes back from the rate the water the layer did
                // not have, so rate and content stay in balance.
                U[k] += (c.theta[k] - floor) * s.dz[k] / dt;
                c.theta[k] = floor;
            }
            taken += U[k];
            continue;
        }
        if (l > r) continue;  // the cursor has passed the roots
        const double depth = l == 1 && c.n > 1 ? (s.dz[1] + s.dz[2]) / 2.0 : s.dz[l];
        const double target = soil.ThetaFromSuction(l, depth + c.psi_mean);
        double d = dt * U[k] / s.dz[l];
        // The cursor l is kept between root layers, so the next k goes on at the layer where the
        // last one stopped. Each amount is moved from U[k] to U[l], which leaves the sum over the
        // layers unchanged.
        while (d > 0.0) {
            double& th = c.theta[l];
            if (th - d >= target) {
                const double a = d * s.dz[l] / dt;
                U[l] += a;
                U[k] -= a;
                th -= d;
                taken += a;
                break;
            }
            if (th <= target) {
                ++l;
                break;
            }
            const double a = (th - target) * s.dz[l] / dt;
            U[l] += a;
            U[k] -= a;
            d -= th - target;
            th = target;
            taken += a;
            ++l;
            if (l > r) break;
            // The remaining d is a content, so it is converted to the new thickness to keep the
            // same water depth: 0.02 in a layer of 0.1 becomes 0.01 in one of 0.2.
            if (s.dz[l] > 0.0 && s.dz[l] != s.dz[l - 1]) d *= s.dz[l - 1] / s.dz[l];
        }
    }
    return taken;
}

}  // namespace fq
