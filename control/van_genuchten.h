#pragma once
// Retention and relative-conductivity tables of one soil layer after van
// Genuchten and Mualem, and the three conversions between water content,
// suction and relative conductivity the soil water model makes per cell,
// layer and iteration. Points are 1..30 with suctions rising and water
// contents falling with the index; element 0 is kept for the table layout.
#include <array>

namespace fq {

inline constexpr int kVanGenuchtenPoints = 30;
using vg_points = std::array<double, kVanGenuchtenPoints + 1>;

// The table suctions in m, points 1..30 (element 0 is 0).
extern const vg_points kTableSuctions;

struct van_genuchten_parameters {
    double theta_sat = 0.0;
    double theta_res = 0.0;
    double alpha = 0.0;  // 1/m
    double n = 0.0;
    double m = 0.0;
    double tau = 0.5;
};

// Effective saturation at suction psi (m): (1 / (1 + (alpha psi)^n))^m.
double EffectiveSaturation(const van_genuchten_parameters& p, double psi);
// Mualem relative conductivity: Se^tau (1 - (1 - Se^(1/m))^m)^2.
double MualemConductivity(const van_genuchten_parameters& p, double se);

struct vg_tables {
    vg_points conductivity_theta{};
    vg_points conductivity_table{};
    vg_points retention_table{};
    vg_points retention_suction{};
};

// Point 1 (suction 0) holds saturation with conductivity 1 by the formula;
// point 30 (150 m) holds theta_res with conductivity 0 by definition.
void FillVanGenuchtenTables(const van_genuchten_parameters& p, vg_tables& t);

// True when the water contents of points 1..30 never rise; the look-ups
// then search by bisection, otherwise point by point (same first match).
bool WaterContentsFall(const vg_points& theta);

// Suction (m) at water content theta: linear between the two points that
// enclose it, 150 at or below point 30, 0 above point 1.
double SuctionAtTheta(const vg_points& retention_table, const vg_points& retention_suction, bool falling,
                      double theta);
// Relative conductivity at theta: linear between points, 0 at or below
// point 30, 1 above point 1.
double ConductivityAtTheta(const vg_points& conductivity_theta, const vg_points& conductivity_table, bool falling,
                           double theta);
// Water content at a suction (m): linear between points, the lower point's
// content where the points lie closer than 1 mm, point 30 at or beyond its
// suction and point 1 below 0.
double ThetaAtSuction(const vg_points& retention_table, const vg_points& retention_suction, double suction);

}  // namespace fq
