#pragma once
// The glacier melt methods of [ice_firn], one row each: the reader's
// refusal, the radiation grid and the melt kernels read the row. A new
// method is an enumerator, its row and its kernels (in glacier_methods.cpp).
#include <span>
#include <string>

#include "surface/glacier_melt.h"

namespace fq::glacier_method {

enum id : int {
    kDegreeDay = 1,  // degree-day factors
    kRadiation = 2,  // melt factor plus radiation
    kEnd             // one past the last: every number below it has a row
};

struct row {
    int number;
    const char* name;  // in the refusal: "1 (t-index)"
    bool needs_radiation;
    // The potential melt above T0 (excess = T - T0) of the snow on the
    // glacier, and of the bare ice or firn of the cell's surface.
    float (*snow_melt)(const glacier_parameters& p, const glacier_cell_input& in, float excess);
    float (*glacier_melt)(const glacier_parameters& p, const glacier_cell_input& in, float excess);
};

std::span<const row> Rows();
// The row of a method; null for none.
const row* Find(int number);
// "error: method for glacier melt must be 1 (t-index)\n or 2 (...)\n"
std::string Refusal();

}  // namespace fq::glacier_method
