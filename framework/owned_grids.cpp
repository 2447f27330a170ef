#include "framework/owned_grids.h"

#include <algorithm>

namespace fq {

void owned_grids::Register(modelobject& m, int index, float** g, const std::string& label,
                           const std::string& file_name, int write_code, int* entry) {
    m.RegisterGrid(index, file_name, g, nullptr, 1, label, write_code);
    next_entry = index + 1;
    if (entry != nullptr) *entry = index;
}

bool owned_grids::Owns(const float* const* g) const {
    return std::find(grids_.begin(), grids_.end(), g) != grids_.end();
}

void owned_grids::Release(modelobject& m) {
    if (m.gridinfo != nullptr)
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (m.gridinfo[k].label && Owns(m.gridinfo[k].grid)) m.UnregisterGrid(k);
    for (float** g : grids_) m.FreeMatrix(g, 1, m.nrows, 1, m.ncols);
    grids_.clear();
}

}  // namespace fq
