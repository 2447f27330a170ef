#pragma once
// Files a run creates anew (statistics headers, balance, control-point and
// series files) are created only once the whole set-up has succeeded, so
// that a set-up failing late leaves the previous run's results in the
// folder as they were. While files are held, each creation waits in a queue
// and runs, in the order it was asked for, when the set-up releases the
// queue; before that, no file waiting, and no file the run will write later
// (grids by write code, the restart file, the coupling's files), is one the
// set-up read or the run will read as input.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace fq {

// From now on creations wait and inputs are noted (the set-up begins).
void HoldNewFiles();
// Refuses a waiting or a later output that is one of the inputs (error 17,
// naming both and what each is); otherwise runs the waiting creations in
// order and creates files at once from then on. The first error code thrown
// stops it.
void CreateHeldFiles(std::ostream& os);
// A failed set-up: the waiting creations are dropped, files created at once.
void DropHeldFiles();
// Creates file path now, or once the set-up has succeeded. owner: the
// object whose state the creation reads, so that it can withdraw it.
void CreateWhenSetUp(const void* owner, const std::string& path, std::function<void()> create);
// An object going away withdraws the creations it still has waiting.
void WithdrawHeldFiles(const void* owner);
// A file the set-up reads, or the run will read (grids, tables, series,
// station data); what: what it is, for the message.
void NoteInputFile(const std::string& path, const std::string& what = "an input file");
// The read of path just noted filled state: an output noted with the same
// state may rewrite that file (a start state rewritten at the end).
void NoteInputReadInto(const std::string& path, const void* state);
// A file the run writes after the set-up. state: what it writes, when that
// is a state read from a file of the same name (otherwise null).
void NoteOutputFile(const std::string& path, const std::string& what, const void* state = nullptr);
// The name a file written at a date takes (year, month, day, hour).
using dated_name = std::function<std::string(long, long, long, long)>;
// An output whose name carries the date it is written at; checked for
// every day of the run period and every hour of the day.
void NoteDatedOutputFile(dated_name name, const std::string& what);
// The first and last day of the run (dated outputs take their dates from it).
void NoteRunPeriod(long start_year, long start_month, long start_day, long end_year, long end_month, long end_day);
// The compiled control file, which the run writes at its start: no input
// may be it. The check refuses as well an input named like a temporary file
// (whole_file), and a file the run replaces that nobody may write (61); then
// it removes the temporary files killed runs left in the folders written to.
void NoteCompiledControlFile(const std::string& path);
// The files read so far as start states (NoteInputReadInto), in the order
// they were read.
std::vector<std::string> StartStatesRead();
// Whether creations wait at the moment.
bool FilesHeld();
// Whether two names lead to the same file (the same path once made
// absolute and normalised, or the same file on disk).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace fq
