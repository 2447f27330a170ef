// Control-file values that must lie in their range: read as ReadValue reads
// them, then refused with the control-file error code where they entered.
#include <climits>
#include <iostream>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace {

// "maxiter in " -> "maxiter"; " ini_gw_level  " -> "ini_gw_level";
// "CWH fuer " -> "CWH".
std::string entry_name(const std::string& description) {
    std::string s = description;
    // Trailing spaces, commas and colons go together in whatever order they stand.
    auto trim = [&s] {
        while (!s.empty() && (s.back() == ' ' || s.back() == ',' || s.back() == ':')) s.pop_back();
    };
    trim();
    // One tail at most is cut, and only from a longer text. "maxiter in " is trimmed to "maxiter
    // in", loses " in" and leaves "maxiter".
    for (const char* tail : {" in", " for", " of", " fuer"}) {
        const std::string t = tail;
        if (s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0) {
            s.erase(s.size() - t.size());
            break;
        }
    }
    // Cutting the tail can uncover another separator: "depth, in" leaves "depth," and then
    // "depth".
    trim();
    // A description of nothing but blanks gives an empty name.
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

long modelobject::LineOfLastEntry(std::FILE* file, const std::string& rest) {
    if (file == nullptr) return 0;
    const long next = fq::CurrentLine(file);
    return !rest.empty() && rest.back() == '\n' ? next - 1 : next;
}

fq::value_place modelobject::ControlPlace(const std::string& description, long line,
                                          const std::string& section) const {
    fq::value_place p;
    p.file = control_file_path;
    p.line = line;
    p.section = section.empty() ? "[" + object_name + "]" : section;
    p.name = entry_name(description);
    return p;
}

namespace {

template <class T>
T read_in_range(modelobject& m, std::FILE* file, T& target, const std::string& description, std::string& rest,
                const fq::value_bounds& b, const std::string& section) {
    m.ReadValue(file, target, description, rest);
    // The place is built only for a refused value, since rest and the file position still belong
    // to this entry here. The target already holds the refused value.
    if (!fq::InBounds(target, b))
        fq::CheckValue(*m.out, target, b,
                       m.ControlPlace(description, modelobject::LineOfLastEntry(file, rest), section),
                       fq::kControlFileError);
    return target;
}

}  // namespace

double modelobject::ReadInRange(std::FILE* file, double& target, const std::string& description,
                                std::string& rest, const fq::value_bounds& b, const std::string& section) {
    return read_in_range(*this, file, target, description, rest, b, section);
}

float modelobject::ReadInRange(std::FILE* file, float& target, const std::string& description, std::string& rest,
                               const fq::value_bounds& b, const std::string& section) {
    return read_in_range(*this, file, target, description, rest, b, section);
}

int modelobject::ReadCountInRange(std::FILE* file, int& target, const std::string& description, std::string& rest,
                                  long low, long high, const std::string& section) {
    ReadValue(file, target, description, rest);
    // Both limits belong to the range: with 1..10, the counts 1 and 10 pass and 0 and 11 are
    // refused.
    if (target < low || target > high)
        fq::CheckCount(*out, target, low, high, ControlPlace(description, LineOfLastEntry(file, rest), section),
                       fq::kControlFileError);
    return target;
}
