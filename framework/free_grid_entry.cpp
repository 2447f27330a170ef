/*
 * Searches the grid table in ascending order for a free entry; the Take functions turn a result of
 * 0 into a message and an exception. Nothing is marked here: until the caller sets the entry's
 * label, the next search finds it again.
 */
#include "framework/free_grid_entry.h"

#include <algorithm>
#include <ostream>

#include "framework/error_codes.h"

namespace fq {

int FirstFreeGridEntry(const gridinfo_entry* table, int from, taken_by rule) {
    if (table == nullptr) return 0;
    // Entry 0 is never handed out, so 0 can stand for none.
    for (int k = std::max(from, 1); k < gridmaxanzahl; ++k) {
        const bool free = rule == taken_by::label ? !table[k].label : table[k].file_name.empty();
        if (free) return k;
    }
    return 0;
}

int TakeFreeGridEntry(std::ostream& os, const gridinfo_entry* table, int from, const std::string& what) {
    const int k = FirstFreeGridEntry(table, from);
    if (k != 0) return k;
    os << "kein freies Grid mehr" << what << ", gridmaxanzahl hoeher als " << gridmaxanzahl << " setzen!\n";
    throw kGridTableFull;
}

int TakeFreeGridEntry(std::ostream& os, const gridinfo_entry* table, int from, full_table_message message) {
    if (const int k = FirstFreeGridEntry(table, from)) return k;
    os << message.prefix << gridmaxanzahl << message.suffix;
    throw kGridTableFull;
}

}  // namespace fq
