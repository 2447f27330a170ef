/*
 * Turns the outlet entries of both travel-time zones into a subbasin's runoff: each arriving flow
 * is written first, then passed through its linear storage, and the mean baseflow is added.
 */
#include "soil/runoff_concentration.h"

namespace fq {

void ConcentrateSubbasinRunoff(const travel_time_zones& direct, const travel_time_zones& interflow, int i,
                               const concentration_input& in, subbasin_runoff& a) {
    const int tracers = direct.Tracers();
    OutletRunoff(direct, i, a.QD);
    const float hd = in.surface_routing ? 0.0f : RecessionFactor(in.dt, in.kelsqd);
    LinearStorageStep(a.QD, a.QDd, i, tracers, hd);

    // From the step's own sums: the baseflow statistic holds them only
    // while it is on.
    float qb = in.baseflow_weight > 0.0 ? static_cast<float>(in.baseflow_sum / in.baseflow_weight) : 0.0f;
    if (qb < 0.0f) qb = 0.0f;
    a.QBb[0][i] = qb;

    OutletRunoff(interflow, i, a.QI);
    const float hi = in.surface_routing ? 0.0f : RecessionFactor(in.dt, in.kelsqi);
    LinearStorageStep(a.QI, a.QIi, i, tracers, hi);

    // This comes last because it sums the storage results and the baseflow set above, for row 0
    // only.
    if (!in.glacier) a.Qg[0][i] = a.QDd[0][i] + a.QIi[0][i] + a.QBb[0][i];
}

}  // namespace fq
