#pragma once
// The pieces of the wait for the external model's semaphore file.
#include <string>

namespace fq {

// Returns once ticks microseconds of wall time have passed, sleeping
// meanwhile, so that a long wait for the external model costs no
// processor. A count of 0 or less only yields.
void WaitWallTicks(long ticks);

// Whether the file opens for reading; it is closed at once, nothing is read.
bool FileOpensForReading(const std::string& path);

}  // namespace fq
