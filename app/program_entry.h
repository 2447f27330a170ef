#pragma once
// The program entry: banner, the loop over control files and the top-level
// handler that turns an error code into the exit status.
#include <string>

// Result of the last run: 0 normal, 99 stopped after a step, or a code.
extern int exit_code;

// The version text with every '$' removed.
std::string PrintableVersionText(std::string text);

// The process status for an error code: the OS keeps only 8 bits, so codes
// outside 1..255 would read as another code or as success.
int ExitStatusFor(int code);

int RunControlFiles(int argc, char** argv);
