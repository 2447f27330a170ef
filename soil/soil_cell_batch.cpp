/*
 * Builds the records of one thread's lanes; reserving first lets all kLanes records be constructed
 * in place, without moving any during growth.
 */
#include "soil/soil_cell_batch.h"

namespace fq {

soil_cell_lane::soil_cell_lane(int layers, int vegetation_layers)
    : column(layers, vegetation_layers),
      input(vegetation_layers),
      transpiration(static_cast<std::size_t>(vegetation_layers) + 1, 0.0f) {}

soil_cell_batch::soil_cell_batch(int layers, int vegetation_layers) : engine_(layers) {
    lanes_.reserve(kLanes);
    for (int l = 0; l < kLanes; ++l) lanes_.emplace_back(layers, vegetation_layers);
}

}  // namespace fq
