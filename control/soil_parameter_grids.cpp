#include "control/soil_parameter_grids.h"

#include "control/code_renumbering.h"
#include "control/soil_class.h"

namespace fq {

float SoilParameterValue(soil_parameter which, const soil_class& soil, float root_depth) {
    switch (which) {
        case soil_parameter::available_soil_moisture:
            return root_depth * soil.FCap * 10.0f;
        case soil_parameter::hydraulic_conductivity:
            return soil.ksat_topmodel;
        case soil_parameter::fillable_porosity:
            return soil.mSB * 0.01f;
    }
    return 0.0f;
}

void FillSoilParameterGrid(soil_parameter which, float** target, float** soil_types, float** root_depth,
                           const grid_domain& domain, const soil_class* table) {
    const int n = table[0].code;
    const float nodata = domain.nodata;
    const row_extent* extents = domain.extents;
    const int nrows = domain.nrows;
    const bool above = which == soil_parameter::available_soil_moisture;
    for (int r = 1; r <= nrows; ++r) {
        const float* z = domain.reference[r];
        const float* s = soil_types[r];
        const float* root = above ? root_depth[r] : nullptr;
        float* t = target[r];
        for (int c = extents[r].first; c <= extents[r].last; ++c) {
            const bool domain = above ? z[c] > nodata : z[c] != nodata;
            int k = 0;
            if (!domain || !CodeOfValue(s[c], k) || k < 1 || k > n) {
                t[c] = nodata;
                continue;
            }
            t[c] = SoilParameterValue(which, table[k], above ? root[c] : 0.0f);
        }
    }
}

}  // namespace fq
