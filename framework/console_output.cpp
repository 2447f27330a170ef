/*
 * Keeps console lines whole when threads print in parallel, and decides when progress lines are
 * due. AdvanceProgressClock settles the clock's part once per step; ProgressLineDue only reads it,
 * so repeated calls within a step agree.
 */
#include "framework/console_output.h"

#include <cstdio>

namespace fq {

void WriteLocked(std::ostream& os, const std::string& text) {
#pragma omp critical
    {
        os << text;
        os.flush();
    }
}

namespace {

// Set on the main thread between steps, read by the submodels in the step.
double hours_since_line = 0.0;
bool clock_due = false;

bool HourRuleDue(int interval, long hour, float hour_shift) {
    return (hour + static_cast<long>(hour_shift)) % interval == 0;
}

}  // namespace

bool ProgressLineDue(int interval, long hour, float hour_shift) {
    // Returning here also keeps an interval of 0 out of the modulo.
    if (interval <= 1) return true;
    return clock_due || HourRuleDue(interval, hour, hour_shift);
}

void AdvanceProgressClock(int interval, long hour, float hour_shift, double step_hours) {
    hours_since_line += step_hours;
    const bool by_hour = interval <= 1 || HourRuleDue(interval, hour, hour_shift);
    // With an interval of 48 and daily steps stamped 24, the hours reach 24, then 48, so every
    // second step is due.
    clock_due = !by_hour && hours_since_line >= static_cast<double>(interval);
    if (by_hour || clock_due) hours_since_line = 0.0;
}

void ResetProgressClock() {
    hours_since_line = 0.0;
    clock_due = false;
}

std::string ProgressLine(const std::string& name, long hour, long day, long month, long year) {
    char tail[128];
    std::snprintf(tail, sizeof tail, " %ld.%ld.%ld %ld. h (time of meteo data)\n", day, month, year, hour);
    std::string line;
    // The subtraction is unsigned and would wrap around for longer names.
    if (name.size() < 20) line.assign(20 - name.size(), ' ');
    return line.append(name).append(tail);
}

}  // namespace fq
