#pragma once
// The line of a text file at which it stands, for messages that must say
// where a bad value was read.
#include <cstdio>

namespace fq {

// 1-based line of the current position (0 when the position is unknown);
// the position is kept. Reads the file from its start: for messages only.
long LineOfPosition(std::FILE* f);

}  // namespace fq
