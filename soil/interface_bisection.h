#pragma once
// The bisection of a flux whose heads would cross at an interface: the
// factor on the flux and its interflow, halved until the heads the two
// layers' contents give no longer cross by more than 1 mm.
#include "soil/layer_tables.h"

namespace fq {

// How far two heads may cross at an interface before its flux is bisected,
// and how close they must come for the bisection to stop [m].
inline constexpr double kHeadCrossing = 0.001;
// Beyond this [m] past the crossing, rounding cannot bring the heads back:
// reversed at factors 1 and 0 by more, they are reversed at every factor.
inline constexpr double kReversalMargin = 1e-5;
// The bisection's rounds at most: the factor halves to 2^-51.
inline constexpr int kBisectionRounds = 51;
inline constexpr double kSmallestBisectionFactor = 0x1p-51;  // 2^-kBisectionRounds

// The heads H1 above and H2 below an interface whose iteration heads are
// hk and hb cross by more than 1 mm.
inline bool HeadsReversed(double hk, double hb, double H1, double H2) {
    return (hk > hb && H2 > H1 + kHeadCrossing) || (hk < hb && H2 < H1 - kHeadCrossing);
}

// Interface k of a column with heads that differ: the contents of the two
// layers that a flux q (and the upper layer's interflow) would give, and
// the test of the heads they give.
struct interface_terms {
    double dt;
    double q_above, dz, start;                     // the upper layer: its top flux, thickness, start content
    double q_below, if_below, dz_below, start_below;  // the lower layer: its bottom flux and interflow
    double hk, hb;                                 // the heads of the iteration
    double centre, centre_below;                   // the layers' centres
    double Upper(double q, double interflow) const { return (q - interflow - q_above) * dt / dz + start; }
    double Lower(double q) const { return (q_below - if_below - q) * dt / dz_below + start_below; }
    bool Reversed(double H1, double H2) const { return HeadsReversed(hk, hb, H1, H2); }
};

// What the first look at an interface found: the flux after the cap at
// saturation, the two layers' contents it would give and their suctions.
struct interface_look {
    double qk;
    double a, b;
    double psi_a, psi_b;
};

// The flux of interface k (tables: the column's soil type) after the
// bisection; IF, the upper layer's interflow, is scaled with it. rounds
// counts the bisection's rounds.
double BisectInterfaceFlux(const layer_tables& tables, int k, const interface_terms& t, const interface_look& look,
                           double& IF, long& rounds);

}  // namespace fq
