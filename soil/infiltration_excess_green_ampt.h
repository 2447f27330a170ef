#pragma once
// Infiltration excess of one step by Green-Ampt: the water input that a
// column with a wetting front cannot take. Not part of the model step.

namespace fq {

struct green_ampt_input {
    double a = 0.0;  // turns a conductivity [m/s] into the unit of P per step
    int n = 0;
    const double* dz = nullptr;         // layers 1..n [m]
    const double* theta_sat = nullptr;  // layers 1..n
    const float* theta = nullptr;       // levels 0..n
    const float* g = nullptr;           // g_0 the surface, g_k the bottom of layer k [m]
    double ks_top = 0.0;                // saturated conductivity of layer 1 [m/s]
    double suction = 0.0;               // wetting-front suction, in the unit of P
    float groundwater_distance = 0.0f;  // [m], <= 0
    bool clay = false;                  // a "clay_depth" grid exists
    int clay_layer = 0;
    float nodata = -9999.0f;
};

struct green_ampt_result {
    double depth = 0.0;   // D, the depth the wetting front may fill [m]
    double excess = 0.0;  // X, in the unit of P
};

// P (in/out) becomes the infiltration; saturation is the cell's
// "infiltration_saturation" flag (1 once the surface is ponded).
green_ampt_result InfiltrationExcessGreenAmpt(const green_ampt_input& in, double& P, float& saturation);

}  // namespace fq
