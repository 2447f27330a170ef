#pragma once
// Reads the white-space separated words and numbers of a text grid in large
// blocks; numbers are converted without stream formatting.
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

class ascii_grid_scanner {
public:
    // Reads from an open file, starting at its current position.
    explicit ascii_grid_scanner(std::FILE* file, std::size_t block_bytes = std::size_t{1} << 20);

    // The next word; false at the end of the file. The view stays valid until
    // the next call.
    bool NextWord(std::string_view& word);
    // The next word as a number; false at the end of the file or when the
    // word is not a number (then the word is left in LastWord()).
    bool NextFloat(float& value);
    // Reads up to n numbers; returns how many were read before the end of the
    // file or a word that is not a number.
    std::size_t ReadFloats(float* values, std::size_t n);

    // Line (from 1) of the word read last.
    long Line() const { return line_; }
    std::string_view LastWord() const { return last_; }

private:
    bool Refill();
    bool NextWordImpl(std::string_view& word);

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_eof_ = false;
    long line_ = 1;
    std::string_view last_;
};

// Text to float as the C library reads it: a leading '+' is allowed, values
// beyond the float range become +-infinity or 0. False when text is not
// entirely one number.
bool ParseGridFloat(std::string_view text, float& value);
