#include "framework/end_write_hook.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fq {
namespace {

// Grids of the last step are written from both parallel sections of the
// step.
std::atomic<bool> armed{false};
std::atomic<long> events{0};

// The event to be killed at; -1 without the variable.
long KillAt() {
    static const long at = [] {
        const char* v = std::getenv("FQ_TEST_KILL_AT_END_WRITE");
        if (v == nullptr || *v == '\0') return -1L;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        return *end == '\0' && n >= 0 ? n : -1L;
    }();
    return at;
}

}  // namespace

void ArmEndWriteEvents(bool on) {
    if (armed && !on && KillAt() >= 0) std::fprintf(stderr, "end write events: %ld\n", events.load());
    armed = on;
    events = 0;
}

void EndWriteEvent() {
    if (!armed || KillAt() < 0) return;
    if (++events == KillAt()) ::raise(SIGKILL);
}

}  // namespace fq
