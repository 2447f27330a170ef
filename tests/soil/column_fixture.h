#pragma once
// One soil column of n equal layers of the van Genuchten soil of
// soil_fixture.h below a surface at 500 m, with its work record.
#include <vector>

#include "soil/soil_column.h"
#include "soil_fixture.h"

namespace fqtest {

struct column_fixture {
    soil_class soil;
    fq::soil_type_constants s;
    std::vector<float> g;
    fq::soil_column c;

    column_fixture(int n, double dz, double maxratio = 1000.0)
        : soil(VanGenuchtenSoil(n, dz)), g(static_cast<std::size_t>(n) + 1), c(n, 1) {
        soil.maxratio = maxratio;
        s = fq::MakeSoilTypeConstants(soil, n);
        g[0] = 500.0f;
        for (int k = 1; k <= n; ++k) g[k] = g[k - 1] - static_cast<float>(dz);
        c.SetElevations(g.data());
        c.dt = 3600.0;
        c.F = 1000.0 * c.dt;
        c.groundwater_level = static_cast<float>(n);
        c.groundwater_distance = g[n] - g[0];
    }
    // After a change of g.
    void Elevations() { c.SetElevations(g.data()); }
    // θ of every layer, the iteration's contents with it.
    void Theta(const std::vector<double>& theta) {
        for (int k = 1; k <= c.n; ++k) c.theta[k] = theta[static_cast<std::size_t>(k - 1)];
        c.theta[0] = s.theta_sat[1];
        c.StartSubstep();
    }
    double Storage() const {  // mm
        double sum = 0.0;
        for (int k = 1; k <= c.n; ++k) sum += c.theta[k] * s.dz[k] * 1000.0;
        return sum;
    }
};

}  // namespace fqtest
