#include "app/file_polling.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace fq {

void WaitWallTicks(long ticks) {
    // An interval below the default would poll the file system flat out; one
    // beyond an hour is taken as an hour, which also keeps the deadline from
    // overflowing.
    ticks = std::clamp(ticks, kShortestWaitTicks, kLongestWaitTicks);
    // A signal may end a sleep early; sleep on to the same deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(ticks);
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

bool FileOpensForReading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace fq
