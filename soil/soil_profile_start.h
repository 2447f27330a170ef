#pragma once
// The initial state of one soil column when no stored state is read: the
// layer bottoms, the water contents in hydrostatic equilibrium above the
// saturated layers, the hydraulic heads and the groundwater layer.
class soil_class;

namespace fq {

struct soil_profile_input {
    const soil_class* soil = nullptr;  // the cell's soil type, with at least `layers` layers
    int layers = 0;                    // n
    float surface = 0.0f;              // elevation of the cell [m]
    // With readgrid 2 the groundwater distance is read (negative below the
    // surface) and kept; otherwise ini_gw_level places the table.
    bool distance_read = false;
    float read_distance = 0.0f;
    double ini_gw_level = 1.0;  // above 0
};

// Per cell vectors of levels 0..n.
struct soil_profile_state {
    float* geodetic = nullptr;  // g_k, bottom of layer k; g_0 the surface
    float* theta = nullptr;
    float* hydraulic = nullptr;
    float groundwater_distance = 0.0f;  // table elevation - surface [m]
    float groundwater_level = 0.0f;
    float theta_in_gw_level = 0.0f;
};

// i, the number of unsaturated layers from the top, 0..n.
int UnsaturatedLayerCount(const soil_profile_input& in, const float* geodetic);

// The groundwater layer from the water contents: the topmost layer of the
// saturated block directly above layer n, with the table at its top. Where
// no such block exists, the lowest unsaturated layer (1 when all are
// saturated) with the table placed inside it by its water content, as the
// time step places it.
void FindGroundwaterLayer(const soil_profile_input& in, soil_profile_state& s);

void StartSoilProfile(const soil_profile_input& in, soil_profile_state& s);

}  // namespace fq
