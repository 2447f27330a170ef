/*
 * Checks a restart text file by looking ahead through the caller's open FILE, whose position is
 * the state these functions share. CheckRestartFileWhole scans the file from its start; the other
 * helpers serve a reader inside a section, line by line up to the empty line that ends it. A
 * refusal prints its reason and then throws an error code, which only TellWhenCut swallows.
 */
#include "framework/restart_file_checks.h"

#include <map>
#include <ostream>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/restart_set_check.h"

namespace fq {
namespace {

// Counting \r as blank lets an empty line that ends in \r\n pass as empty.
bool Blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The section a line opens: a name in brackets at its start, or empty.
std::string SectionOf(const std::string& line) {
    // The brackets stay in the result: "  [abc] 3" gives "[abc]", while "[abc" without a closing
    // bracket gives an empty string.
    const std::size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') return {};
    const std::size_t close = line.find(']', open);
    return close == std::string::npos ? std::string() : line.substr(open, close - open + 1);
}

}  // namespace

void CheckRestartFileWhole(std::FILE* f, const std::string& name, std::ostream& out, int code) {
    // Code 0 marks the call from TellWhenCut, which only wants the message and must not note a
    // read.
    if (code != 0) NoteRestartSetRead(name);
    const long here = std::ftell(f);
    std::rewind(f);
    std::map<std::string, long> sections;
    std::string line, refused;
    long number = 1;
    bool ended = false;  // the last line read had its line end
    bool last_blank = false;
    for (int c = std::fgetc(f); refused.empty(); c = std::fgetc(f)) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (c == EOF && line.empty()) break;
        const std::string s = SectionOf(line);
        if (!s.empty()) {
            // emplace leaves an existing entry alone, so at->second is the line where the section
            // first stood.
            const auto [at, first] = sections.emplace(s, number);
            if (!first)
                refused = "the section " + s + " stands twice, in line " + std::to_string(at->second) +
                          " and in line " + std::to_string(number);
        }
        ended = c == '\n';
        last_blank = Blank(line);
        if (c == EOF) break;
        line.clear();
        ++number;
    }
    // After the last line end the count stands one past the last line.
    if (refused.empty() && (!ended || !last_blank))
        refused = "it ends early in line " + std::to_string(ended ? number - 1 : number) +
                  " (a whole file ends with an empty line); the file was cut";
    std::clearerr(f);
    std::fseek(f, here < 0 ? 0 : here, SEEK_SET);
    if (refused.empty()) return;
    out << "error in storage file " << name << ": " << refused << "\n";
    throw code;
}

void TellWhenCut(std::FILE* f, const std::string& name, std::ostream& out) {
    try {
        CheckRestartFileWhole(f, name, out, 0);
    } catch (int) {
    }
}

// At the end of the file this is false: a missing line does not count as an empty one.
bool NextLineIsEmpty(std::FILE* f) {
    const long here = std::ftell(f);
    int c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\r') c = std::fgetc(f);
    std::clearerr(f);
    std::fseek(f, here, SEEK_SET);
    return c == '\n';
}

void CheckSectionEnd(std::FILE* f, const std::string& name, const std::string& section, std::ostream& out,
                     int code) {
    if (NextLineIsEmpty(f)) return;
    // One character tells a cut file from surplus values. It is stepped back over below, so that
    // the line is counted from where the reader stood.
    const bool at_end = std::fgetc(f) == EOF;
    std::clearerr(f);
    if (!at_end) std::fseek(f, -1, SEEK_CUR);
    out << "error in storage file " << name << ": the section " << section << " does not end in line "
        << CurrentLine(f) << " after the values of the current set-up"
        << (at_end ? " (the file ends)" : " (more values follow)") << "\n";
    throw code;
}

bool NoMoreValuesInLine(std::FILE* f) {
    const long here = std::ftell(f);
    int c = std::fgetc(f);
    while (c == ' ' || c == '\t') c = std::fgetc(f);
    // After the 12 in "12 (m)" this is true, in "12 7 (m)" false; the end of the file also counts
    // as no value.
    const bool none = c == EOF || c == '\n' || c == '\r' || c == '(';
    std::clearerr(f);
    std::fseek(f, here, SEEK_SET);
    return none;
}

void SkipRestOfLine(std::FILE* f) {
    // Leaves f at the start of the next line, where NextLineIsEmpty and CheckSectionEnd expect it.
    for (int ch = std::fgetc(f); ch != EOF && ch != '\n'; ch = std::fgetc(f)) {
    }
}

void StoredValueDisagrees(std::ostream& out, const std::string& what, const std::string& expected,
                          const std::string& found, const std::string& name, std::FILE* f) {
    out << "error in storage file content reading " << what << ":\nvalue in actual control is:   " << expected
        << "\nbut value in storage file is: " << found << "\nFluvo throws...\n";
    out << "(in storage file " << name << ", line " << CurrentLine(f) << ")\n";
    throw kRestartFileRefused;
}

}  // namespace fq
