/*
 * Builds file names for the coupling by putting a formatted date behind the name or in front of
 * its file part. Both public functions get their stamp from one helper that sizes the text before
 * writing it.
 */
#include "framework/coupling_file_names.h"

#include <cstdio>

namespace fq {

namespace {

template <class... Args>
std::string formatted(const char* format, Args... args) {
    // The first call only measures; the buffer needs one more character for the terminating zero,
    // which the resize drops again.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, args...);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

}  // namespace

std::string DateStampedGridName(const std::string& file_name, long year, long month, long day, long hour,
                                long clock_value) {
    return std::string(file_name).append(
        formatted("_%.4ld_%.2ld_%.2ld_%.2ld_%ld", year, month, day, hour, clock_value));
}

std::string EndOfPeriodName(const std::string& file_name, coupling_period period, int day, int month, int year) {
    const std::size_t cut = file_name.find_last_of("/\\");
    // For "out/gw.grd" the separator is at 3 and split is 4, which gives
    // "out/SumTotal_EndOf_Month_2020_01_gw.grd". Without a separator the stamp leads the name.
    const std::size_t split = cut == std::string::npos ? 0 : cut + 1;
    std::string stamp;
    switch (period) {
        case coupling_period::day:
            stamp = formatted("SumTotal_EndOf_Day_%.04d_%.02d_%.02d_", year, month, day);
            break;
        case coupling_period::month:
            stamp = formatted("SumTotal_EndOf_Month_%.04d_%.02d_", year, month);
            break;
        case coupling_period::year:
            stamp = formatted("SumTotal_EndOf_Year_%.04d_", year);
            break;
    }
    return file_name.substr(0, split).append(stamp).append(file_name.substr(split));
}

}  // namespace fq
