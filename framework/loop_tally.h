#pragma once
// Where a run's wall time goes between its parallel loops and the main
// thread alone: the serial remainder caps what more threads can gain, and
// it is measured here on any machine rather than guessed from a profile.
// With FQ_LOOP_TALLY set, the run prints the tally on stderr at its end,
// with the loops that waited longest for their slowest thread; otherwise
// nothing is printed and the cost is a clock read per loop.
#include <typeinfo>

namespace fq {

// One loop of the sources, by the type of its body.
struct loop_site;
loop_site* RegisterLoopSite(const char* name);
template <class Body>
loop_site* LoopSiteOf() {
    static loop_site* const site = RegisterLoopSite(typeid(Body).name());
    return site;
}

struct loop_tally_figures {
    double run_seconds = 0.0;       // since the first step began
    double parallel_seconds = 0.0;  // wall time inside the top-level teams
    long parallel_loops = 0;        // loops run on a team of two or more
    long serial_loops = 0;          // loops the grain kept on one thread
    long steps = 0;
};

// Starts the tally (again) at the first step; the set-up is not counted.
void StartLoopTally();
// A step begins.
void NoteLoopTallyStep();
// A top-level team's loop took wall_seconds, its threads at work
// work_seconds on average (negative: not measured).
void NoteParallelLoop(double wall_seconds, double work_seconds = -1.0, loop_site* site = nullptr);
// A loop ran on the calling thread alone (in seconds, when the tally is
// asked for and the site given).
void NoteSerialLoop(double seconds = -1.0, loop_site* site = nullptr);
// Whether FQ_LOOP_TALLY asks for the tally (then loops on one thread are
// timed too).
bool LoopTallyAsked();

loop_tally_figures LoopTally();

}  // namespace fq
