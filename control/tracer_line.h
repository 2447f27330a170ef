#pragma once
// One tracer line of [substance_transport]: the tracer's name first, then
// keyed parameters in any order. Each key is found as its first occurrence
// anywhere in the line, the name included.
#include <ostream>
#include <string>

#include "framework/tracer_info.h"

namespace fq {

// The first three characters of the line's first word, padded with '_',
// with A to Z turned into lower case.
std::string TracerName(const std::string& line);

// Reads every parameter but the name into info; the decay factors are left
// alone. A missing key, a missing '=', an unreadable value or a wrong unit
// is printed on out and thrown as 56. j is the tracer's number, n the
// number of tracers.
void ParseTracerLine(std::ostream& out, const std::string& line, int j, int n, tracer_info& info);

}  // namespace fq
