#pragma once
// Ctrl-C handling around file work. The application registers its SIGINT
// handler once; file readers and writers of every subsystem then leave
// Ctrl-C ignored, at its default action, or armed again.

namespace fq {
using signal_handler = void (*)(int);
// The handler that ArmCtrlCHandler installs (none: arming does nothing).
void SetCtrlCHandler(signal_handler handler);
// Ctrl-C does nothing while a file is read or written.
void IgnoreCtrlC();
}  // namespace fq

// Installs the registered Ctrl-C handler for SIGINT.
void ArmCtrlCHandler();
// SIGINT back to the system's default action: Ctrl-C ends the process.
void ResetCtrlCHandler();
