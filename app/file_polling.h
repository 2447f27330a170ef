#pragma once
// The pieces of the wait for the external model's semaphore file.
#include <string>

namespace fq {

inline constexpr long kShortestWaitTicks = 100;             // 0.1 ms
inline constexpr long kLongestWaitTicks = 3'600'000'000L;   // an hour

// Returns once ticks microseconds of wall time have passed, sleeping
// meanwhile, so that a long wait for the external model costs no
// processor. Counts are held within 0.1 ms and an hour.
void WaitWallTicks(long ticks);

// Whether the file opens for reading; it is closed at once, nothing is read.
bool FileOpensForReading(const std::string& path);

}  // namespace fq
