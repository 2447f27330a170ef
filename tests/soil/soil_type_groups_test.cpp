#include "soil/soil_type_groups.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The groups of a row as (type, cells) pairs.
using groups_seen = std::vector<std::pair<int, std::vector<int>>>;

groups_seen Groups(const fq::soil_type_groups& g) {
    groups_seen seen;
    for (int k = 0; k < g.Groups(); ++k) {
        const auto cells = g.Cells(k);
        seen.push_back({g.Type(k), std::vector<int>(cells.begin(), cells.end())});
    }
    return seen;
}

struct row_case {
    std::vector<std::pair<int, int>> cells;  // (type, cell) as the row gives them
    groups_seen groups;
};

TEST(SoilTypeGroups, EachRowsCellsInTheGroupsOfTheirTypesWhateverTheRowsBefore) {
    // One record through the rows in turn: a row starts from no counts.
    const row_case rows[] = {
        {{{3, 1}, {1, 2}, {3, 3}, {3, 4}, {0, 5}, {1, 6}}, {{3, {1, 3, 4}}, {1, {2, 6}}, {0, {5}}}},
        {{{1, 1}, {1, 4}}, {{1, {1, 4}}}},
        {{}, {}},
        {{{5, 2}, {3, 3}, {5, 4}, {3, 6}, {5, 7}, {5, 8}}, {{5, {2, 4, 7, 8}}, {3, {3, 6}}}},
    };
    fq::soil_type_groups g(5, 8);
    for (const row_case& row : rows) {
        g.Clear();
        for (const auto& [type, cell] : row.cells) g.Add(type, cell);
        g.Sort();
        EXPECT_EQ(Groups(g), row.groups);
    }
    // A row given up before its Sort leaves nothing for the next.
    g.Clear();
    g.Add(2, 1);
    g.Add(4, 2);
    g.Clear();
    g.Add(4, 7);
    g.Sort();
    EXPECT_EQ(Groups(g), (groups_seen{{4, {7}}}));
}

}  // namespace
