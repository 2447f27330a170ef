#pragma once
// Line and token helpers of the meteorological file readers. Lines are read
// whole whatever their length; tokens end at blanks, tabs or line ends.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fq {

// A file opened by one reader; closes on destruction without a report.
// Close() reports whether the close succeeded.
class meteo_file {
public:
    meteo_file() = default;
    explicit meteo_file(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
    ~meteo_file() { if (f_) std::fclose(f_); }
    meteo_file(const meteo_file&) = delete;
    meteo_file& operator=(const meteo_file&) = delete;
    meteo_file(meteo_file&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
    meteo_file& operator=(meteo_file&& o) noexcept;

    bool is_open() const { return f_ != nullptr; }
    std::FILE* get() const { return f_; }
    bool Close();
    bool Seek(std::int64_t position);
    std::int64_t Tell() const;
    // Reads one whole line without its line end; false at the end of the file.
    bool ReadLine(std::string& line);

private:
    std::FILE* f_ = nullptr;
};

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

// Counts the tokens of a line.
int CountTokens(std::string_view text);

}  // namespace fq
