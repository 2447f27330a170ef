#pragma once
// Console lines that parallel parts of the model may print at the same
// time: every such line goes through one critical section, the same unnamed
// one the time loop uses for the progress lines of its parallel sections.
#include <ostream>
#include <string>

namespace fq {

// Writes text to os inside the program's console critical section.
void WriteLocked(std::ostream& os, const std::string& text);

// Whether the progress line of a step stamped hour is due with a screen
// output interval of interval hours and an hour shift of hour_shift (cut
// toward zero): when the shifted hour is a multiple of the interval, or when
// the progress clock says the interval has passed without a line. Intervals
// below 1 count as 1.
bool ProgressLineDue(int interval, long hour, float hour_shift);

// The time loop advances the progress clock once per step, before the
// submodels step: step_hours of model time pass. The hour of a daily step
// (24) is never a multiple of an interval of 48 hours or more, so such a
// run would print no progress at all; the clock makes the line due once
// the interval has passed since the last due line. Where the hour rule
// fires at least once per interval (every hourly run), nothing changes.
void AdvanceProgressClock(int interval, long hour, float hour_shift, double step_hours);
// A new run starts the clock anew.
void ResetProgressClock();

// "<name right-aligned in 20> <day>.<month>.<year> <hour>. h (time of meteo data)\n"
std::string ProgressLine(const std::string& name, long hour, long day, long month, long year);

// The line a component constructor prints first; call it where the
// component's own source is compiled so that date and time are its own.
inline std::ostream& PrintBuildLine(std::ostream& os, const char* source_unit, const char* date = __DATE__,
                                    const char* time = __TIME__) {
    return os << "file " << source_unit << ", compiled at " << date << ", " << time << "\n";
}

}  // namespace fq
