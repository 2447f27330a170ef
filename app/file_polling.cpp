#include "app/file_polling.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace fq {

void WaitWallTicks(long ticks) {
    if (ticks <= 0) {
        std::this_thread::yield();
        return;
    }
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
