#pragma once
// Checks that a restart text file (the storage content file) is whole
// before a reader takes anything from it. Every section of it ends with an
// empty line, so a file cut anywhere but between two sections lacks the
// empty last line; a file that lost its end together with whole sections
// is caught by the readers of those sections.
#include <cstdio>
#include <iosfwd>
#include <string>

namespace fq {

// Refuses (throws code, after a message naming the file and the line) a
// file whose last line is not empty, or that holds a section line
// (a name in brackets) twice. Leaves f where it was.
void CheckRestartFileWhole(std::FILE* f, const std::string& name, std::ostream& out, int code);
// A section missing from a file may be a file cut before it: says so, with
// the line, when the file is not whole. Leaves f where it was.
void TellWhenCut(std::FILE* f, const std::string& name, std::ostream& out);
// Called at the start of the line after the last one a reader takes from
// a section: the empty line that ends every section must stand there.
void CheckSectionEnd(std::FILE* f, const std::string& name, const std::string& section, std::ostream& out,
                     int code);
// Whether the line f stands at the start of is there and empty. Leaves f
// where it was.
bool NextLineIsEmpty(std::FILE* f);
// Whether the rest of the current line holds no further value: only
// blanks, then its descriptive text in parentheses or the line end.
// Leaves f where it was.
bool NoMoreValuesInLine(std::FILE* f);
// Skips the rest of the current line, its line end included.
void SkipRestOfLine(std::FILE* f);
// A value read back that disagrees with the set-up (name: the file, f
// standing just after the value): prints
//   error in storage file content reading <what>:
//   value in actual control is:   <expected>
//   but value in storage file is: <found>
//   Fluvo throws...
//   (in storage file <name>, line <n>)
// and throws kRestartFileRefused.
[[noreturn]] void StoredValueDisagrees(std::ostream& out, const std::string& what, const std::string& expected,
                                       const std::string& found, const std::string& name, std::FILE* f);

// A restart file opened to read a section back: closed however the
// reading ends.
class restart_file_reading {
public:
    explicit restart_file_reading(std::FILE* f) : f_(f) {}
    ~restart_file_reading() {
        if (f_ != nullptr) std::fclose(f_);
    }
    restart_file_reading(const restart_file_reading&) = delete;
    restart_file_reading& operator=(const restart_file_reading&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

}  // namespace fq
