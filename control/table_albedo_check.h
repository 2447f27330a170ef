#pragma once
// With a land-use table the albedo grid is filled from the table's Albedo
// series (layer 1), whatever the albedo grid file held: a value outside the
// albedo's range is refused at the table entry that gave it, not at the grid
// file, which the table replaced.
#include "control/landuse_class.h"
#include "framework/modelobject.h"

namespace fq {

// Every Albedo value of each land use found in a domain cell of layer 1 must
// lie in the albedo grid's range; else refused naming the entry, its code
// and the sample day, code 29. Nothing without a land-use table.
void CheckTableAlbedo(modelobject& m, const landuse_class* table);

}  // namespace fq
