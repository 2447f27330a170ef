#pragma once
// Global radiation and relative sunshine duration of one cell, each derived
// from the other when only one is measured, and the radiation corrected for
// the slope exposure of the cell.

namespace fq {

// RG/RGmax = c0 + c1 S + c2 S^2 + c3 S^3 and S = cs0 + cs1 x + cs2 x^2 + cs3 x^3
// with x = RG/RGmax; below x0 there is no sunshine.
struct radiation_polynomials {
    double c[4] = {};
    double cs[4] = {};
    double x0 = 0.0;
};

struct cell_radiation_input {
    double clear_sky = 0.0;  // clear-sky radiation of the step [Wh/m^2]
    bool has_radiation = false;
    double radiation = 0.0;  // measured radiation [Wh/m^2]
    bool has_sunshine = false;
    double sunshine = 0.0;   // measured relative sunshine duration
    bool has_correction = false;
    double correction = 1.0;  // slope exposure factor of the radiation
    double limit = 0.0;       // most radiation the step can bring
};

struct cell_radiation {
    double corrected = 0.0;  // within the limit
    double sunshine = 0.0;
    double relative = 0.0;   // RG/RGmax
    // With a measured radiation and a correction factor the measured cell
    // takes the corrected value (before the limit).
    bool overwrite_radiation = false;
    double radiation = 0.0;
};

cell_radiation CellRadiation(const cell_radiation_input& in, const radiation_polynomials& p);

}  // namespace fq
