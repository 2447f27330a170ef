/*
 * Allocates one extra row and column, so that indices can start at 1.
 */
#include "meteo/lookup_grids.h"

namespace fq {

lookup_grids::lookup_grids(int nrows, int ncols)
    : nrows_(nrows),
      ncols_(ncols),
      cells_(static_cast<std::size_t>(nrows + 1) * static_cast<std::size_t>(ncols + 1)) {}

}  // namespace fq
