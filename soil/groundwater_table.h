#pragma once
// The groundwater table of one column at the end of a sub-step: the
// baseflow delivered to or taken from the column, the new groundwater
// layer with the content θu of its unsaturated part, the table and the
// groundwater recharge.
#include "soil/soil_column.h"

namespace fq {

struct groundwater_cell {
    float baseflow = 0.0f;  // [m/s], positive when water leaves the column
    float theta_u = 0.0f;   // "Theta_in_GWLEVEL"
    // Without the groundwater model the baseflow follows the table.
    float Q0 = 0.0f;
    float inverse_recession = 0.0f;  // 1/kelsqlat [1/m]
    int substeps = 1;
};

struct groundwater_result {
    double interflow_rate = 0.0;  // [m/s], drains included
    double drainage_rate = 0.0;   // the drains' share of it
    double supplied = 0.0;        // baseflow rate the column gave (negative: took) [m/s]
    double recharge = 0.0;        // [mm]
};

struct recharge_input {
    double w_new = 0.0, w_old = 0.0;
    int old_layer = 1, new_layer = 1;
};

// Recharge of the sub-step [mm]: the change of the saturated storage plus
// the water that left it; positive downward.
double CalcGroundwaterRecharge(const soil_column& c, const soil_type_constants& s, const column_settings& set,
                               const recharge_input& in, float baseflow);

// The new groundwater layer from layer n upward: the lowest layer at most
// 0.9995 of saturation, 1 when all are saturated.
int LowestUnsaturatedLayer(const soil_column& c, const soil_type_constants& s);

groundwater_result UpdateGroundwaterTable(soil_column& c, const soil_type_constants& s, const column_settings& set,
                                          groundwater_cell& cell);

}  // namespace fq
