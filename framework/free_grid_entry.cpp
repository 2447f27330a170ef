#include "framework/free_grid_entry.h"

#include <algorithm>
#include <ostream>

namespace fq {

int TakeFreeGridEntry(std::ostream& os, gridinfo_entry* table, int from, const std::string& what) {
    if (table != nullptr)
        for (int k = std::max(from, 1); k < gridmaxanzahl; ++k)
            if (!table[k].label) return k;
    os << "kein freies Grid mehr" << what << ", gridmaxanzahl hoeher als " << gridmaxanzahl << " setzen!\n";
    throw 12;
}

}  // namespace fq
