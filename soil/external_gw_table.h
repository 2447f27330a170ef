#pragma once
// An external groundwater table imposed on one soil column: a rising table
// fills the layers it passes to saturation, a falling one drains them to
// field capacity.

namespace fq {

struct external_table_column {
    int n = 0;
    const double* dz = nullptr;         // layers 1..n [m]
    const double* theta_sat = nullptr;  // layers 1..n
    const double* theta_fc = nullptr;   // θ at the single-precision suction 3.45
    const float* g = nullptr;           // g_0 the surface, g_k the bottom of layer k
    float* theta = nullptr;             // levels 0..n
};

struct external_table_result {
    double water = 0.0;  // added (removed when negative) [m]
    float table = 0.0f;  // the table imposed: at most the surface, at least the profile's bottom
    int layer = 1;       // the new groundwater layer
};

// table: the external table's elevation; distance and layer: the column's
// present table and groundwater layer.
external_table_result ApplyExternalTable(const external_table_column& c, float table, float distance, int layer);

}  // namespace fq
