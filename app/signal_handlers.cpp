#include "app/signal_handlers.h"

#include <unistd.h>

#include "app/modapuzr.h"
#include "framework/ctrlc_handling.h"

std::atomic<ModellApplication*> current_application{nullptr};
volatile std::sig_atomic_t termination_signal = 0;

namespace {
void say(const char* text, std::size_t n) {
    // Nothing sensible is left to do when the console is gone.
    if (::write(STDOUT_FILENO, text, n) < 0) return;
}

// Address of the last float fault that returned: a second fault there
// means the instruction faults again on every return.
std::atomic<void*> last_fault_address{nullptr};
}  // namespace

void OnCtrlC(int signal_number) {
    // A second Ctrl-C may already be bound for another thread when this one
    // is taken, and its handler run only later, when the menu has set the
    // run state back to 0. Swapping in "ignore" in one step lets only the
    // press that found the handler installed count.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    if (sigaction(signal_number, &ignore, &before) != 0) return;
    if (before.sa_handler != OnCtrlC) {
        // Not ours to change: a file operation or the menu holds Ctrl-C.
        if (before.sa_handler != SIG_IGN) sigaction(signal_number, &before, nullptr);
        return;
    }
    ModellApplication* app = current_application.load();
    if (app == nullptr) return;
    if (app->run_state == 0) {
        app->run_state = 1;
        static const char msg[] = "\nCntr-C pressed! please wait...\n\n";
        say(msg, sizeof msg - 1);
    }
}

void OnFloatingPointError(int, siginfo_t* info, void*) {
    // SA_RESETHAND is not used, so the handler stays installed.
    static const char msg[] = "floating point error\n";
    ModellApplication* app = current_application.load();
    if (app != nullptr) {
        volatile std::sig_atomic_t* soil = app->fpe_flags[fq::kFpeSoil];
        if (soil == nullptr || *soil == 0) {
            for (volatile std::sig_atomic_t* f : app->fpe_flags)
                if (f != nullptr) *f = 1;
            say(msg, sizeof msg - 1);
        }
    } else {
        say(msg, sizeof msg - 1);
    }
    const bool integer_fault =
        info != nullptr && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF);
    void* where = info != nullptr ? info->si_addr : nullptr;
    if (integer_fault || (where != nullptr && last_fault_address.exchange(where) == where)) {
        // Returning would re-execute the faulting instruction for ever.
        static const char stop[] = "arithmetic fault cannot be resumed, run aborted\n";
        say(stop, sizeof stop - 1);
        _exit(kFpeAbortStatus);
    }
}

void OnTermination(int signal_number) {
    // The first signal counts; the run stops after the step in progress.
    if (termination_signal == 0) termination_signal = signal_number;
}

void InstallSignalHandlers() {
    fq::SetCtrlCHandler(OnCtrlC);
    ArmCtrlCHandler();
    struct sigaction sa {};
    sa.sa_sigaction = OnFloatingPointError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGFPE, &sa, nullptr);
    struct sigaction term {};
    term.sa_handler = OnTermination;
    sigemptyset(&term.sa_mask);
    term.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &term, nullptr);
    // A run started under nohup was asked to outlive its terminal: a hangup
    // that the program inherited as ignored stays ignored.
    static const bool hangup_ignored = [] {
        struct sigaction before {};
        return sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
    }();
    if (!hangup_ignored) sigaction(SIGHUP, &term, nullptr);
}
