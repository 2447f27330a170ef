/*
 * Computes one value per cell by taking the cell's soil index into the soil table, with nodata
 * wherever the cell is outside the domain or the index has no entry.
 */
#include "control/soil_parameter_grids.h"

#include "control/code_renumbering.h"
#include "control/soil_class.h"
#include "framework/grid_view.h"

namespace fq {

// With a root depth of 0.5 and FCap 25 the first case gives 125; mSB 35 gives 0.35.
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
    const bool above = which == soil_parameter::available_soil_moisture;
    grid_domain cells = domain;
    cells.rule = above ? domain_rule::above_nodata : domain_rule::not_nodata;
    ForEachCellWithin(cells, [&](int r, int c, bool inside) {
        int k = 0;
        // The order matters: the index is tested before table[k] is read.
        if (!inside || !CodeOfValue(soil_types[r][c], k) || k < 1 || k > n) {
            target[r][c] = nodata;
            return;
        }
        // root_depth may be null for the other two parameters, as it is not touched then.
        target[r][c] = SoilParameterValue(which, table[k], above ? root_depth[r][c] : 0.0f);
    });
}

}  // namespace fq
