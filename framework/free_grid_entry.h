#pragma once
// The free entry of the grid table for a submodel that registers a grid
// of its own.
#include <string>

#include "framework/gridinfo_entry.h"

namespace fq {

// The first free entry from `from` (at least 1) up to 499; without one it
// prints "kein freies Grid mehr<what>, gridmaxanzahl hoeher als 500 setzen!"
// on os and throws 12.
int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, const std::string& what = "");

}  // namespace fq
