#include "soil/external_gw_table.h"

#include <algorithm>

namespace fq {

namespace {

// θ_k moved by amount [m] of water; the water it really moved, as stored.
double Move(const external_table_column& c, int k, double amount) {
    const float before = c.theta[k];
    c.theta[k] = static_cast<float>(before + amount / c.dz[k]);
    return (static_cast<double>(c.theta[k]) - before) * c.dz[k];
}

double Saturate(const external_table_column& c, int k) {
    return Move(c, k, std::max(c.theta_sat[k] - c.theta[k], 0.0) * c.dz[k]);
}

}  // namespace

external_table_result ApplyExternalTable(const external_table_column& c, float table, float distance, int G) {
    external_table_result out;
    const float* g = c.g;
    const int n = c.n;
    G = std::clamp(G, 1, n);
    const double w = static_cast<double>(g[0]) + distance;
    double X = table;
    if (X >= w) {
        // The soil holds no table above its surface.
        X = std::min(X, static_cast<double>(g[0]));
        if (G < 2 || X <= g[G - 1]) {
            out.water = Move(c, G, (X - w) * (c.theta_sat[G] - c.theta[G]));
            out.layer = G;
        } else {
            int l = G - 1;
            while (l > 1 && g[l - 1] < X) --l;
            // The layers the table passes fill up completely, the groundwater
            // layer's unsaturated part above the old table included.
            for (int m = G; m > l; --m) out.water += Saturate(c, m);
            const double fill = std::min((X - g[l]) * (c.theta_sat[l] - c.theta[l]),
                                         std::max(c.theta_sat[l] - c.theta[l], 0.0) * c.dz[l]);
            out.water += Move(c, l, fill);
            out.layer = l;
        }
    } else {
        int m = G;
        while (m <= n && g[m] > X) ++m;
        if (m > n) {
            X = g[n];
            m = n;
        }
        const auto drainable = [&](int k) { return c.theta_sat[k] - c.theta_fc[k]; };
        if (m == G) {
            out.water = Move(c, G, -(w - X) * drainable(G));
        } else {
            out.water = Move(c, G, -(w - g[G]) * drainable(G));
            for (int k = G + 1; k < m; ++k) out.water += Move(c, k, -c.dz[k] * drainable(k));
            out.water += Move(c, m, -(g[m - 1] - X) * drainable(m));
        }
        out.layer = m;
    }
    out.table = static_cast<float>(X);
    return out;
}

}  // namespace fq
