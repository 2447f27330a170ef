#pragma once
// A restart set is one unit: the storage content file lists every end file
// the run wrote with it (name, bytes, content hash), and a restart refuses
// files that differ from what the list gives (restart_set_check.h). The
// storage content file is renamed into place last of all, so a run killed
// on the way leaves either the old list with some new files, which the
// check names, or the whole new set.
//
// The file opens with the section [restart_set], which says that the list
// follows as its last section, [restart_set_files]; a file cut anywhere,
// also just before a section, thus lacks the list and is refused:
//   [restart_set]
//   the files written with this file and its sections are listed in its last section [restart_set_files]
//
//   ... the submodels' sections ...
//   [restart_set_files]
//   <n> sections before this one: [restart_set] [routing_model] ...
//   <m> files written with this file (bytes, content hash, name):
//   <bytes> <16 hexadecimal digits> <name>
//   none none <name>            (opened but not written whole)
//   <empty line>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fq {

inline constexpr const char* kRestartSetHead = "[restart_set]";
inline constexpr const char* kRestartSetList = "[restart_set_files]";

// An end file as the list gives it.
struct end_file {
    std::string name;
    bool written = false;  // written whole and read back
    std::uint64_t bytes = 0;
    std::uint64_t hash = 0;
};

// The end writing of a run begins (its last step, which writes the grids
// of write code 3): from now on end files are noted, the ones noted before
// are forgotten.
void BeginEndWriting();
// Whether the end writing has begun.
bool EndWritingBegun();
// The end writing is over: the files noted, by name.
std::vector<end_file> EndRestartSet();
// An end file is begun (before its temporary file is made).
void NoteEndFileOpened(const std::string& path);
// An end file took its name: its bytes are read back and hashed.
void NoteEndFileWritten(const std::string& path) noexcept;

// The head section, at the start of a storage content file begun anew.
void WriteRestartSetHead(std::FILE* f);
// The last section: the sections of the file before it and the files.
void WriteRestartSetList(std::FILE* f, const std::vector<std::string>& sections, const std::vector<end_file>& files);
// The sections of a file in order (the lines that begin with a name in
// brackets, blanks before it allowed) with their line numbers, and the
// lines of the last section [restart_set_files] after its name.
struct section_scan {
    std::vector<std::pair<std::string, long>> sections;
    std::vector<std::string> list;
    long lines = 0;
};
// False when the file cannot be read.
bool ScanSections(const std::string& path, section_scan& scan);
// Adds the sections that text opens, in order.
void SectionsIn(const char* text, std::size_t size, std::vector<std::string>& sections);
// The section a line opens, or empty.
std::string SectionOfLine(const std::string& line);

}  // namespace fq
