#include "soil/column_lanes.h"

#include "soil/richards_solver.h"

namespace fq {

bool column_lanes::Usable(const soil_type_constants&, const column_settings&) { return true; }

column_lanes::column_lanes(int) {}

void column_lanes::Begin(const soil_type_constants& s, const column_settings& set) {
    soil_ = &s;
    set_ = &set;
}

void column_lanes::Load(int lane, soil_column& c) {
    columns_[lane] = &c;
    loaded_ |= 1u << lane;
}

unsigned column_lanes::Step() {
    // Stand-in until the vector form: each loaded lane's whole iteration.
    unsigned ended = 0;
    for (int l = 0; l < kLanes; ++l) {
        if (!(loaded_ >> l & 1u) || (ended_ >> l & 1u)) continue;
        iterations_[l] = IterateColumn(*columns_[l], *soil_, *set_);
        ended |= 1u << l;
    }
    ended_ |= ended;
    return ended;
}

int column_lanes::Store(int lane) {
    loaded_ &= ~(1u << lane);
    ended_ &= ~(1u << lane);
    columns_[lane] = nullptr;
    return iterations_[lane];
}

}  // namespace fq
