/*
 * Reduces a soil's grain-size fractions to one diameter by a weighted mean of logarithms: the
 * class constants come first, and GeometricMeanDiameter then weights them with the fractions that
 * FractionsOf puts in order.
 */
#include "lateral/grain_size.h"

#include <cmath>

namespace fq {

namespace {
double L(double micrometres) { return std::log10(micrometres); }
}  // namespace

grain_size_constants GrainSizeClassConstants() {
    grain_size_constants k;
    k.clay = L(0.04) + L(2);
    // The subclass shares add up to 1 here, as they do for sand.
    k.silt = 0.3326 * (L(2) + L(6.3)) + 0.3348 * (L(6.3) + L(20)) + 0.1704 * (L(20) + L(36)) +
             0.1622 * (L(36) + L(63));
    k.sand = 0.1336 * (L(63) + L(100)) + 0.2005 * (L(100) + L(200)) + 0.3318 * (L(200) + L(630)) +
             0.3341 * (L(630) + L(2000));
    k.stones[0] = L(2000) + L(6300);
    k.stones[1] = L(6300) + L(20000);
    k.stones[2] = L(20000) + L(63000);
    k.stones[3] = L(63000) + L(200000);
    return k;
}

grain_size_fractions FractionsOf(const double (&d)[7]) {
    grain_size_fractions f;
    f.sand = d[0];
    f.silt = d[1];
    f.clay = d[2];
    for (int i = 0; i < 4; ++i) f.stones[i] = d[3 + i];
    return f;
}

double GeometricMeanDiameter(const grain_size_fractions& f, const grain_size_constants& k) {
    double sum = k.clay * f.clay + k.silt * f.silt + k.sand * f.sand;
    for (int i = 0; i < 4; ++i) sum += k.stones[i] * f.stones[i];
    // The constants are sums of two logarithms, so half of them is the mean: pure clay gives the
    // square root of 0.04 * 2, about 0.28 micrometres.
    return std::pow(10.0, 0.5 * sum);
}

}  // namespace fq
