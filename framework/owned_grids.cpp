/*
 * Keeps a component's grids and their table entries in step. Register records each entry, Free
 * drops one grid early and Release drops the rest. Ownership is decided by comparing grid
 * pointers, and entries are unregistered before the memory they point to is freed.
 */
#include "framework/owned_grids.h"

#include <algorithm>

namespace fq {

void owned_grids::Register(modelobject& m, int index, float** g, float*** stack, int levels,
                           const std::string& label, const std::string& file_name, int write_code, int* entry) {
    m.RegisterGrid(index, file_name, g, stack, levels, label, write_code);
    // The next search starts behind this entry, so earlier ones are not tried again.
    next_entry = index + 1;
    last_entry = index;
    entries_.push_back(index);
    if (entry != nullptr) *entry = index;
}

int owned_grids::EntryOf(const modelobject& m, const std::string& label) const {
    if (m.gridinfo == nullptr) return 0;
    // The search starts at entry 1, which leaves 0 free to mean "not found".
    for (int k = 1; k < gridmaxanzahl; ++k)
        if (m.gridinfo[k].label && *m.gridinfo[k].label == label && Owns(m.gridinfo[k].grid)) return k;
    return 0;
}

bool owned_grids::Owns(const float* const* g) const {
    return std::find(grids_.begin(), grids_.end(), g) != grids_.end();
}

void owned_grids::Free(modelobject& m, float** g) {
    const auto owned = std::find(grids_.begin(), grids_.end(), g);
    if (g == nullptr || owned == grids_.end()) return;
    if (m.gridinfo != nullptr)
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (m.gridinfo[k].label && m.gridinfo[k].grid == g) {
                m.UnregisterGrid(k);
                entries_.erase(std::remove(entries_.begin(), entries_.end(), k), entries_.end());
            }
    // The iterator is still valid here, since the loop above changes entries_ but not grids_.
    grids_.erase(owned);
    m.FreeMatrix(g, 1, m.nrows, 1, m.ncols);
}

void owned_grids::Release(modelobject& m) {
    if (m.gridinfo != nullptr) {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (m.gridinfo[k].label && Owns(m.gridinfo[k].grid)) m.UnregisterGrid(k);
        for (const shown_grid& s : shown_)
            if (m.gridinfo[s.index].label && m.gridinfo[s.index].grid == s.grid) m.UnregisterGrid(s.index);
    }
    for (float** g : grids_) m.FreeMatrix(g, 1, m.nrows, 1, m.ncols);
    for (const owned_stack& s : stacks_) m.FreeMatrix3D(s.levels, 1, m.nrows, 1, m.ncols, s.last_level);
    grids_.clear();
    stacks_.clear();
    shown_.clear();
    entries_.clear();
    last_entry = 0;
}

}  // namespace fq
