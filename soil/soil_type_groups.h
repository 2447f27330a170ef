#pragma once
// The cells of a row grouped by their soil type, so that each group can go
// through the column lanes on its own: the cells are taken once as they
// come and put in their groups by one counting sort, whatever the number
// of soil types. Sized once; no row allocates.
#include <span>
#include <vector>

namespace fq {

class soil_type_groups {
public:
    // Soil types 0..types, rows of at most cells cells.
    soil_type_groups(int types, int cells);

    // A row's next cell of soil type type.
    void Add(int type, int cell) {
        if (count_[static_cast<std::size_t>(type)]++ == 0) types_.push_back(type);
        taken_.push_back({type, cell});
    }
    // The row's cells into their groups, in the order their types first
    // came, each in the order of its cells; once a row.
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
        int type, cell;
    };
    std::vector<int> count_;  // per type: its cells in the row, after Sort its next place; 0 after Clear
    std::vector<int> types_;  // the row's types as they first came
    std::vector<taken_cell> taken_;
    std::vector<int> sorted_;
    std::vector<std::size_t> start_;  // per group and one past: its first cell in sorted_
};

}  // namespace fq
