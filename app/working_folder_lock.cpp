#include "app/working_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "framework/error_codes.h"

void LockWorkingFolder() {
    std::error_code ec;
    const std::string where = std::filesystem::current_path(ec).string();
    // Close-on-exec: no program this one starts holds the folder after it.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int r = -1;
    if (fd >= 0) {
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
    }
    if (r == 0) return;  // the descriptor stays open, and the lock held, until the process ends
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (err == EWOULDBLOCK) {
        std::cout << "another run is going in the working folder " << where
                  << ": a second run there would write over its files; start this one in a folder of its own\n";
        throw fq::kFolderInUse;
    }
    // A folder that cannot be locked (not readable, no locks on its file
    // system) is no sign of a second run: the run goes on as it always did.
    std::cout << "note: the working folder " << where << " cannot be locked (" << std::strerror(err)
              << "); a second run started there would not be refused\n";
}
