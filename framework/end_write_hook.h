#pragma once
// A hook for the tests that kill a run while it writes its end files: with
// FQ_TEST_KILL_AT_END_WRITE=n in the environment the process raises
// SIGKILL on itself at the n-th event of its end writing (a grid half
// written, a temporary file before and after its rename, a section begun,
// the storage content file before its rename). With n = 0, or n beyond the
// last event, the run goes on and tells the number of events on the
// standard error at the end. Without the variable nothing happens.
namespace fq {

// The end writing begins (true) or is over (false); events count only
// in between.
void ArmEndWriteEvents(bool on);
// One event of the end writing.
void EndWriteEvent();

}  // namespace fq
