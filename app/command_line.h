#pragma once
// The few arguments that are no control file: --help (-h) and --version.
// Every other argument names a control file, as it always did.
#include <iosfwd>

namespace fq {

enum class command_line_request { run, help, version };

// What the arguments ask for: help or the version when any argument is one
// of their words (the control files are then not run).
command_line_request RequestOf(int argc, char** argv);

// The usage message with the options, for --help.
void PrintUsage(std::ostream& os);

}  // namespace fq
