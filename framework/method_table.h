#pragma once
// Checks and look-ups shared by the tables of a method family: row k holds
// method first + k, so that every enumerator from first up to the family's
// end has exactly one row, and names tell the rows apart in messages.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/or_list.h"

namespace fq {

template <class Row, std::size_t N>
constexpr bool NumberedInOrder(const Row (&rows)[N], int first, int end) {
    if (N != static_cast<std::size_t>(end - first)) return false;
    for (std::size_t k = 0; k < N; ++k)
        if (rows[k].number != first + static_cast<int>(k)) return false;
    return true;
}

template <class Row, std::size_t N>
constexpr bool NamedApart(const Row (&rows)[N], const char* const Row::*name) {
    for (std::size_t k = 0; k < N; ++k) {
        if (std::string_view(rows[k].*name).empty()) return false;
        for (std::size_t j = 0; j < k; ++j)
            if (std::string_view(rows[j].*name) == rows[k].*name) return false;
    }
    return true;
}

// The row of a number; null for none.
template <class Row, std::size_t N>
const Row* RowOf(const Row (&rows)[N], int first, int number) {
    return number >= first && number < first + static_cast<int>(N) ? &rows[number - first] : nullptr;
}

// "1 (name), 2 (name) or 3 (name)", with the separators a message asks for.
template <class Row, std::size_t N>
std::string NumberedNames(const Row (&rows)[N], const char* comma = ", ", const char* last = " or ") {
    std::vector<std::string> names;
    for (const Row& r : rows) names.push_back(std::to_string(r.number) + " (" + r.name + ")");
    return OrList(names, comma, last);
}

}  // namespace fq
