#pragma once
// The time-step submodels, listed once, in the order a time step runs them.
// Every walk the application makes over them (building, tracer set-up,
// wiring, stepping, the two flushes, tracer release, release, end date) is
// read off this one table. Adding a submodel: a member in ModellApplication,
// its functions in submodel_table.cpp and one row here.
#include <span>
#include <vector>

#include "framework/model_context.h"

class ModellApplication;
class teilmodellklasse;

namespace fq {

// The slots of ModellApplication::fpe_flags: the submodels that keep a
// float-fault flag. The soil's slot decides whether a fault is reported.
enum fpe_slot : int {
    kNoFpeSlot = -1,
    kFpeExposure = 0,
    kFpeEvapotranspiration = 1,
    kFpeSnow = 2,
    kFpeInterception = 3,
    kFpeSoil = 4,
    kFpeIrrigation = 5,
    kFpeGroundwater = 6,
    kFpeRouting = 7,
    kFpeSlotCount = 8,
};

// A submodel's place in each walk, counted from 1; 0: it takes no part.
struct submodel_places {
    int build;
    int tracers;
    int wire;
    int menu_flush;
    int end_flush;
    int tracer_release;
    // Among all components: the pre-processing, the tracer reader and the
    // control-file reader have places of their own (kReleasePlace...).
    int release;
    int end_date;
};

struct submodel_row {
    // The name the submodel is constructed under.
    const char* name;
    // Its slot among ModellApplication::fpe_flags.
    fpe_slot fpe;
    submodel_places at;
    // The tracer set-up ends its set-up: it is on (state 1) afterwards.
    bool on_after_tracers;
    // Built only once the others have set up their tracers (see the table).
    bool built_after_tracers;

    // The submodel, null until built.
    teilmodellklasse* (*get)(const ModellApplication&);
    // Constructs the submodel into its member; returns the constructor's
    // status. zones: the context on the zones of the zone grid.
    int (*create)(ModellApplication&, const char* name, const model_context& zones);
    // Once built: what it takes from the submodels built before it (or null).
    void (*connect)(ModellApplication&);
    // Hands it the arrays and tables of the others (null: nothing to wire).
    void (*wire)(ModellApplication&);
    // Its operations of one time step.
    void (*step)(ModellApplication&, long hour, long day, long month, long year);
    // Deletes it through its own type (there is no virtual destructor).
    void (*destroy)(ModellApplication&);
};

// Places in the release walk of the components that are not submodels.
constexpr int kReleasePlacePrecicorr = 10;
constexpr int kReleasePlaceTracers = 12;
constexpr int kReleasePlaceReader = 13;

std::span<const submodel_row> SubmodelTable();

// The rows that take part in a walk (a member of submodel_places), in the
// walk's order.
std::vector<const submodel_row*> Walk(int submodel_places::*walk);

}  // namespace fq
