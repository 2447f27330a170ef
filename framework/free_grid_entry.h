#pragma once
// The free entries of the grid table. Every component that registers a grid
// of its own finds its entry here; each keeps its own message for a full
// table.
#include <string>

#include "framework/gridinfo_entry.h"

namespace fq {

// What marks an entry as taken: its label (the rule of the components), or
// its file name (the rule of the control-file reader, whose entries are
// named before they are labelled or filled).
enum class taken_by { label, file_name };

// The first free entry from `from` (at least 1) below gridmaxanzahl; 0 when
// there is none or no table.
int FirstFreeGridEntry(const gridinfo_entry* table, int from = 1, taken_by rule = taken_by::label);

// As above; without one it prints "kein freies Grid mehr<what>,
// gridmaxanzahl hoeher als 500 setzen!" on os and throws 12.
int TakeFreeGridEntry(std::ostream& os, const gridinfo_entry* table, int from, const std::string& what = "");

// The text printed for a full table: prefix, the table size 500, suffix.
struct full_table_message {
    const char* prefix;
    const char* suffix;
};

inline constexpr full_table_message kNoFreeGridGerman{"kein freies Grid mehr, gridmaxanzahl hoeher als ",
                                                      " setzen!\n"};
inline constexpr full_table_message kNoMoreFreeGrids{"no more free grids in memeory, (max. ", ")!\n"};

// The same with the caller's own text for a full table.
int TakeFreeGridEntry(std::ostream& os, const gridinfo_entry* table, int from, full_table_message message);

}  // namespace fq
