#pragma once
// A file that takes its name only once it is written whole: the writer
// writes to a temporary file beside it, and Commit renames that over the
// old file once it is flushed and closed without error. A crash, a kill or
// a full disk thus leaves the old file as it was.
#include <cstdio>
#include <string>

namespace fq {

class whole_file {
public:
    enum class status { ok, write_failed, close_failed, rename_failed };

    whole_file() = default;
    // A file never committed is removed, the old one stays.
    ~whole_file();
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;

    // Creates the temporary file beside path, empty; false when it cannot
    // be created.
    bool Open(const std::string& path);
    std::FILE* get() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flushes and closes the temporary file and renames it over the file;
    // on any failure the temporary file is removed and the old file stays.
    status Commit();
    // Removes the temporary file; the old file stays.
    void Discard();

    // The temporary name of path: in the same folder, so that the rename
    // never crosses a file system.
    static std::string TemporaryName(const std::string& path);

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

}  // namespace fq
