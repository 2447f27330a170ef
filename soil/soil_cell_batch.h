#pragma once
// Cells of one soil type stepped side by side, a cell to a lane of the
// column engine: a free lane takes the next cell, every loaded lane iterates,
// and a lane whose iteration ended goes on with its cell's next sub-step
// or hands the cell's results back and takes the next cell. Each cell gets
// the bytes that StepSoilCell gives it alone.
//
// The source that hands the cells out and takes their results is a type
// of the caller's with
//   bool Fill(soil_cell_lane& lane);  // the next cell's input and state into
//                                     // the lane; false when none is left
//   void Store(soil_cell_lane& lane, const soil_cell_result& r);  // the cell's
//                                     // results, the lane's records still its
// Both are called on the stepping thread, between two steps of the lanes.
#include <bit>
#include <ostream>
#include <vector>

#include "soil/column_lanes.h"
#include "soil/soil_cell_stepper.h"

namespace fq {

// What one lane works with while a cell steps in it.
struct soil_cell_lane {
    soil_cell_lane(int layers, int vegetation_layers);
    soil_column column;
    soil_cell_input input;
    soil_cell_state state;             // the source's to fill, tracers included
    std::vector<float> transpiration;  // vegetation layers 0..nveg
    cell_tracers tracers;              // sized by the caller; no substances: empty
    soil_cell_stepper stepper;
    long cell = 0;  // the source's mark of the cell in the lane
};

// The loop of the lanes over the cells that source hands out; lane[0..]
// are the records of the engine's lanes. No lane is left loaded, not even
// when the source throws.
template <class Lanes, class Source>
void StepCellsInLanes(Lanes& lanes, soil_cell_lane* lane, const soil_type_constants& s, const step_settings& set,
                      std::ostream* messages, Source& source) {
    static_assert(Lanes::kLanes >= 1 && Lanes::kLanes <= 32);
    lanes.Begin(s, set.column);
    unsigned free = Lanes::kLanes == 32 ? ~0u : (1u << Lanes::kLanes) - 1u;
    unsigned ended = 0;  // ended and not yet stored
    bool more = true;
    try {
        for (;;) {
            while (more && free != 0) {
                const int l = std::countr_zero(free);
                soil_cell_lane& x = lane[l];
                if (!source.Fill(x)) {
                    more = false;
                    break;
                }
                x.stepper.Begin(x.column, s, set, x.input, x.state, x.transpiration.data(), messages);
                x.stepper.SetUpSubstep();
                lanes.Load(l, x.column);
                free &= free - 1u;
            }
            if (lanes.Loaded() == 0) return;
            ended = lanes.Step();
            while (ended != 0) {
                const int l = std::countr_zero(ended);
                ended &= ended - 1u;
                soil_cell_lane& x = lane[l];
                x.stepper.TakeIteration(lanes.Store(l));
                if (x.stepper.More()) {
                    x.stepper.SetUpSubstep();
                    lanes.Load(l, x.column);
                } else {
                    source.Store(x, x.stepper.End());
                    free |= 1u << l;
                }
            }
        }
    } catch (...) {
        // The cells in the lanes are given up; the next Begin finds every
        // lane free.
        for (; ended != 0; ended &= ended - 1u) lanes.Store(std::countr_zero(ended));
        while (lanes.Loaded() != 0)
            for (unsigned e = lanes.Step(); e != 0; e &= e - 1u) lanes.Store(std::countr_zero(e));
        throw;
    }
}

// One thread's lanes: the column engine with the records of its lanes.
class soil_cell_batch {
public:
    static constexpr int kLanes = column_lanes::kLanes;

    soil_cell_batch(int layers, int vegetation_layers);
    soil_cell_batch(const soil_cell_batch&) = delete;
    soil_cell_batch& operator=(const soil_cell_batch&) = delete;

    soil_cell_lane& Lane(int l) { return lanes_[static_cast<std::size_t>(l)]; }
    const soil_cell_lane& Lane(int l) const { return lanes_[static_cast<std::size_t>(l)]; }

    // The cells source hands out, all of soil type s, through the lanes.
    template <class Source>
    void Step(const soil_type_constants& s, const step_settings& set, std::ostream* messages, Source& source) {
        StepCellsInLanes(engine_, lanes_.data(), s, set, messages, source);
    }

private:
    column_lanes engine_;
    std::vector<soil_cell_lane> lanes_;  // kLanes
};

}  // namespace fq
