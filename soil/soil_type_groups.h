#pragma once
// The cells of a row grouped by their soil type, so that each group can go
// through the column lanes on its own, and each group's cells ordered by
// their groundwater layer: cells that go through the lanes side by side
// then mostly have the same ranges of layers and similar contents, and
// take the same branches. The cells are taken once as they come and put in
// place by one counting sort, whatever the number of soil types. Sized
// once; no row allocates.
#include <span>
#include <vector>

namespace fq {

class soil_type_groups {
public:
    // Soil types 0..types, rows of at most cells cells, groundwater layers
    // taken as 0..layers + 1.
    soil_type_groups(int types, int cells, int layers);

    // A row's next cell, of soil type type and with its groundwater level
    // in layer level (taken as 0..layers + 1; NaN as 0).
    void Add(int type, int cell, float level) {
        // Compared as floats: the int of a level beyond the ints is undefined.
        const int key = !(level >= 1.0f)                         ? 0
                        : level >= static_cast<float>(last_key_) ? last_key_
                                                                 : static_cast<int>(level);
        const std::size_t at = static_cast<std::size_t>(type) * keys_;
        if (seen_[static_cast<std::size_t>(type)]++ == 0) types_.push_back(type);
        ++count_[at + static_cast<std::size_t>(key)];
        taken_.push_back({type, key, cell});
    }
    // The row's cells into their groups, in the order their types first
    // came, each by its groundwater layer and then in the order of its
    // cells; once a row.
    void Sort();
    int Groups() const { return static_cast<int>(types_.size()); }
    int Type(int group) const { return types_[static_cast<std::size_t>(group)]; }
    std::span<const int> Cells(int group) const {
        const auto g = static_cast<std::size_t>(group);
        return {sorted_.data() + start_[g], sorted_.data() + start_[g + 1]};
    }
    // For the next row.
    void Clear();

private:
    struct taken_cell {
        int type, key, cell;
    };
    int last_key_ = 0;
    std::size_t keys_ = 1;
    std::vector<int> seen_;   // per type: its cells in the row; 0 after Clear
    std::vector<int> count_;  // per type and key: its cells, after Sort its next place; 0 after Clear
    std::vector<int> types_;  // the row's types as they first came
    std::vector<taken_cell> taken_;
    std::vector<int> sorted_;
    std::vector<std::size_t> start_;  // per group and one past: its first cell in sorted_
};

}  // namespace fq
