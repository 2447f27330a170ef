/*
 * Appends schedule dates, keeping month, day and amount equally long behind an unused element 0.
 */
#include "control/irrigation_type_class.h"

void irrigation_type_class::AddDate(long m, long d, double mm) {
    if (month.empty()) {
        month.assign(1, 0);
        day.assign(1, 0);
        amount.assign(1, 0.0);
    }
    month.push_back(m);
    day.push_back(d);
    amount.push_back(mm);
    tabcnt = static_cast<int>(month.size()) - 1;
}
