#pragma once
// Tokens of one line of a meteorological file: they end at blanks, tabs or
// line ends; numbers are converted without locale or stream overhead.
#include <cstdint>
#include <string_view>

namespace fq {

// Walks the tokens of one line.
class token_scanner {
public:
    explicit token_scanner(std::string_view text) : p_(text.data()), e_(text.data() + text.size()) {}
    // The next token, or false when the line has none left.
    bool Next(std::string_view& token);
    // Drops up to k tokens; returns how many were there.
    int Skip(int k);

private:
    const char* p_;
    const char* e_;
};

// Whole-token conversions; a leading '+' is accepted.
bool ParseInt(std::string_view token, std::int64_t& value);
// Converts the leading number of the token (as strtod does).
bool ParseLeadingDouble(std::string_view token, double& value);
bool ParseLeadingFloat(std::string_view token, float& value);
// The whole token as a float ("1,5" is no number).
bool ParseFloat(std::string_view token, float& value);

// Counts the tokens of a line.
int CountTokens(std::string_view text);

}  // namespace fq
