#pragma once
// Soil moisture of one column between two depths below the surface.

namespace fq {

struct moisture_column {
    const double* thickness = nullptr;  // layers 1..n [m]
    const double* theta_sat = nullptr;  // layers 1..n
    const float* theta = nullptr;       // levels 0..n
    int layers = 0;
    float nodata = -9999.0f;
    // Σ thickness_1..n when the caller holds it, else negative: summed here.
    double profile = -1.0;
};

// The modes of SoilMoistureInDepthRange (an int: any mode but
// kMoistureWater gives the relative moisture).
inline constexpr int kMoistureWater = 1;     // the water [m] between the two depths
inline constexpr int kMoistureRelative = 2;  // θ/θsat averaged over the interval by thickness

// kMoistureWater: the water [m] between top and bottom [m below the
// surface]; any other mode the relative moisture θ/θsat averaged over the
// interval by thickness. A bottom of 9999 asks for the whole profile; a bottom at or
// above the surface or a top above it gives nodata. An interval inside one
// layer gives that layer's θ/θsat in every mode.
float SoilMoistureInDepthRange(float top, float bottom, const moisture_column& c, int mode);

struct root_zone_moisture {
    float relative = 0.0f;  // θ/θsat of the root zone: kMoistureRelative from 0 to the root depth
    float water = 0.0f;     // [m] of the whole profile: kMoistureWater from 0 to 9999
};

// Both in one walk down the layers, equal to the two calls above.
root_zone_moisture RootZoneAndProfileMoisture(float root_depth, const moisture_column& c);

}  // namespace fq
