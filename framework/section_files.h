#pragma once
// The storage content file is written at the end of a run by several
// submodels in turn, each adding its section. It may replace the old file
// only once every section is in it: while the driver holds these files,
// the sections gather in one temporary file per name (whole_file), which
// CommitSectionFiles renames into place. A file begun anew while held (the
// end of a run) opens with the restart set's head and ends with its list of
// the end files written with it (restart_set.h). Not held (a submodel
// released on its own), each section is committed as soon as it is
// written, behind what the file held before.
#include <cstdio>
#include <iosfwd>
#include <string>

namespace fq {

// The file to write a section of path to: anew, or behind the sections
// written so far (with none yet, behind the file's old content). Null when
// the temporary file cannot be created or an earlier section of the file
// failed.
std::FILE* BeginSection(const std::string& path, bool anew);
// The section is written. False when a write failed: the file then never
// replaces the old one. Not held, the file is committed here.
bool EndSection(const std::string& path);
// From now on sections gather until CommitSectionFiles (and the end
// writing begins, unless the last step began it).
void HoldSectionFiles();
// Ends the end writing: adds the restart set's list to the files begun
// anew, renames every file whose sections were all written into place and
// ends the holding; false when one could not be, after naming it on os.
bool CommitSectionFiles(std::ostream& os);
// Drops every gathered file, the old ones stay; ends the holding.
void DropSectionFiles();

}  // namespace fq
