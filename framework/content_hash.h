#pragma once
// A 64-bit hash of a file's bytes, cheap enough to take of every end grid
// and stack of a run: one multiply and one shift per 8 bytes. It ties a
// restart file to the storage content file that lists it; it guards
// against a file of another run or a kill, not against an attacker.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fq {

class content_hash {
public:
    // Adds bytes to the hash; any split of the same bytes into calls gives
    // the same hash.
    void Add(const unsigned char* bytes, std::size_t n);
    // The hash of the bytes added so far (their number included).
    std::uint64_t Value() const;
    std::uint64_t Bytes() const { return bytes_; }

private:
    void AddWord(std::uint64_t w);

    std::uint64_t h_ = 0xcbf29ce484222325ULL;
    std::uint64_t bytes_ = 0;
    unsigned char pending_[8] = {};
    std::size_t pending_count_ = 0;
};

// The hash and size of a file; false when it cannot be read whole.
bool HashFile(const std::string& path, std::uint64_t& hash, std::uint64_t& bytes);
// A hash as the storage content file gives it: 16 hexadecimal digits.
std::string HashText(std::uint64_t hash);

}  // namespace fq
