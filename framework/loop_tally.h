#pragma once
// Where a run's wall time goes between its parallel loops and the main
// thread alone: the serial remainder caps what more threads can gain, and
// it is measured here on any machine rather than guessed from a profile.
// With FQ_LOOP_TALLY set, the run prints the tally on stderr at its end;
// otherwise nothing is printed and the cost is a clock read per loop.

namespace fq {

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
// A top-level team's loop took wall_seconds.
void NoteParallelLoop(double wall_seconds);
// A loop ran on the calling thread alone.
void NoteSerialLoop();

loop_tally_figures LoopTally();

}  // namespace fq
