#pragma once
// One run per working folder: two runs in one folder would write the same
// statistics and restart files and interleave their lines.

// Takes the lock on the working folder for the rest of the process; throws
// fq::kFolderInUse, after saying why, while another run holds it. A folder
// that cannot be locked at all is noted and the run goes on.
// The lock is the kernel's on an open descriptor of the folder: it creates
// no file and goes with the process, however that ends.
void LockWorkingFolder();
