/*
 * Finds the grid that holds a lake model's ponded water by trying two labels in order, and throws
 * when neither is registered.
 */
#include "surface/lake_ponding_grid.h"

#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/modelobject.h"

namespace fq {

float** PondingGridForLakes(modelobject& owner) {
    for (const char* label : {fq::labels::kPondingStorage, fq::labels::kPondingStorageTop}) {
        const int i = owner.FindGridIndex(label);
        // Returns the module's own grid rather than a copy, so writes through the pointer change
        // it.
        if (i > 0) return owner.gridinfo[i].grid;
    }
    *owner.out << "\n\n=======================================\n" << "!!!! ERROR !!!! \n\n"
               << "\nLAKE-grid was found, but no POND-Grid. For using lakes,"
               << "\nboth grids as well as the MAXPOND grid must be present."
               << "\n\n=======================================\n";
    throw kControlFileNotOpened;
}

}  // namespace fq
