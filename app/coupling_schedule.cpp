/*
 * Decides from calendar fields alone, testing for inequality rather than elapsed time, so a step
 * that jumps past a boundary still counts.
 */
#include "app/coupling_schedule.h"

namespace fq {

bool ExchangeDue(char interval, const calendar_date& date, const calendar_date& last) {
    switch (interval) {
        case 'I': return true;
        case 'H': return date.hour != last.hour;
        case 'D': return date.day != last.day;
        case 'M': return date.month != last.month;
        case 'Y': return date.year != last.year;
        // A letter outside these five, lower case included, never makes an exchange due.
        default: return false;
    }
}

ended_periods EndedPeriods(const calendar_date& date, const calendar_date& last, bool run_ended) {
    return {run_ended || date.day != last.day, run_ended || date.month != last.month,
            run_ended || date.year != last.year};
}

}  // namespace fq
