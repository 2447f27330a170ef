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

void OnCtrlC(int signal_number);
void OnFloatingPointError(int signal_number, siginfo_t* info, void* context);

// Installs OnCtrlC for SIGINT and OnFloatingPointError for SIGFPE.
void InstallSignalHandlers();
