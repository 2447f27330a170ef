#include "framework/content_hash.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace fq {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ULL;

// Little-endian, whatever the machine, so that a file hashes the same
// everywhere.
std::uint64_t Word(const unsigned char* p) {
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    return w;
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The shift feeds the high bits back into the low ones, which the multiply
// alone never reaches: without it two sign bits flipped in two words would
// cancel.
void content_hash::AddWord(std::uint64_t w) {
    h_ = (h_ ^ w) * kPrime;
    h_ ^= h_ >> 32;
}

void content_hash::Add(const unsigned char* bytes, std::size_t n) {
    bytes_ += n;
    while (pending_count_ > 0 && pending_count_ < 8 && n > 0) {
        pending_[pending_count_++] = *bytes++;
        --n;
    }
    if (pending_count_ == 8) {
        AddWord(Word(pending_));
        pending_count_ = 0;
    }
    for (; n >= 8; n -= 8, bytes += 8) AddWord(Word(bytes));
    while (n > 0) {
        pending_[pending_count_++] = *bytes++;
        --n;
    }
}

std::uint64_t content_hash::Value() const {
    std::uint64_t h = h_;
    for (std::size_t i = 0; i < pending_count_; ++i) h = (h ^ pending_[i]) * kPrime;
    h = (h ^ bytes_) * kPrime;
    return h ^ (h >> 29);
}

bool HashFile(const std::string& path, std::uint64_t& hash, std::uint64_t& bytes) {
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::vector<unsigned char> buffer(std::size_t{1} << 20);
    content_hash h;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f.get())) > 0;) h.Add(buffer.data(), n);
    if (std::ferror(f.get()) != 0) return false;
    hash = h.Value();
    bytes = h.Bytes();
    return true;
}

std::string HashText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace fq
