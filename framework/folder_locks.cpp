/*
 * Holds output folders by keeping a locked descriptor open for each. LockFolder opens the folder,
 * looks for its device and inode in held, and otherwise tries the lock without waiting.
 * LockFolderOf derives the folder from a file's path and turns the resulting state into silence,
 * an exception or a note. Both lists are plain vectors without a mutex, so calls must not overlap.
 */
#include "framework/folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "framework/error_codes.h"

namespace fq {
namespace {

// The folders this process holds; the set-up runs on the main thread.
struct held_folder {
    dev_t device;
    ino_t inode;
};
std::vector<held_folder> held;
std::vector<std::string> noted;  // folders said to be unlockable

std::string Shown(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    return ec || p.empty() ? folder : p.string();
}

// A bare name such as out.txt gives ".", so the working folder is the one locked.
std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

folder_lock_result LockFolder(const std::string& folder) {
    // Close-on-exec: no program this one starts holds the folder after it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        const bool missing = err == ENOENT || err == ENOTDIR;
        return {missing ? folder_lock_state::kMissing : folder_lock_state::kCannotLock, err};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        return {folder_lock_state::kCannotLock, err};
    }
    // This must come before flock, which would refuse a folder already held here and so give
    // kHeldElsewhere.
    const bool known = std::any_of(held.begin(), held.end(), [&](const held_folder& h) {
        return h.device == st.st_dev && h.inode == st.st_ino;
    });
    if (known) {
        ::close(fd);
        return {folder_lock_state::kHeld, 0};
    }
    int r;
    // Only a call interrupted by a signal is repeated; a lock held by another process is reported
    // at once.
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        held.push_back({st.st_dev, st.st_ino});  // the descriptor stays open, and the lock held
        return {folder_lock_state::kHeld, 0};
    }
    const int err = errno;
    ::close(fd);
    // EWOULDBLOCK means the lock is taken; after any other error the folder counts as unlockable,
    // which does not stop the run.
    return {err == EWOULDBLOCK ? folder_lock_state::kHeldElsewhere : folder_lock_state::kCannotLock, err};
}

void LockFolderOf(std::ostream& os, const std::string& path, const std::string& what) {
    if (path.empty()) return;
    const std::string folder = FolderOf(path);
    const folder_lock_result r = LockFolder(folder);
    switch (r.state) {
        case folder_lock_state::kHeld:
        case folder_lock_state::kMissing:  // nothing there to write over; writing will say so
            return;
        case folder_lock_state::kHeldElsewhere:
            os << "another run holds the folder " << Shown(folder) << ", into which this run writes \"" << path
               << "\" (" << what << "): writing there would write over that run's files; wait for it, or let this "
               << "run write into a folder of its own\n";
            throw kFolderInUse;
        case folder_lock_state::kCannotLock: {
            // The resolved name is the key, so two spellings of one folder normally give one note.
            const std::string shown = Shown(folder);
            if (std::find(noted.begin(), noted.end(), shown) != noted.end()) return;
            noted.push_back(shown);
            os << "note: the folder " << shown << ", into which this run writes \"" << path << "\", cannot be locked ("
               << std::strerror(r.error) << "); a second run writing there would not be refused\n";
            return;
        }
    }
}

}  // namespace fq
