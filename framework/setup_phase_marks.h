#pragma once
// The phases of a control file's set-up, marked where one ends and the next
// begins, so that a test can end the program at any of them by a signal
// instead of guessing the moment by sleeping: with FQ_TEST_SIGNAL_AT_PHASE=n
// in the environment the program raises SIGTERM on itself at the n-th mark
// (counted from 1 over the whole process), saying so on the console first.
#include <iosfwd>
#include <string>

namespace fq {

// A phase of the set-up ended: name says which, for the console line.
void MarkSetUpPhase(std::ostream& os, const std::string& name);

}  // namespace fq
