#include "soil/soil_type_groups.h"

#include <algorithm>

namespace fq {

soil_type_groups::soil_type_groups(int types, int cells)
    : count_(static_cast<std::size_t>(std::max(types, 0)) + 1, 0),
      sorted_(static_cast<std::size_t>(std::max(cells, 0))) {
    types_.reserve(count_.size());
    taken_.reserve(sorted_.size());
    start_.reserve(count_.size() + 1);
}

void soil_type_groups::Sort() {
    // The counts become each group's next place.
    start_.clear();
    std::size_t at = 0;
    for (const int t : types_) {
        start_.push_back(at);
        const auto n = static_cast<std::size_t>(count_[static_cast<std::size_t>(t)]);
        count_[static_cast<std::size_t>(t)] = static_cast<int>(at);
        at += n;
    }
    start_.push_back(at);
    for (const taken_cell& x : taken_) {
        int& place = count_[static_cast<std::size_t>(x.type)];
        sorted_[static_cast<std::size_t>(place++)] = x.cell;
    }
}

void soil_type_groups::Clear() {
    // Only the row's own types hold a count or a place.
    for (const int t : types_) count_[static_cast<std::size_t>(t)] = 0;
    types_.clear();
    taken_.clear();
    start_.clear();
}

}  // namespace fq
