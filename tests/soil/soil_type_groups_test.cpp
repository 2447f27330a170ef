#include "soil/soil_type_groups.h"

#include <gtest/gtest.h>

#include <limits>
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

struct taken {
    int type, cell;
    float level;
};

struct row_case {
    std::vector<taken> cells;  // as the row gives them
    groups_seen groups;
};

TEST(SoilTypeGroups, EachRowsCellsInTheGroupsOfTheirTypesByTheirLayersWhateverTheRowsBefore) {
    // One record of 3 layers through the rows in turn: a row starts from no
    // counts; levels beyond layers 0..4 count as the nearest, NaN as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row_case rows[] = {
        {{{3, 1, 2.5f}, {1, 2, 1.0f}, {3, 3, 1.9f}, {3, 4, 2.0f}, {0, 5, 0.3f}, {1, 6, 1.2f}},
         {{3, {3, 1, 4}}, {1, {2, 6}}, {0, {5}}}},
        {{{1, 1, 3.0f}, {1, 4, 3.5f}}, {{1, {1, 4}}}},
        {{}, {}},
        {{{5, 2, 9.0f}, {3, 3, nan}, {5, 4, 4.0f}, {3, 6, -2.0f}, {5, 7, 1.0f}, {5, 8, 3e38f}},
         {{5, {7, 2, 4, 8}}, {3, {3, 6}}}},
    };
    fq::soil_type_groups g(5, 8, 3);
    for (const row_case& row : rows) {
        g.Clear();
        for (const taken& x : row.cells) g.Add(x.type, x.cell, x.level);
        g.Sort();
        EXPECT_EQ(Groups(g), row.groups);
    }
    // A row given up before its Sort leaves nothing for the next.
    g.Clear();
    g.Add(2, 1, 1.0f);
    g.Add(4, 2, 2.0f);
    g.Clear();
    g.Add(4, 7, 1.0f);
    g.Sort();
    EXPECT_EQ(Groups(g), (groups_seen{{4, {7}}}));
}

}  // namespace
