#pragma once
// The roughness coefficient k of v = k * h^0.66667 * sqrt(S) for overland
// flow: a laminar/turbulent law on conserving cultivation, the resistance of
// crop stems on nonconserving cultivation, else the Strickler value.
namespace fq {

enum cultivation_type : int { kConserving = 1, kNonconserving = 2, kOtherCultivation = 3 };

// The land-use values of a cell and the iteration limits of the model.
struct roughness_params {
    int cultivation = kOtherCultivation;
    double K_ST = 0.0;  // Strickler value [m^(1/3)/s]
    double C_WR = 0.0;  // drag coefficient of fast flow around stems
    double crop_dist_x = 0.0, crop_dist_y = 0.0;  // stem distances [m]
    double coeff1[3] = {}, coeff2[3] = {};        // (a, b, c) below / from Re 20000
    double residue_coverage = 0.0;                // [1/1]
    double stem_diameter = 0.0;                   // [m]
    double min_crop_depth = 0.0;                  // [m]
    double anl_max_error = 0.0;                   // [m]
    int anl_max_steps = 0;
};

// v the flow velocity [m/s], h the flow depth [m], sqrt_s the root of the
// slope. Without depth or velocity the laws are undefined: a conserving
// cell then flows without resistance from its residue (Re 0 gives k 0, no
// residue the Strickler value), a crop cell without depth gives 0.001 and
// without velocity or stem distances the Strickler value.
double CalcRoughness(const roughness_params& p, double v, double h, double sqrt_s);

}  // namespace fq
