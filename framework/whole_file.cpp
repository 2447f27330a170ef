/*
 * Writes new content under a temporary name next to the target and moves it into place by a
 * rename. Open creates the temporary file, the caller writes through the stream, and Commit or
 * Discard ends the write; file_ is non-null only in between and tells whether anything is left to
 * close. The temporary name carries the process id, which SweepLeftovers reads back to find out
 * whether the maker still runs, so UniqueName and IsTemporaryName must agree on the form of the
 * name.
 */
#include "framework/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/end_write_hook.h"

namespace fq {
namespace {

constexpr const char kMark[] = ".fqtmp-";
// sizeof counts the terminating zero as well, hence the - 1: the mark is 7 characters long.
constexpr std::size_t kMarkLength = sizeof kMark - 1;
constexpr std::size_t kUniqueLength = 6;
constexpr int kCreateAttempts = 100;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Digits(const std::string& s, std::size_t from, std::size_t to) {
    // An empty range is no number, so "x.fqtmp--abc123", which has no pid, is not taken for a
    // temporary file.
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool Alphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process that made a temporary file of name (0 when it is none).
long MakerOf(const std::string& name) {
    if (!whole_file::IsTemporaryName(name)) return 0;
    // The form is already checked, so digits follow the mark and strtol stops at the dash:
    // "a.fqtmp-123-0000ab" gives 123.
    const std::size_t at = name.rfind(kMark) + kMarkLength;
    return std::strtol(name.c_str() + at, nullptr, 10);
}

std::string UniqueName(const std::string& path) {
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static std::atomic<unsigned long long> counter{0};
    // The counter makes the value differ between two calls of this process that read the same
    // clock tick.
    unsigned long long v = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    std::string unique;
    // Takes the six lowest base-62 digits of v, so two names can still coincide; Open notices that
    // and tries again.
    for (std::size_t i = 0; i < kUniqueLength; ++i, v /= 62) unique += kLetters[v % 62];
    return path + kMark + std::to_string(::getpid()) + "-" + unique;
}

// Tests only: FQ_WHOLE_FILE_STAND_IN="<file name>=<path>" writes a whole
// file of that name to path, an existing device or named pipe (/dev/full
// for a full disk, a pipe that holds the run while it writes), which is
// never renamed: the old file stays.
std::string StandIn(const std::string& path) {
    const char* v = std::getenv("FQ_WHOLE_FILE_STAND_IN");
    if (v == nullptr) return {};
    const std::string setting(v);
    const std::size_t eq = setting.find('=');
    // Only the file name is compared, so the setting applies to that name in whatever folder it is
    // written.
    if (eq == std::string::npos || setting.substr(0, eq) != NameOf(path)) return {};
    const std::string device = setting.substr(eq + 1);
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return {};
    return device;
}

}  // namespace

whole_file::~whole_file() { Discard(); }

bool whole_file::IsTemporaryName(const std::string& file_name) {
    // The last mark counts, so a target whose own name contains the mark is still parsed at its
    // end. A mark at position 0 has no target name before it and is refused.
    const std::size_t at = file_name.rfind(kMark);
    if (at == std::string::npos || at == 0) return false;
    const std::size_t dash = file_name.find('-', at + kMarkLength);
    if (dash == std::string::npos || !Digits(file_name, at + kMarkLength, dash)) return false;
    // Exactly six characters must follow the dash and end the name; a longer suffix makes it an
    // ordinary file.
    if (file_name.size() != dash + 1 + kUniqueLength) return false;
    for (std::size_t i = dash + 1; i < file_name.size(); ++i)
        if (!Alphanumeric(file_name[i])) return false;
    return true;
}

bool whole_file::IsReadOnly(const std::string& path) {
    struct stat st {};
    // A path that does not exist is not read-only, so Open can go on to create a new file. The
    // mode bits are tested apart from access, which grants root the write even when no write bit
    // is set.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0);
}

bool whole_file::Open(const std::string& path) {
    // Must come before temporary_ is cleared: Discard needs the old name to remove a file still
    // open from an earlier Open.
    Discard();
    path_ = path;
    temporary_.clear();
    stand_in_ = false;
    // The rename needs no right on the file itself: a file nobody may write
    // is refused here, as a plain write would be.
    if (IsReadOnly(path)) {
        errno = EACCES;
        return false;
    }
    if (const std::string device = StandIn(path); !device.empty()) {
        file_ = std::fopen(device.c_str(), "wb");
        // With this flag set, Commit and Discard neither rename nor unlink; temporary_ stays empty
        // in this case.
        stand_in_ = file_ != nullptr;
        return stand_in_;
    }
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string name = UniqueName(path);
        // O_EXCL makes the call fail when the name exists, even as a link. The mode 0666 is
        // narrowed by the process's umask, as for a file made by fopen.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name clash is worth another name; other errors, such as a missing folder,
            // would come back each time.
            if (errno == EEXIST) continue;
            return false;
        }
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            // close and unlink may overwrite errno, and the caller is to see why fdopen failed.
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return false;
        }
        temporary_ = name;
        return true;
    }
    // Reached only when every attempt met an existing name; errno is then still EEXIST.
    return false;
}

whole_file::status whole_file::Commit() {
    if (file_ == nullptr) return status::write_failed;
    std::FILE* f = file_;
    // Cleared before anything can fail, so that a later Discard or the destructor does not close
    // the stream a second time.
    file_ = nullptr;
    // A write that failed on the way shows in the error flag or the flush.
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    int error = errno;
    // The stream is closed even after a failed flush, since this also releases its descriptor.
    const bool closed = std::fclose(f) == 0;
    if (written && !closed) error = errno;
    status s = !written ? status::write_failed : !closed ? status::close_failed : status::ok;
    if (stand_in_) {
        stand_in_ = false;
    } else {
        // Called on both sides of the rename step, also when an earlier failure skips the rename
        // itself.
        EndWriteEvent();
        // The rename waits for a clean close because it replaces the old file at once; after it
        // there is no way back.
        if (s == status::ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            s = status::rename_failed;
            error = errno;
        }
        EndWriteEvent();
        if (s != status::ok) ::unlink(temporary_.c_str());
    }
    // Restores the cause of the failure, which the unlink may have overwritten; it has a meaning
    // only when the status is not ok.
    errno = error;
    return s;
}

void whole_file::Discard() {
    // After a Commit or an earlier Discard there is nothing to do, so the destructor can call this
    // in any state.
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!stand_in_) ::unlink(temporary_.c_str());
    stand_in_ = false;
}

void whole_file::SweepLeftovers(const std::string& folder, std::vector<std::string>& notes) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return;
    const std::string prefix = folder == "." ? std::string() : folder + (folder.ends_with('/') ? "" : "/");
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const long maker = MakerOf(name);
        // Besides ordinary names this drops a pid of 0, which kill would take for the whole
        // process group.
        if (maker <= 0) continue;
        // A run still going writes it (ours included); a pid given anew
        // to another process keeps a leftover until that one ends.
        if (maker == ::getpid() || ::kill(static_cast<pid_t>(maker), 0) == 0 || errno != ESRCH) continue;
        const std::string path = prefix + name;
        struct stat st {};
        // lstat looks at a link itself, not at its target, so a link with such a name fails the
        // plain-file test below. A file that has vanished meanwhile is skipped without a note.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            if (::unlink(path.c_str()) == 0) continue;
            notes.push_back("note: the temporary file " + path + " of a killed run could not be removed (" +
                            std::strerror(errno) + "); it stays");
            continue;
        }
        notes.push_back("note: " + path +
                        " has the name of a temporary file of a killed run but is no plain file of this user: it "
                        "was left as it is");
    }
    ::closedir(d);
}

}  // namespace fq
