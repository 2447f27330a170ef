/*
 * Splits a line into tokens and converts tokens to numbers with std::from_chars. The tokens are
 * views into the scanned text, not copies, so that text must outlive them. ParseInt and ParseFloat
 * want the whole token to be a number, while the two Leading variants ignore what follows it.
 */
#include "meteo/token_scanner.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace fq {

namespace {
inline bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view DropPlus(std::string_view t) {
    // std::from_chars takes a minus sign but no plus sign, so the plus has to go first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    return t;
}
}  // namespace

bool token_scanner::Next(std::string_view& token) {
    while (p_ < e_ && IsSeparator(*p_)) ++p_;
    if (p_ == e_) return false;
    const char* b = p_;
    while (p_ < e_ && !IsSeparator(*p_)) ++p_;
    token = std::string_view(b, static_cast<std::size_t>(p_ - b));
    return true;
}

int token_scanner::Skip(int k) {
    std::string_view t;
    int n = 0;
    while (n < k && Next(t)) ++n;
    return n;
}

bool ParseInt(std::string_view token, std::int64_t& value) {
    token = DropPlus(token);
    const char* e = token.data() + token.size();
    auto r = std::from_chars(token.data(), e, value);
    // "12a" is refused: the conversion succeeds, but r.ptr stops at the a, before e.
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseLeadingDouble(std::string_view token, double& value) {
    token = DropPlus(token);
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    // "1,5" gives 1 here, since the end of the conversion is not compared with the end of the
    // token.
    return r.ec == std::errc();
}

bool ParseLeadingFloat(std::string_view token, float& value) {
    token = DropPlus(token);
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    return r.ec == std::errc();
}

bool ParseFloat(std::string_view token, float& value) {
    token = DropPlus(token);
    const char* e = token.data() + token.size();
    auto r = std::from_chars(token.data(), e, value);
    // This test also holds for numbers out of range: from_chars then leaves value alone but still
    // moves ptr past the number.
    if (r.ptr != e) return false;
    // A number beyond the float range is a number all the same (an
    // infinity, or 0 below it).
    if (r.ec == std::errc::result_out_of_range) value = std::strtof(std::string(token).c_str(), nullptr);
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

int CountTokens(std::string_view text) {
    token_scanner s(text);
    std::string_view t;
    int n = 0;
    while (s.Next(t)) ++n;
    return n;
}

}  // namespace fq
