/*
 * Allocates the grid table and frees it; freeing null does nothing.
 */
#include "framework/gridinfo_entry.h"

#include <new>

gridinfo_entry* NewGridTable() { return new (std::nothrow) gridinfo_entry[gridmaxanzahl + 1]; }

void DeleteGridTable(gridinfo_entry* table) { delete[] table; }
