#pragma once
// The number of vegetation layers of the land use: that of the first type
// of the multilayer land-use table, 1 without one. The reader refuses a
// type without layers (110), so the count is at least 1.
#include <algorithm>

namespace fq {

// Table is multilayer_landuse_class (control/), which the framework does
// not see: the template is made where the table is known.
template <class Table>
int VegetationLayers(const Table* multilayer_table) {
    return multilayer_table != nullptr ? std::max(1, multilayer_table[1].layer_count) : 1;
}

}  // namespace fq
