/*
 * Switches the process's SIGINT action between ignored, default and the registered handler; a
 * handler is only stored at first and takes effect once armed.
 */
#include "framework/ctrlc_handling.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<fq::signal_handler> registered_handler{nullptr};

void install(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are restarted where possible instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}
}  // namespace

namespace fq {
void SetCtrlCHandler(signal_handler handler) { registered_handler.store(handler); }
void IgnoreCtrlC() { install(SIG_IGN); }
}  // namespace fq

void ArmCtrlCHandler() {
    if (fq::signal_handler h = registered_handler.load()) install(h);
}

void ResetCtrlCHandler() { install(SIG_DFL); }
