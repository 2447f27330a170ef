#pragma once
// The check every method table's test makes: one row for each number from
// first up to end, found under its number, its names apart.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

namespace fqtest {

template <class Row, class Find>
void ExpectOneRowPerNumber(std::span<const Row> rows, int first, int end, Find find, const char* const Row::*name) {
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(end - first));
    std::set<std::string> names;
    for (int m = first; m < end; ++m) {
        const Row* r = find(m);
        ASSERT_NE(r, nullptr) << "method " << m << " has no row";
        EXPECT_EQ(r->number, m);
        EXPECT_TRUE(names.insert(r->*name).second) << r->*name;
    }
    EXPECT_EQ(find(first - 1), nullptr);
}

}  // namespace fqtest
