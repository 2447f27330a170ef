#pragma once
// Dates compare by key: every month counts 31 days, so keys order dates
// correctly, but differences of keys are not durations.

namespace fq {

inline constexpr long kDateKeyYear = 8928;  // 12 * 31 * 24
inline constexpr long kDateKeyMonth = 744;  // 31 * 24
inline constexpr long kDateKeyDay = 24;

constexpr long date_key(long year, long month, long day, long hour) {
    return year * kDateKeyYear + month * kDateKeyMonth + day * kDateKeyDay + hour;
}

}  // namespace fq
