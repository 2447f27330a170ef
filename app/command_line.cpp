/*
 * Scans the arguments for the two option words and writes the usage text; neither function opens a
 * control file or ends the program.
 */
#include "app/command_line.h"

#include <cstring>
#include <ostream>

namespace fq {

command_line_request RequestOf(int argc, char** argv) {
    command_line_request r = command_line_request::run;
    for (int k = 1; k < argc; ++k) {
        // Help returns at once, while the version is only remembered until the scan ends:
        // "--version --help" therefore gives help, and "a.ctl --version" gives version.
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) return command_line_request::help;
        if (std::strcmp(argv[k], "--version") == 0) r = command_line_request::version;
    }
    return r;
}

void PrintUsage(std::ostream& os) {
    os << "usage: darudizi <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]]\n"
          "\n"
          "Runs the model of each control file in turn, in the working folder: every\n"
          "path inside a control file is relative to it, and the outputs land there.\n"
          "The exit status is that of the last run (0 after a normal run); the\n"
          "README's table of exit codes says what each other code means.\n"
          "\n"
          "options:\n"
          "  -h, --help   print this message and exit\n"
          "  --version    print the version and exit\n";
}

}  // namespace fq
