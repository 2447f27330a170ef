#pragma once
// The geometric mean grain diameter of a soil from the fractions of its
// grain-size classes: per class the mean of the log10 limits of its
// subclasses [micrometres], weighted by the subclasses' shares of it.
namespace fq {

// One value per grain-size class.
struct grain_size_classes {
    double sand = 0.0;
    double silt = 0.0;
    double clay = 0.0;
    double stones[4] = {};
};

// Twice the mean log10 diameter of each class.
using grain_size_constants = grain_size_classes;

// The constants of the classes clay 0.04-2, silt 2-63, sand 63-2000 and
// stones 2000-6300, -20000, -63000, -200000 micrometres.
grain_size_constants GrainSizeClassConstants();

// The fractions of a soil type, from its table entry's order sand, silt,
// clay, stones1..4.
using grain_size_fractions = grain_size_classes;
grain_size_fractions FractionsOf(const double (&distribution)[7]);

// Dg [micrometres].
double GeometricMeanDiameter(const grain_size_fractions& f, const grain_size_constants& k);

}  // namespace fq
