/*
 * Moves dissolved substances through one soil column in one sub-step, for tracers stored either as
 * amounts or as concentrations. LimitOutflows runs first and leaves in solute_work the range of
 * moving layers and their shortened outflows, which all tracers share; TransportTracer then takes
 * each tracer through them, reading a copy of the old levels and writing the new ones. Fluxes
 * through layer bottoms are positive upwards, so infiltration is a negative q[0]. solute_work must
 * be resized to the column's layers beforehand.
 */
#include "soil/solute_transport.h"

#include <algorithm>
#include <cmath>

namespace fq {

namespace {

// The share of a flux's mass its water may carry at most.
double Capped(const solute_tracer& t, double mass, double flux, double F) {
    if (!t.amount) return mass;
    // flux · F is the flow in mm: with 2 mm and max_conc 5 a mass of 14 is cut to 10, and one of
    // -14 to -10.
    const double cap = std::abs(flux) * t.max_conc * F;
    return std::clamp(mass, -cap, cap);
}

// Everything the layer loop of one tracer reads.
struct layer_pass {
    const soil_column& c;
    const double* dz;
    const solute_flows& f;
    const solute_tracer& t;
    const double* a;  // levels before the transport
    double q0;

    // The mass a flow Q [m/s] takes out of layer k with the layer's own water.
    double Own(int k, double Q) const {
        const double ts = c.theta_start[k];
        if (ts <= kEmptyLayerTheta) return 0.0;
        if (t.amount) return a[k] * c.dt * Q / (dz[k] * ts);
        return a[k] * Q * c.F;
    }
    // The mass of a flow beyond what layer k holds, with the water above.
    double Above(int k, double Q) const {
        if (k == 1) {
            if (!t.amount) return a[0] * Q * c.F;
            // Runoff and infiltration (q0 < 0) draw on the same surface water, so Q gets its share
            // of their sum.
            const double div = f.surface_runoff_rate - q0;
            return div > 0.0 ? a[0] * Q / div : 0.0;
        }
        if (c.theta_start[k - 1] <= kEmptyLayerTheta || c.theta[k - 1] <= 0.0) return 0.0;
        if (t.amount) return a[k - 1] * Q * c.dt / (c.theta[k - 1] * dz[k - 1]);
        return a[k - 1] * Q * c.F;
    }
    // A flow out of layer k split at its limit.
    double Flow(int k, double Q, double limited, double factor) const {
        // Only the limited part carries the layer's own substance; the rest counts as water
        // passing through from above. With Q = 4 and factor 0.5, 2 come from layer k and 2 from k
        // - 1.
        const double m = factor <= 0.99999 ? Own(k, limited) + Above(k, Q - limited) : Own(k, Q);
        return Capped(t, m, Q, c.F);
    }
    // What enters layer 1 from the surface (negative: rises out of it).
    double FromSurface() const {
        if (q0 < 0.0) {
            if (!t.amount) return a[0] * -q0 * c.F;
            const double div = f.surface_runoff_rate - q0;
            return div > 0.0 ? std::min(-q0 / div * a[0], -t.max_conc * q0 * c.F) : 0.0;
        }
        return -Capped(t, Own(1, q0), q0, c.F);
    }
    // What leaves layer k at its bottom (negative: rises into it).
    double Bottom(int k, const solute_work& w) const {
        if (k >= c.n) return 0.0;
        const double qk = c.q[k];
        if (qk <= 0.0) return Flow(k, -qk, w.limited_q_down[k], w.outflow_factor[k]);
        return -Capped(t, Own(k + 1, qk), qk, c.F);
    }
};

void MixSaturatedZone(const soil_column& c, const double* dz, const solute_flows& f, const solute_tracer& t,
                      double* level, double& c_gw) {
    const int G1 = std::max(1, f.new_gw_layer);
    const double aquifer = f.groundwater_model ? f.theta_aquifer * f.aquifer_below : 0.0;
    double S = 0.0, W = aquifer;
    for (int k = G1; k <= c.n; ++k) {
        const double water = c.theta[k] * dz[k];
        W += water;
        S += t.amount ? level[k] : level[k] * water;
    }
    // Water is summed in m but amounts count mm, hence the 1000. An aquifer of 1 m at c_gw 2 gives
    // 2000; with a layer of 1 m of water holding 4000 the mean is 3000, so the layer gets 3000 and
    // c_gw becomes 3.
    if (f.groundwater_model) S += t.amount ? c_gw * aquifer * 1000.0 : c_gw * aquifer;
    const double mean = W > 0.0 ? S / W : 0.0;  // amount per m of water, or concentration
    for (int k = G1; k <= c.n; ++k) level[k] = t.amount ? c.theta[k] * dz[k] * mean : mean;
    if (f.groundwater_model) c_gw = t.amount ? mean / 1000.0 : mean;
}

}  // namespace

double DecayPerSubstep(double factor_per_step, int substeps) {
    // A factor of 0.81 over 2 sub-steps gives 0.9 each. Zero and negative factors are returned
    // unchanged, since a fractional power of a negative number is NaN.
    if (substeps <= 1 || factor_per_step <= 0.0) return factor_per_step;
    return std::pow(factor_per_step, 1.0 / substeps);
}

void solute_work::Resize(int layers) {
    n = layers;
    const std::size_t size = static_cast<std::size_t>(layers) + 1;
    for (std::vector<double>* v : {&available_outflow, &outflow_factor, &limited_interflow, &limited_baseflow,
                                   &limited_exfiltration, &limited_q_down, &before})
        v->assign(size, 0.0);
}

void MacroporesIntoLayers(const solute_tracer& t, double* level, const double* amount_mm, const double* theta,
                          const double* dz, int n, double water_mm) {
    if (!(water_mm > 0.0)) return;
    // Each layer's water takes its share of what the surface water held at
    // the start, not of what the layers above left of it.
    const double surface = level[0];
    for (int k = 1; k <= n; ++k) {
        const double x = amount_mm[k];
        if (!(x > 0.0)) continue;
        if (t.amount) {
            // With 10 at the surface, 20 mm of water and x = 5 a layer gets 2.5. The last bound
            // keeps level 0 from falling below zero if the layers' shares add up to more than
            // water_mm.
            const double m = std::min({surface * std::min(x / water_mm, 1.0), x * t.max_conc, level[0]});
            level[k] += m;
            level[0] -= m;
        } else {
            const double water = theta[k] * 1000.0 * dz[k];  // with the macropores' x
            // water - x is what the layer held before: 90 mm at 1 and 10 mm at 5 give 1.4. Level 0
            // stays, since taking water away does not change its concentration.
            if (water > 0.0) level[k] = (level[k] * (water - x) + level[0] * x) / water;
        }
    }
}

void MixSurfaceInput(const solute_tracer& t, double& level0, double c_in, double water_mm, double pond_mm) {
    if (t.amount) {
        level0 += water_mm * c_in;
        return;
    }
    const double water = pond_mm + water_mm;
    level0 = pond_mm <= 0.0 ? c_in : (water > 0.0 ? (pond_mm * level0 + water_mm * c_in) / water : 0.0);
}

void LimitOutflows(const soil_column& c, const double* dz, const solute_flows& f, solute_work& w) {
    const int n = c.n;
    // Starts one layer below the groundwater layer; each loop then extends the range down to the
    // first layer without the flow it looks for. last < n is tested first because last + 1 is
    // read.
    int last = std::min(std::max(1, f.new_gw_layer) + 1, n);
    while (last < n && c.gw_inflow_per_layer[last + 1] > 0.0) ++last;
    while (last < n && (c.river_inflow_per_layer[last + 1] > 0.0 || c.exfiltration_per_layer[last + 1] > 0.0))
        ++last;
    w.last_active = last;
    for (int k = 1; k <= last; ++k) {
        const double ts = c.theta_start[k];
        const double available = ts > 0.0 ? ts * dz[k] / c.dt : 0.0;
        const double down = c.q[k] < 0.0 ? -c.q[k] : 0.0;
        const double O = c.interflow_per_layer[k] + c.baseflow_per_layer[k] + down + c.exfiltration_per_layer[k];
        // All four outflows shrink by one factor, so that together they just use up the layer:
        // available 2 and O 4 give 0.5. A dry layer keeps factor 1, and Own returns 0 for it.
        const double factor = (O > available && available > 0.0) ? available / O : 1.0;
        w.available_outflow[k] = available;
        w.outflow_factor[k] = factor;
        w.limited_interflow[k] = c.interflow_per_layer[k] * factor;
        w.limited_baseflow[k] = c.baseflow_per_layer[k] * factor;
        w.limited_exfiltration[k] = c.exfiltration_per_layer[k] * factor;
        w.limited_q_down[k] = down * factor;
    }
}

void TransportTracer(const soil_column& c, const double* dz, const solute_flows& f, const solute_tracer& t,
                     solute_work& w, double* level, double& c_gw, double river, solute_outflow& out) {
    const int n = c.n;
    // The loop overwrites level from the top down, while the fluxes still need the old values of
    // the neighbouring layers.
    std::copy(level, level + n + 1, w.before.begin());
    const layer_pass p{c, dz, f, t, w.before.data(), c.q[0]};
    out = solute_outflow{};
    double m_in = p.FromSurface();
    if (t.amount) level[0] -= m_in;
    for (int k = 1; k <= w.last_active; ++k) {
        const double m_out = p.Bottom(k, w);
        const double m_if = p.Flow(k, c.interflow_per_layer[k], w.limited_interflow[k], w.outflow_factor[k]);
        double m_bf = p.Flow(k, c.baseflow_per_layer[k], w.limited_baseflow[k], w.outflow_factor[k]);
        // Inflowing groundwater counts as negative baseflow, so it raises net below and lowers the
        // reported baseflow.
        if (f.groundwater_model) m_bf -= c_gw * c.gw_inflow_per_layer[k] * c.F;
        const double m_ex = p.Flow(k, c.exfiltration_per_layer[k], w.limited_exfiltration[k], w.outflow_factor[k]);
        const double m_ri = c.river_inflow_per_layer[k] > 0.0 ? c.river_inflow_per_layer[k] * river * c.F : 0.0;
        const double net = m_in - m_out - m_if - m_bf - m_ex + m_ri;
        if (t.amount) {
            level[k] = w.before[k] + net;
            out.interflow += m_if;
            out.baseflow += m_bf;
            out.exfiltration += m_ex;
        } else {
            const double water = dz[k] * 1000.0 * c.theta[k];
            // The old mass is taken with the water content at the start and spread over the
            // present water, so a loss of pure water raises the concentration.
            level[k] = water > 0.0 ? (w.before[k] * c.theta_start[k] * 1000.0 * dz[k] + net) / water : 0.0;
            out.interflow += m_if / c.F;
            out.baseflow += m_bf / c.F;
            out.exfiltration += m_ex / c.F;
        }
        m_in = m_out;
    }
    // What leaves the last layer moved enters the one below it.
    if (w.last_active < n && m_in != 0.0) {
        const int k = w.last_active + 1;
        if (t.amount) {
            level[k] += m_in;
        } else {
            const double water = dz[k] * 1000.0 * c.theta[k];
            if (water > 0.0) level[k] += m_in / water;
        }
    }
    if (!t.amount) {
        // The sums hold concentration times rate; dividing by the whole rate gives the
        // flow-weighted mean: 2 parts at 3 and 1 part at 6 give 4.
        out.interflow = f.interflow_rate > 0.0 ? out.interflow / f.interflow_rate : 0.0;
        out.baseflow = f.baseflow_rate > 0.0 ? out.baseflow / f.baseflow_rate : 0.0;
        out.exfiltration =
            f.groundwater_model && c.exfiltration_rate > 0.0 ? out.exfiltration / c.exfiltration_rate : 0.0;
    }
    MixSaturatedZone(c, dz, f, t, level, c_gw);
    if (t.radioactive)
        for (int k = 0; k <= n; ++k) level[k] *= t.decay_per_substep;
}

double SurfaceRunoffTracer(const solute_tracer& t, double& level0, double surface_runoff_rate, double F) {
    if (!t.amount) return level0;
    if (surface_runoff_rate <= 0.0) return 0.0;
    // With level0 8, 2 mm of runoff and max_conc 3, 6 leave and 2 stay at the surface.
    const double m = std::min(level0, surface_runoff_rate * t.max_conc * F);
    level0 -= m;
    return m;
}

void GroundwaterIntoLayers(const soil_column& c, const double* dz, const solute_tracer& t, double* level,
                           double c_gw) {
    // What these layers held is overwritten, not mixed; amounts are worked out from the present
    // theta.
    for (int k = IntegerLayer(c.groundwater_level) + 1; k <= c.n; ++k)
        level[k] = t.amount ? c_gw * c.theta[k] * 1000.0 * dz[k] : c_gw;
}

}  // namespace fq
