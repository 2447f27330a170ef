/*
 * Checks, once a set-up has read its start states, that those files are the ones the storage
 * content file lists. The set-up notes the storage file by name; the check later scans its
 * sections, parses the list in the last one, compares the order of the sections with it and then
 * hashes the start state files. The noted name is the only state kept between calls. A file
 * without the head section passes with a note, while a refusal prints its reason and throws
 * kRestartFileRefused.
 */
#include "framework/restart_set_check.h"

#include <ostream>
#include <sstream>

#include "framework/content_hash.h"
#include "framework/error_codes.h"
#include "framework/held_files.h"
#include "framework/restart_set.h"

namespace fq {
namespace {

// One application is set up at a time, on the main thread.
std::string storage_read;

[[noreturn]] void Refuse(std::ostream& out, const std::string& file, const std::string& why) {
    out << "error in storage file " << file << ": " << why << "\n";
    throw kRestartFileRefused;
}

// Takes exactly 16 lower-case hex digits, so std::stoull gets a value that fits 64 bits and cannot
// throw. On false, hash is left as it was.
bool ParseHash(const std::string& text, std::uint64_t& hash) {
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    hash = std::stoull(text, nullptr, 16);
    return true;
}

// A file's line of the list: "<bytes> <hash> <name>" or "none none <name>".
bool ParseFileLine(const std::string& line, end_file& e) {
    // In "12 00000000000000ff end 1.dat" the blanks found are at 2 and 19, so bytes is "12" and
    // the name is all the rest, "end 1.dat", with its blank.
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || second + 1 >= line.size()) return false;
    const std::string bytes = line.substr(0, first), hash = line.substr(first + 1, second - first - 1);
    e.name = line.substr(second + 1);
    if (bytes == "none" && hash == "none") {
        e.written = false;
        return true;
    }
    // Nineteen digits reach at most 9999999999999999999, below 2^64, so std::stoull cannot
    // overflow. A "none" in just one of the two places fails here or in ParseHash.
    if (bytes.empty() || bytes.find_first_not_of("0123456789") != std::string::npos || bytes.size() > 19)
        return false;
    e.written = true;
    e.bytes = std::stoull(bytes);
    return ParseHash(hash, e.hash);
}

// "<n> sections before this one: <name> ..."
bool ParseSectionsLine(const std::string& line, std::vector<std::string>& sections) {
    std::istringstream in(line);
    std::size_t n = 0;
    std::string w[4];
    if (!(in >> n >> w[0] >> w[1] >> w[2] >> w[3]) || w[0] != "sections" || w[3] != "one:") return false;
    for (std::string s; in >> s;) sections.push_back(s);
    // "2 sections before this one: A B" gives n = 2 and two names; the same line cut behind A
    // gives one name and fails.
    return sections.size() == n;
}

// The list as the file gives it; the line of a fault when it is malformed.
struct listed {
    std::vector<std::string> sections;
    std::vector<end_file> files;
};

// Returns 0 for a well-formed list, otherwise the line at fault, counted in the whole file:
// first_line is the number of lines[0], so entry i stands in first_line + 2 + i.
long ParseList(const std::vector<std::string>& lines, long first_line, listed& list) {
    if (lines.empty() || !ParseSectionsLine(lines[0], list.sections)) return first_line;
    std::istringstream count(lines.size() > 1 ? lines[1] : std::string());
    std::size_t n = 0;
    std::string word;
    // One more line must follow the two leading lines and the n entries, so n = 2 needs five
    // lines. A list cut right behind its last entry is thus refused, with the count line given as
    // the fault.
    if (!(count >> n >> word) || word != "files" || lines.size() < n + 3) return first_line + 1;
    list.files.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!ParseFileLine(lines[i + 2], list.files[i])) return first_line + 2 + static_cast<long>(i);
    // The empty line that ends the section, and the file.
    for (std::size_t end = n + 2; end < lines.size(); ++end)
        if (lines[end].find_first_not_of(" \t\r") != std::string::npos) return first_line + static_cast<long>(end);
    return 0;
}

void CheckSections(const std::string& file, const section_scan& scan, const listed& list, std::ostream& out) {
    // The last section is the list itself, which does not count here. The caller has made sure
    // that there is at least one section; with none the subtraction would wrap.
    const std::size_t before = scan.sections.size() - 1;
    for (std::size_t i = 0; i < list.sections.size(); ++i) {
        // With A, B and C listed, a file holding A and B before its list has before = 2 and is
        // refused at i = 2. This test comes ahead of the comparison so that the list's own section
        // is not compared with a listed name.
        if (i >= before)
            Refuse(out, file,
                   "it lacks the section " + list.sections[i] + ", which its list " + kRestartSetList +
                       " gives before itself: the file was cut before line " +
                       std::to_string(scan.sections.back().second));
        if (scan.sections[i].first != list.sections[i])
            Refuse(out, file,
                   "the section " + scan.sections[i].first + " in line " + std::to_string(scan.sections[i].second) +
                       " stands where its list " + kRestartSetList + " gives " + list.sections[i] +
                       ": the file was cut or put together from others");
    }
    if (before > list.sections.size())
        Refuse(out, file,
               "the section " + scan.sections[list.sections.size()].first + " in line " +
                   std::to_string(scan.sections[list.sections.size()].second) + " is not in its list " +
                   kRestartSetList);
}

// What is wrong with a file read as a start state, or empty.
std::string Differs(const std::string& read, const end_file& e, const std::string& file) {
    std::uint64_t hash = 0, bytes = 0;
    // Decided before hashing: such a file is wrong whatever it holds now.
    if (!e.written) return read + " (" + file + " lists it as not written whole by the run that wrote it)";
    if (!HashFile(read, hash, bytes)) return read + " (cannot be read)";
    if (bytes == e.bytes && hash == e.hash) return {};
    return read + " (" + std::to_string(bytes) + " bytes, content hash " + HashText(hash) + "; " + file +
           " lists " + std::to_string(e.bytes) + " bytes, content hash " + HashText(e.hash) + ")";
}

}  // namespace

void ForgetRestartSet() { storage_read.clear(); }

void NoteRestartSetRead(const std::string& storage_file) { storage_read = storage_file; }

void CheckRestartSet(std::ostream& out) {
    std::string file;
    // Emptied before the check, which may throw, so that a refused file is not checked again in
    // the next set-up.
    file.swap(storage_read);
    if (!file.empty()) CheckRestartSet(file, StartStatesRead(), out);
}

void CheckRestartSet(const std::string& file, const std::vector<std::string>& read, std::ostream& out) {
    section_scan scan;
    if (!ScanSections(file, scan)) return;  // its readers report it
    bool head = false;
    for (const auto& [name, line] : scan.sections) head = head || name == kRestartSetHead;
    if (!head) {
        out << "note: no section " << kRestartSetHead << " in " << file
            << " (a file of an earlier version): the restart files are taken without checking that they belong "
               "together\n";
        return;
    }
    if (scan.sections.back().first != kRestartSetList) {
        long list_line = 0;
        for (const auto& [name, line] : scan.sections)
            if (name == kRestartSetList) list_line = line;
        // 0 stands for no list section found, so the file ends too early; otherwise another
        // section follows the list.
        if (list_line == 0)
            Refuse(out, file,
                   std::string("it holds the section ") + kRestartSetHead + " but not its last section " +
                       kRestartSetList + ": the file was cut after line " + std::to_string(scan.lines));
        Refuse(out, file,
               "the section " + scan.sections.back().first + " in line " +
                   std::to_string(scan.sections.back().second) + " stands behind " + kRestartSetList +
                   ", which ends the file");
    }
    listed list;
    const long list_line = scan.sections.back().second;
    if (const long bad = ParseList(scan.list, list_line + 1, list); bad != 0) {
        out << "error reading the restart set " << kRestartSetList << " in file " << file << ", line " << bad
            << "\n";
        throw kRestartFileRefused;
    }
    CheckSections(file, scan, list, out);

    // Collected first, so that one refusal names all the files that differ. A listed file that was
    // not read, and a read file that is not listed, are passed over.
    std::vector<std::string> wrong;
    for (const end_file& e : list.files)
        for (const std::string& r : read) {
            if (!SameFile(e.name, r)) continue;
            if (std::string why = Differs(r, e, file); !why.empty()) wrong.push_back(why);
            break;
        }
    if (wrong.empty()) return;
    out << "error in storage file " << file << ": these restart files are not the ones the run that wrote it wrote "
        << "with it (its list " << kRestartSetList << ", line " << list_line << "):\n";
    for (const std::string& w : wrong) out << "  " << w << "\n";
    out << "the restart set is mixed, as a run killed while writing its end files, or a file replaced since, leaves "
           "it: restart from a whole set (or, to start from these files as they are, delete the sections "
        << kRestartSetHead << " and " << kRestartSetList << " from " << file << ")\n";
    throw kRestartFileRefused;
}

}  // namespace fq
