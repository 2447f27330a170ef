#pragma once
// A file of the meteorological readers, opened binary so that kept positions
// stay exact; lines are read whole whatever their length.
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/held_files.h"

namespace fq {

// Closes on destruction without a report; Close() reports the outcome.
class meteo_file {
public:
    meteo_file() = default;
    explicit meteo_file(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) { fq::NoteInputFile(path, "a station file"); }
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
    // Whether the next character is no line feed (it stays unread).
    bool LoneCrAtEnd();
    std::FILE* f_ = nullptr;
};

}  // namespace fq
