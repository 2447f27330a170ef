#pragma once
// printf-style formatting into a string, for the texts whose layout the
// statistics headers and progress lines keep from their printf origins.
#include <string>

namespace fq {

std::string FormatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fq
