#include "framework/free_grid_entry.h"

#include <algorithm>
#include <ostream>

namespace fq {

namespace {
int FirstFree(gridinfo_entry* table, int from) {
    if (table != nullptr)
        for (int k = std::max(from, 1); k < gridmaxanzahl; ++k)
            if (!table[k].label) return k;
    return 0;
}
}  // namespace

int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, const std::string& what) {
    if (const int k = FirstFree(table, from)) return k;
    os << "kein freies Grid mehr" << what << ", gridmaxanzahl hoeher als " << gridmaxanzahl << " setzen!\n";
    throw 12;
}

int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, full_table_message message) {
    if (const int k = FirstFree(table, from)) return k;
    os << message.prefix << gridmaxanzahl << message.suffix;
    throw 12;
}

}  // namespace fq
