#pragma once
// The lake check that the surface submodels share.

class modelobject;

namespace fq {

// The ponding grid of a lake model: "ponding_storage", else
// "ponding_storage_top"; without either the lake grid is of no use: a
// message and error 28.
float** PondingGridForLakes(modelobject& owner);

}  // namespace fq
