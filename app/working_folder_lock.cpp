#include "app/working_folder_lock.h"

#include <cstring>
#include <filesystem>
#include <iostream>

#include "framework/error_codes.h"
#include "framework/folder_locks.h"

void LockWorkingFolder() {
    std::error_code ec;
    const std::string where = std::filesystem::current_path(ec).string();
    // Held by the folder locks of the process, so that an output written
    // into the working folder under any spelling finds it held already.
    const fq::folder_lock_result r = fq::LockFolder(".");
    if (r.state == fq::folder_lock_state::kHeld) return;
    if (r.state == fq::folder_lock_state::kHeldElsewhere) {
        std::cout << "another run is going in the working folder " << where
                  << ": a second run there would write over its files; start this one in a folder of its own\n";
        throw fq::kFolderInUse;
    }
    // A folder that cannot be locked (not readable, no locks on its file
    // system) is no sign of a second run: the run goes on as it always did.
    std::cout << "note: the working folder " << where << " cannot be locked (" << std::strerror(r.error)
              << "); a second run started there would not be refused\n";
}
