#pragma once
// A file that takes its name only once it is written whole: the writer
// writes to a temporary file beside it, and Commit renames that over the
// old file once it is flushed and closed without error. A crash, a kill or
// a full disk thus leaves the old file as it was.
//
// The temporary file is the program's own: "<name>.fqtmp-<pid>-<6 letters
// or digits>" in the target's folder, created anew (never an existing file,
// never through a link), so that no leftover and no input of that name is
// ever written. A leftover of a killed run is removed by SweepLeftovers.
// Tests put a device or named pipe in place of one file's temporary file
// with FQ_WHOLE_FILE_STAND_IN="<file name>=<path>" (/dev/full for a full
// disk, a pipe to hold the run while it writes); such a file is never
// renamed into place.
#include <cstdio>
#include <string>
#include <vector>

namespace fq {

class whole_file {
public:
    enum class status { ok, write_failed, close_failed, rename_failed };

    whole_file() = default;
    // A file never committed is removed, the old one stays.
    ~whole_file();
    whole_file(const whole_file&) = delete;
    whole_file& operator=(const whole_file&) = delete;

    // Creates the temporary file beside path, empty; false (errno set) when
    // it cannot be created or when path is a file nobody may write (EACCES),
    // which the run must not replace.
    bool Open(const std::string& path);
    std::FILE* get() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flushes and closes the temporary file and renames it over the file;
    // on any failure the temporary file is removed, the old file stays and
    // errno tells why.
    status Commit();
    // Removes the temporary file; the old file stays.
    void Discard();

    // Whether a file name (no folder) has the form of a temporary file.
    static bool IsTemporaryName(const std::string& file_name);
    // Whether path exists as a file that nobody may write (the mode bits:
    // a run as root may write anything).
    static bool IsReadOnly(const std::string& path);
    // Removes in folder the temporary files that runs no longer going left:
    // only plain files of this user; any other file of that form is left,
    // with a line on notes naming it. Files of a run still going are
    // not touched.
    static void SweepLeftovers(const std::string& folder, std::vector<std::string>& notes);

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool stand_in_ = false;
};

}  // namespace fq
