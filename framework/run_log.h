#pragma once
// "modell.log", to which the components append their notes. A log that
// cannot be opened or written costs its notes but not the rest of the run
// (a note may come from a parallel loop, where no failure may be thrown):
// the first failure gives one warning on the console naming the file, and
// the run, once its other files are written, ends with kResultFileFailed
// instead of as a normal run.
#include <cstdio>
#include <iosfwd>
#include <string>

namespace fq {

inline constexpr const char* kRunLogName = "modell.log";

// Opens the log for appending; null (after the warning) when it cannot be.
std::FILE* OpenRunLog(std::ostream& os);
// Closes it; notes that did not reach the file give the warning.
void CloseRunLog(std::FILE* f, std::ostream& os);
// The warning, once per run; the run is then to end with kResultFileFailed.
void WarnRunLogLost(std::ostream& os);
// Appends text as it is, without a time stamp, so that the log of a run
// stays the same from one run to the next.
void AppendToRunLog(const std::string& text, std::ostream& os);
// At the end of a run: when notes were lost, names the log on os and
// throws kResultFileFailed. Either way the next run starts without a loss.
void ReportRunLogLoss(std::ostream& os);
// At the start of a run: a loss of a run before is not this run's.
void ForgetRunLogLoss();

// A set-up's notes wait in memory (OpenRunLog gives a stream into it), so
// that a set-up that fails or is terminated leaves the log as it was.
void HoldRunLog();
// The set-up is sure: the waiting notes are appended, in their order, and
// notes go to the file from now on.
void ReleaseRunLog(std::ostream& os);
// The set-up did not come to its first step: its notes are dropped.
void DropRunLog();

}  // namespace fq
