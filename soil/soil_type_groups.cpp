/*
 * Orders a row's taken cells by type and then by key with a counting sort, so no cells are
 * compared. Sort needs types_, taken_ and matching counts in count_, and it overwrites those
 * counts, so Clear must run before the next row is gathered.
 */
#include "soil/soil_type_groups.h"

#include <algorithm>

namespace fq {

soil_type_groups::soil_type_groups(int types, int cells, int layers)
    : last_key_(std::max(layers, 0) + 1), keys_(static_cast<std::size_t>(last_key_) + 1),
      seen_(static_cast<std::size_t>(std::max(types, 0)) + 1, 0), count_(seen_.size() * keys_, 0),
      sorted_(static_cast<std::size_t>(std::max(cells, 0))) {
    types_.reserve(seen_.size());
    taken_.reserve(sorted_.size());
    start_.reserve(seen_.size() + 1);
}

void soil_type_groups::Sort() {
    // The counts become each type's and layer's next place.
    start_.clear();
    std::size_t at = 0;
    for (const int t : types_) {
        start_.push_back(at);
        int* count = &count_[static_cast<std::size_t>(t) * keys_];
        for (std::size_t key = 0; key < keys_; ++key) {
            const auto n = static_cast<std::size_t>(count[key]);
            // Counts 2, 0, 1 from at = 0 become places 0, 2, 2 and leave at = 3, where the next
            // type starts. Equal keys keep their order in taken_.
            count[key] = static_cast<int>(at);
            at += n;
        }
    }
    start_.push_back(at);
    for (const taken_cell& x : taken_) {
        int& place = count_[static_cast<std::size_t>(x.type) * keys_ + static_cast<std::size_t>(x.key)];
        sorted_[static_cast<std::size_t>(place++)] = x.cell;
    }
}

void soil_type_groups::Clear() {
    // Only the row's own types hold a count or a place.
    for (const int t : types_) {
        seen_[static_cast<std::size_t>(t)] = 0;
        std::fill_n(count_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(t) * keys_), keys_, 0);
    }
    types_.clear();
    taken_.clear();
    start_.clear();
}

}  // namespace fq
