#pragma once
// The free entry of the grid table for a submodel that registers a grid
// of its own.
#include <string>

#include "framework/gridinfo_entry.h"

namespace fq {

// The text printed for a full table: prefix, the table size 500, suffix.
struct full_table_message {
    const char* prefix;
    const char* suffix;
};

inline constexpr full_table_message kNoFreeGridGerman{"kein freies Grid mehr, gridmaxanzahl hoeher als ",
                                                      " setzen!\n"};
inline constexpr full_table_message kNoMoreFreeGrids{"no more free grids in memeory, (max. ", ")!\n"};

// The first free entry from `from` (at least 1) up to 499; without one it
// prints "kein freies Grid mehr<what>, gridmaxanzahl hoeher als 500 setzen!"
// on os and throws 12.
int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, const std::string& what = "");
// The same with the caller's own text for a full table.
int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, full_table_message message);

}  // namespace fq
