#pragma once
// What every submodel that keeps a section of its own in the storage
// content file does to read it back and to write it.
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <string>

#include "framework/restart_file_checks.h"

namespace fq {

// The file standing behind section's name line, closed however the reading
// ends. Not open (get() null) when the file is missing, which the soil
// model reports, or when it lacks the section: then
//   [<object>]: no section <section> in <file>; <without_it>
// is told on out and the submodel starts without it.
restart_file_reading OpenStorageSection(const std::string& file, const char* section, const std::string& object,
                                        const char* without_it, std::ostream& out);
// A value of the section that cannot be taken: names it with the file and
// line f stands at, and throws kRestartFileRefused.
[[noreturn]] void RefuseStorageValue(std::FILE* f, const std::string& file, const std::string& what,
                                     std::ostream& out);
// Writes a section behind the ones written so far: its name line, what
// body writes, and the empty line that ends every section. Ctrl-C is
// ignored meanwhile. A file that cannot be written is named on out with
// the section, and kResultFileFailed thrown.
void AppendStorageSection(const std::string& file, const char* section, std::ostream& out,
                          const std::function<void(std::FILE*)>& body);

}  // namespace fq
