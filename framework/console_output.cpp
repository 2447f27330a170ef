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

bool ProgressLineDue(int interval, long hour, float hour_shift) {
    if (interval <= 1) return true;
    return (hour + static_cast<long>(hour_shift)) % interval == 0;
}

std::string ProgressLine(const std::string& name, long hour, long day, long month, long year) {
    char tail[128];
    std::snprintf(tail, sizeof tail, " %ld.%ld.%ld %ld. h (time of meteo data)\n", day, month, year, hour);
    std::string line;
    if (name.size() < 20) line.assign(20 - name.size(), ' ');
    return line.append(name).append(tail);
}

}  // namespace fq
