#pragma once
// A label, file piece or series name of one layer or tracer: the stem (a
// fq::labels prefix or a series name) followed by the number, as
// "pot_transpiration" 2 -> "pot_transpiration2".
#include <string>

namespace fq {

inline std::string Numbered(const char* stem, int k) { return std::string(stem) + std::to_string(k); }

}  // namespace fq
