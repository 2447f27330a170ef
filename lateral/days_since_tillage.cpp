#include "lateral/days_since_tillage.h"

namespace fq {

double DaysSinceTillage(int day, int count, const int* list) {
    if (count < 1 || list == nullptr) return 0.0;
    int last = list[count];
    if (day < last) {
        int k = 1;
        while (k < count && list[k] <= day) ++k;
        // list[k] is the first tillage after day; element 0 stands for last
        // year's last one.
        last = list[k - 1];
    }
    const double days = static_cast<double>(day - last);
    return days > 0.0 ? days : kTillageDayAge;
}

}  // namespace fq
