#include "framework/setup_phase_marks.h"

#include <csignal>
#include <cstdlib>
#include <ostream>

namespace fq {
namespace {

// The mark to signal at; 0 when no test asks for one.
long SignalledMark() {
    const char* text = std::getenv("FQ_TEST_SIGNAL_AT_PHASE");
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && n > 0 ? n : 0;
}

}  // namespace

void MarkSetUpPhase(std::ostream& os, const std::string& name) {
    static const long signalled = SignalledMark();
    static long marks = 0;
    if (signalled == 0 || ++marks != signalled) return;
    os << "test hook: SIGTERM at set-up phase " << marks << " (" << name << ")" << std::endl;
    std::raise(SIGTERM);
}

}  // namespace fq
