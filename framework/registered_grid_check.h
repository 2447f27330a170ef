#pragma once
// The value check of a grid that a component found by its label: every cell
// at which needed(r, c) holds must be finite, inside b and not nodata. A bad
// cell is refused naming the grid's file, its label and the cell.
#include <string>

#include "framework/error_codes.h"
#include "framework/modelobject.h"
#include "framework/value_checks.h"

namespace fq {

// Error code of a grid value that cannot be used, like an unreadable one.
inline constexpr int kGridValueRefused = kGridFileUnreadable;

template <class Needed>
void CheckRegisteredGrid(modelobject& m, const std::string& label, const value_bounds& b, Needed needed,
                         int code = kGridValueRefused) {
    const int index = m.FindGridIndex(label);
    if (index <= 0) return;
    value_place p;
    p.file = m.gridinfo[index].file_name;
    p.name = label;
    CheckGridCells(*m.out, m.gridinfo[index].grid, m.nrows, m.ncols, m.nodata, needed, b, p, code);
}

}  // namespace fq
