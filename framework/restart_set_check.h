#pragma once
// A restart takes its start states only from files that belong together:
// every file it read as a start state that the storage content file lists
// (restart_set.h) must have the bytes and the content hash the list gives.
// A mixed set (a run killed while writing its end files, a file replaced
// since), or a storage content file that lacks the list it announces (cut,
// also just before a section), is refused with 71, naming the files. A
// file of an earlier version, without the head section, is read as before
// with a note.
#include <iosfwd>
#include <string>
#include <vector>

namespace fq {

// A set-up begins: no storage content file is read yet.
void ForgetRestartSet();
// A reader of the set-up reads a section of the storage content file.
void NoteRestartSetRead(const std::string& storage_file);
// At the end of the set-up, once every start state is read: checks the
// files read (StartStatesRead) against the storage content file read, if
// any, and forgets it.
void CheckRestartSet(std::ostream& out);
// The check itself: read holds the files read as start states.
void CheckRestartSet(const std::string& storage_file, const std::vector<std::string>& read, std::ostream& out);

}  // namespace fq
