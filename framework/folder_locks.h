#pragma once
// Two runs writing into one folder write over each other's files: every
// folder a run writes into is held for the rest of the process, the working
// folder from the start, the others before the first file is written there.
// The hold is the kernel's lock on an open descriptor of the folder: it
// creates no file and goes with the process, however that ends.
#include <iosfwd>
#include <string>

namespace fq {

enum class folder_lock_state {
    kHeld,           // by this process, now or before
    kHeldElsewhere,  // another process holds it
    kCannotLock,     // no locks there, or the folder cannot be opened
    kMissing,        // no such folder
};

struct folder_lock_result {
    folder_lock_state state = folder_lock_state::kCannotLock;
    int error = 0;  // errno when it cannot be locked
};

// Holds folder until the process ends. A folder is held once however it is
// spelt (by device and inode): a second lock on another descriptor of this
// process would be refused by the kernel as another run's.
folder_lock_result LockFolder(const std::string& folder);
// Holds the folder that path lies in; what: what path is, for the message.
// Throws fq::kFolderInUse, after saying which folder, while another run
// holds it; a folder that cannot be locked is noted once, and the run goes on.
void LockFolderOf(std::ostream& os, const std::string& path, const std::string& what);

}  // namespace fq
