#pragma once
// Why an output file could not be created, as a line that tells the user
// what to change: the error message of the open names only the path.
#include <string>

namespace fq {

// The line for a file that did not open for writing with errno error: its
// folder does not exist, is no folder or is not writable (or the file
// itself is not), else the system's reason. Ends with a line break.
std::string OutputOpenFailure(const std::string& path, int error);

}  // namespace fq
