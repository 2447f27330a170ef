/*
 * Reads whole lines from a file, cuts them into tokens and converts tokens to numbers.
 * token_scanner moves along the caller's characters and its tokens are views into them, so the
 * line must stay alive and unchanged while they are used. The parsers take one such token and
 * report failure by returning false.
 */
#include "meteo/meteo_text_line.h"

#include <charconv>
#include <cstdlib>
#include <sys/types.h>

namespace fq {

namespace {
// The CR counts as well, since ReadLine removes just the LF of a CR LF end.
inline bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// std::from_chars does not accept a leading plus.
std::string_view DropPlus(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    return t;
}
}  // namespace

meteo_file& meteo_file::operator=(meteo_file&& o) noexcept {
    if (this != &o) {
        if (f_) std::fclose(f_);
        f_ = o.f_;
        o.f_ = nullptr;
    }
    return *this;
}

bool meteo_file::Close() {
    if (!f_) return true;
    const int rc = std::fclose(f_);
    // Cleared even when the close fails, so that the destructor does not close it again.
    f_ = nullptr;
    return rc == 0;
}

bool meteo_file::Seek(std::int64_t position) { return fseeko(f_, static_cast<off_t>(position), SEEK_SET) == 0; }

std::int64_t meteo_file::Tell() const { return static_cast<std::int64_t>(ftello(f_)); }

bool meteo_file::ReadLine(std::string& line) {
    line.clear();
    char chunk[8192];
    bool any = false;
    while (std::fgets(chunk, sizeof chunk, f_)) {
        any = true;
        std::string_view piece(chunk);
        if (!piece.empty() && piece.back() == '\n') {
            piece.remove_suffix(1);
            line.append(piece);
            return true;
        }
        line.append(piece);
    }
    // A last line without a line feed still counts; false means nothing was read.
    return any;
}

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
    // The token 12abc gives false, yet value then already holds 12: use it after true only.
    return r.ec == std::errc() && r.ptr == e;
}

// Text after the number is ignored: 3.5mm gives 3.5.
bool ParseLeadingDouble(std::string_view token, double& value) {
    token = DropPlus(token);
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    return r.ec == std::errc();
}

bool ParseLeadingFloat(std::string_view token, float& value) {
    token = DropPlus(token);
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    return r.ec == std::errc();
}

int CountTokens(std::string_view text) {
    token_scanner s(text);
    std::string_view t;
    int n = 0;
    while (s.Next(t)) ++n;
    return n;
}

}  // namespace fq
