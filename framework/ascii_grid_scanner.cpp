#include "framework/ascii_grid_scanner.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
inline bool is_space(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

bool ParseGridFloat(std::string_view text, float& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    if (first == last) return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Overflow and underflow: take what strtof makes of it.
        const std::string copy(text);
        char* stop = nullptr;
        value = std::strtof(copy.c_str(), &stop);
        return stop == copy.c_str() + copy.size();
    }
    return ec == std::errc();
}

ascii_grid_scanner::ascii_grid_scanner(std::FILE* file, std::size_t block_bytes)
    : file_(file), buffer_(block_bytes < 256 ? 256 : block_bytes) {}

bool ascii_grid_scanner::Refill() {
    if (at_eof_) return false;
    // Keep the unread rest (a word cut by the block end) at the front.
    const std::size_t rest = end_ - pos_;
    if (rest == buffer_.size()) return false;  // a word longer than a block
    if (rest > 0 && pos_ > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
    pos_ = 0;
    end_ = rest;
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    if (got == 0) at_eof_ = true;
    return got > 0;
}

bool ascii_grid_scanner::NextWordImpl(std::string_view& word) {
    for (;;) {
        while (pos_ < end_ && is_space(buffer_[pos_])) {
            // A lone CR ends a line too (old Mac files).
            if (buffer_[pos_] == '\n' || (buffer_[pos_] == '\r' && pos_ + 1 < end_ && buffer_[pos_ + 1] != '\n'))
                ++line_;
            ++pos_;
        }
        if (pos_ < end_) break;
        if (!Refill()) return false;
    }
    std::size_t stop = pos_;
    for (;;) {
        while (stop < end_ && !is_space(buffer_[stop])) ++stop;
        if (stop < end_ || at_eof_) break;
        const std::size_t scanned = stop - pos_;
        // Refill moves the word to the front even when it finds the end of
        // the file, so its end follows it in either case.
        const bool more = Refill();
        stop = pos_ + scanned;
        if (!more) break;  // end of file, or a word that fills the block
    }
    word = std::string_view(buffer_.data() + pos_, stop - pos_);
    pos_ = stop;
    return true;
}

bool ascii_grid_scanner::NextWord(std::string_view& word) {
    if (!NextWordImpl(word)) {
        last_ = {};
        return false;
    }
    last_ = word;
    return true;
}

bool ascii_grid_scanner::NextFloat(float& value) {
    std::string_view w;
    if (!NextWord(w)) return false;
    return ParseGridFloat(w, value);
}

std::size_t ascii_grid_scanner::ReadFloats(float* values, std::size_t n) {
    std::size_t i = 0;
    while (i < n && NextFloat(values[i])) ++i;
    return i;
}
