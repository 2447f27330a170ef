#pragma once
// SIGINT and SIGFPE handlers of the program. Both only set flags of the
// current application and write one line with write(2).
#include <atomic>
#include <csignal>

class ModellApplication;

// The application of the run in progress; none between runs.
extern std::atomic<ModellApplication*> current_application;

// Exit status after an arithmetic fault that would recur on return.
inline constexpr int kFpeAbortStatus = 136;

// SIGTERM or SIGHUP received (a batch system ending the job); 0 while none
// came. The time loop ends at the next step boundary, keeping what it wrote.
extern volatile std::sig_atomic_t termination_signal;

// The status a batch system reports for a job ended by that signal.
inline int TerminationStatus(int signal_number) { return 128 + signal_number; }

void OnCtrlC(int signal_number);
void OnTermination(int signal_number);
void OnFloatingPointError(int signal_number, siginfo_t* info, void* context);

// Installs OnCtrlC for SIGINT, OnFloatingPointError for SIGFPE and
// OnTermination for SIGTERM and SIGHUP; a SIGHUP ignored when the program
// started (nohup) stays ignored.
void InstallSignalHandlers();
