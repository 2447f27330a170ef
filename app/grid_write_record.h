#pragma once
// Which component changes which grid of the grid table while the run steps:
// a test mode of the application (ModellApplication::RecordGridWrites).
// Every registered grid's contents are compared with a copy whenever the
// stepping passes from one component to the next; a grid whose contents
// changed in between was written by the component that stepped. A normal
// run builds none.
#include <string>
#include <vector>

#include "framework/gridinfo_entry.h"

namespace fq {

// A grid changed in a part of a step.
struct grid_change {
    std::string label;
    std::string component;
    // The stretch of the step it changed in, counted from 1 at the step's
    // start: a part nested in another splits the outer one in two.
    int stretch = 0;
};

class grid_write_record {
public:
    // table: the grid table, whose grids are nrows x ncols (1-based).
    grid_write_record(const gridinfo_entry* table, int nrows, int ncols);

    // A part of a step on component's account begins (one inside another
    // takes its changes off the outer one's).
    void Enter(std::string component);
    // The part ends and the outer one goes on. An outermost part's changes
    // are noted when the next part begins: between the parts of a step
    // nothing writes grids, so no comparison is spent on the gap.
    void Leave();
    // The step ends: the last part's changes are noted, and those until the
    // next part begins go on nobody's account.
    void EndStep();

    // Every change seen, each label and component once (in the stretch it
    // was first seen in), in the order seen. A grid registered in between is
    // not counted as changed; a grid registered under several labels changes
    // under the first entry's.
    const std::vector<grid_change>& Changes() const { return changes_; }

private:
    struct entry_copy {
        std::string label;             // empty: a free entry
        const void* values = nullptr;  // the grid, else the stack
        std::vector<float> contents;
    };
    // Notes the changes since the last pass on the part that had them and
    // takes the copies anew.
    void Pass();
    // Entry i's cells, row by row (a stack's layers cell by cell), into to;
    // true when they differ from what to held.
    bool Take(int i, std::vector<float>& to) const;

    const gridinfo_entry* table_;
    int nrows_, ncols_;
    std::vector<std::string> open_;  // the parts begun and not ended, innermost last
    std::string component_;           // whose the changes are since the last pass
    std::vector<entry_copy> copies_;  // by entry
    int stretch_ = 0;                 // of the changes since the last pass
    std::vector<grid_change> changes_;
};

}  // namespace fq
