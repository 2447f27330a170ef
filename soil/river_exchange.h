#pragma once
// The exchange of a soil column with the river reach of its cell:
// exfiltration while the groundwater table stands above the river bed,
// re-infiltration from the reach while it stands at or below it.
//
// The reaches are shared by the cells of a reach, which the soil model
// steps one after another in row order, since the first to ask takes what
// a low reach carries. A cell takes its water from the reach's
// `river_infiltration` in one indivisible step that both checks what the
// reach still carries and adds the cell's share, so that no two cells take
// the same water; after the iteration it gives back what its column did
// not keep.
#include "soil/soil_column.h"

namespace fq {

// One iteration's river terms of the column: `river_inflow_per_layer`,
// `exfiltration_per_layer` and their totals.
void RiverExchange(soil_column& c, const soil_type_constants& s, const column_settings& set);

// After the iteration: the reach keeps only what the column kept.
void SettleRiverInfiltration(soil_column& c, const column_settings& set);

// Takes up to wanted from the reach, the cell's own earlier share held
// counted as free again, never more than the reach's `flowm3s` in all;
// the cell's new share. All in m3/s as a mean over the step.
double TakeFromReach(riverflow_record& reach, double wanted, double held);

}  // namespace fq
