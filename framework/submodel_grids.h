#pragma once
// A submodel's look-up of the grids other components registered, by label
// (framework/grid_labels.h).
#include <string>

#include "framework/modelobject.h"

namespace fq {

// The grid registered under label; without one GetGridIndex prints the
// missing-grid message naming the label and m, and throws kGridMissing (33).
inline float** RequiredGrid(modelobject& m, const std::string& label) {
    return m.gridinfo[m.GetGridIndex(label)].grid;
}

// The grid registered under label, or null when there is none (the
// submodel then goes on without it).
inline float** OptionalGrid(modelobject& m, const std::string& label) {
    const int i = m.FindGridIndex(label);
    return i > 0 ? m.gridinfo[i].grid : nullptr;
}

}  // namespace fq
