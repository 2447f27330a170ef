/*
 * Attributes grid changes by comparing each registered grid with a copy at every change of
 * component. Enter, Leave and EndStep call Pass before they alter component_, so a difference goes
 * to whoever stepped until then. Pass refreshes the copies through Take and notes new label and
 * component pairs.
 */
#include "app/grid_write_record.h"

#include <algorithm>
#include <cstring>

namespace fq {

grid_write_record::grid_write_record(const gridinfo_entry* table, int nrows, int ncols)
    : table_(table), nrows_(nrows), ncols_(ncols), copies_(gridmaxanzahl) {
    // Fills the copies while component_ is empty, so nothing is noted.
    Pass();
    stretch_ = 0;
}

void grid_write_record::Enter(std::string component) {
    Pass();
    open_.push_back(component);
    component_ = std::move(component);
}

void grid_write_record::Leave() {
    open_.pop_back();
    // component_ stays set here, so the next Pass still charges the outermost part.
    if (open_.empty()) return;
    Pass();
    component_ = open_.back();
}

void grid_write_record::EndStep() {
    Pass();
    component_.clear();
    stretch_ = 0;
}

bool grid_write_record::Take(int i, std::vector<float>& to) const {
    const gridinfo_entry& e = table_[i];
    const std::size_t row = static_cast<std::size_t>(ncols_);
    // Layers count from 0: a last_layer of 4 makes 5 values.
    const std::size_t cell = static_cast<std::size_t>(e.last_layer) + 1;
    const std::size_t size = (e.grid != nullptr ? row : 0) * static_cast<std::size_t>(nrows_) +
                             (e.stack != nullptr ? cell * row * static_cast<std::size_t>(nrows_) : 0);
    bool differ = to.size() != size;
    to.resize(size);
    float* at = to.data();
    const auto take = [&](const float* from, std::size_t count) {
        // After the first difference the rest is copied without comparing; a changed size starts
        // that way.
        if (differ || std::memcmp(at, from, count * sizeof(float)) != 0) {
            differ = true;
            std::memcpy(at, from, count * sizeof(float));
        }
        at += count;
    };
    if (e.grid != nullptr)
        for (int r = 1; r <= nrows_; ++r) take(e.grid[r] + 1, row);
    if (e.stack != nullptr)
        for (int r = 1; r <= nrows_; ++r)
            for (int c = 1; c <= ncols_; ++c) take(e.stack[r][c], cell);
    return differ;
}

void grid_write_record::Pass() {
    for (int i = 1; i < gridmaxanzahl; ++i) {
        const gridinfo_entry& e = table_[i];
        entry_copy& copy = copies_[static_cast<std::size_t>(i)];
        if (!e.label) {
            copy = entry_copy{};
            continue;
        }
        const void* values = e.grid != nullptr ? static_cast<const void*>(e.grid) : static_cast<const void*>(e.stack);
        // Registered since the last pass, or under a new label: a start.
        const bool same_grid = copy.label == *e.label && copy.values == values;
        copy.label = *e.label;
        copy.values = values;
        // Take stands first so that the copy is refreshed even for a newly registered grid.
        const bool changed = Take(i, copy.contents) && same_grid;
        if (!changed || component_.empty()) continue;
        const auto alias = [&](const entry_copy& c) { return values != nullptr && c.values == values; };
        // Entries below i were already refreshed in this pass, so equal pointers mean the same
        // grid now.
        if (std::any_of(copies_.begin() + 1, copies_.begin() + i, alias)) continue;
        const auto seen = [&](const grid_change& g) { return g.label == *e.label && g.component == component_; };
        if (std::none_of(changes_.begin(), changes_.end(), seen)) changes_.push_back({*e.label, component_, stretch_});
    }
    // The pass that opens a step ends stretch 0, so its first part gets 1.
    ++stretch_;
}

}  // namespace fq
