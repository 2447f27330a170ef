#pragma once
// The soil parameter grids of the old soil method, from the soil type of
// each cell (its soil_types value is the entry's position).
#include "framework/grid_domain.h"

class soil_class;

namespace fq {

enum class soil_parameter { available_soil_moisture, hydraulic_conductivity, fillable_porosity };

// The value of one soil type: root depth x FCap x 10, ksat_topmodel, or
// mSB x 0.01, in single precision.
float SoilParameterValue(soil_parameter which, const soil_class& soil, float root_depth);

// Fills the columns first..last of every row of the domain's extents: a
// domain cell gets its soil type's value, any other cell nodata. A domain
// cell has a zone (reference) value above nodata for available_soil_moisture
// and one other than nodata for the other two. A soil index outside 1..n
// (entry 0 holds n) gives nodata too. root_depth is read for
// available_soil_moisture only.
void FillSoilParameterGrid(soil_parameter which, float** target, float** soil_types, float** root_depth,
                           const grid_domain& domain, const soil_class* table);

}  // namespace fq
