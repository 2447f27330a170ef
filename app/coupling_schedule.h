#pragma once
// When the time loop exchanges grids with the external model.
#include "framework/calendar_date.h"

namespace fq {

// An exchange is due every step with 'I', and with 'H', 'D', 'M' or 'Y'
// when the hour, day, month or year of date differs from that of the last
// exchange.
bool ExchangeDue(char interval, const calendar_date& date, const calendar_date& last);

// Which periods have ended since the last exchange: the day (month, year)
// of date differs from that of the last exchange, or the run has ended.
struct ended_periods {
    bool day = false, month = false, year = false;
};
ended_periods EndedPeriods(const calendar_date& date, const calendar_date& last, bool run_ended);

}  // namespace fq
