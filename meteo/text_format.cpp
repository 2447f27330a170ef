/*
 * Formats printf-style arguments into a string by measuring the text first and writing it second.
 */
#include "meteo/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace fq {

std::string FormatText(const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    va_list b;
    // The measuring pass uses up a, so the writing pass needs its own copy.
    va_copy(b, a);
    const int n = std::vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, b);
    va_end(b);
    return s;
}

}  // namespace fq
