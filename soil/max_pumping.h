#pragma once
// The water that pumping may take from a column's saturated zone down to
// field capacity.
#include <vector>

class soil_class;

namespace fq {

// Per groundwater layer G (index 0..n + 1) the sum of 1000 dz_k (θsat_k -
// θfc_k) [mm] over the layers G to the soil type's last layer but one; 0
// from the last layer on.
std::vector<double> PumpableWaterByLayer(const soil_class& s);

}  // namespace fq
