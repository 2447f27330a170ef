#pragma once
// The subbasins' recession constants as the section gives them and as the
// runoff concentration uses them.

namespace fq {

// Hours to minutes; below 0.001 h the storage would not hold its water
// over a step, so the constant becomes 0.06 min.
inline float RecessionMinutes(float hours) { return hours >= 0.001f ? hours * 60.0f : 0.06f; }

// The baseflow's recession with depth [m] is kept as its inverse; a
// negative value means no recession (0). 0 itself has no finite inverse
// and is refused by the reader.
inline float InverseRecession(float metres) { return metres > 0.0f ? 1.0f / metres : 0.0f; }

}  // namespace fq
