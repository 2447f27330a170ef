/*
 * Turns one tracer line into a tracer_info by searching the line anew for each key, so the order
 * of the keys in the line does not matter. ParseTracerLine calls one reader per field; these find
 * the place after the key's "=" and convert the text there. Two lookups exist: value_position
 * accepts any distance between key and "=", after_assignment wants exactly one blank. The first
 * problem met goes through fail, which prints a message and throws, so later fields are then left
 * unread.
 */
#include "control/tracer_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fq {
namespace {

constexpr int kTracerLineError = 56;
constexpr std::size_t npos = std::string::npos;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns s.size() when only white space is left, which callers test before they index.
std::size_t skip_space(const std::string& s, std::size_t pos) {
    while (pos < s.size() && is_space(s[pos])) ++pos;
    return pos;
}

// The white-space delimited word at or after pos; false when none follows.
bool read_word(const std::string& s, std::size_t pos, std::string& word, std::size_t* end = nullptr) {
    pos = skip_space(s, pos);
    if (pos >= s.size()) return false;
    std::size_t e = pos;
    while (e < s.size() && !is_space(s[e])) ++e;
    // word and end are written only on success, so a caller's unit stays empty when the line ends
    // after the number.
    word = s.substr(pos, e - pos);
    if (end != nullptr) *end = e;
    return true;
}

// A floating-point number at or after pos, as the C library reads one.
bool read_number(const std::string& s, std::size_t pos, double& value, std::size_t& end) {
    if (pos > s.size()) return false;
    const char* start = s.c_str() + pos;
    char* stop = nullptr;
    // strtod skips leading white space itself and also accepts words such as "inf" and "nan", so
    // success here does not mean the value is finite.
    const double v = std::strtod(start, &stop);
    if (stop == start) return false;
    value = v;
    // The end position lets the caller go on with the unit: in "4500 d" it points at the blank
    // before "d".
    end = pos + static_cast<std::size_t>(stop - start);
    return true;
}

bool read_int(const std::string& s, std::size_t pos, int& value) {
    if (pos > s.size()) return false;
    const char* start = s.c_str() + pos;
    char* stop = nullptr;
    // strtol sets errno only on an error, so an old ERANGE would otherwise make a good number look
    // out of range.
    errno = 0;
    const long v = std::strtol(start, &stop, 10);
    if (stop == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// Throws the bare int code, and being noreturn it lets callers use the value after a failed test
// without a further branch.
[[noreturn]] void fail(std::ostream& out, const std::string& message) {
    out << message;
    throw kTracerLineError;
}

std::string need_key(const std::string& key, int j) {
    return std::string("\nerror reading parameters for tracer ")
        .append(std::to_string(j))
        .append(":\nneed a key word \"")
        .append(key)
        .append(" = xxxx\"\n");
}

std::string no_equals(const std::string& key, int j) {
    return std::string("\nerror reading ")
        .append(key)
        .append(" for tracer ")
        .append(std::to_string(j))
        .append(": no \"")
        .append(key)
        .append(" =\" found!\n");
}

std::string unreadable(const std::string& key, int j, const char* end) {
    return std::string("\nerror reading ").append(key).append(" for tracer ").append(std::to_string(j)).append(end);
}

// 1 for the key, 0 for its negation ("non_" + key, which holds the key);
// neither is error 56 with a hint at a wrong tracer count.
int read_flag(std::ostream& out, const std::string& line, const std::string& key, int j, int n) {
    const std::string negation = "non_" + key;
    // Finding the key proves that one of the two forms is there, because "non_radioactive"
    // contains "radioactive". The second search then tells them apart: a line with
    // "non_radioactive" gives 0, one with just "radioactive" gives 1.
    if (line.find(key) == npos)
        fail(out, std::string("\nerror reading parameters for tracer ")
                      .append(std::to_string(j))
                      .append(":\n need a key word \"")
                      .append(key)
                      .append("\" or \"")
                      .append(negation)
                      .append("\"\n(may be, the number of tracers (")
                      .append(std::to_string(n))
                      .append(") is wrong?\n"));
    return line.find(negation) == npos ? 1 : 0;
}

// Position just after the first '=' that follows the key; the key's own
// error texts when either is missing.
std::size_t value_position(std::ostream& out, const std::string& line, const std::string& key, int j,
                           const std::string& missing_key) {
    const std::size_t k = line.find(key);
    if (k == npos) fail(out, missing_key);
    // The search starts behind the key's last character. An "=" that ends the line gives a
    // position equal to the line's size, which read_number accepts and then reports as no number.
    const std::size_t eq = line.find('=', k + key.size());
    if (eq == npos) fail(out, no_equals(key, j));
    return eq + 1;
}

// unreadable_end is only the closing text of the message, which differs between the keys.
double read_keyed_number(std::ostream& out, const std::string& line, const std::string& key, int j,
                         const char* unreadable_end) {
    const std::size_t p = value_position(out, line, key, j, need_key(key, j));
    double v = 0.0;
    std::size_t end = 0;
    if (!read_number(line, p, v, end)) fail(out, unreadable(key, j, unreadable_end));
    return v;
}

double read_half_time(std::ostream& out, const std::string& line, int j) {
    const std::string key = "half_time";
    const std::size_t p =
        value_position(out, line, key, j,
                       std::string("\n error in tracer_info_table tracer ")
                           .append(std::to_string(j))
                           .append(": need a \"half_time = xxxx d\" sequence!\n"));
    double v = 0.0;
    std::size_t end = 0;
    std::string unit;
    // The unit is mandatory here, so a line that ends after the number is refused as unreadable.
    // It may follow directly: "4500d" leaves "d" as the next word just as "4500 d" does.
    if (!read_number(line, p, v, end) || !read_word(line, end, unit)) fail(out, unreadable(key, j, "\n"));
    if (unit != "d") fail(out, unreadable(key, j, ": no \"d\" for measure found!\n"));
    // Written as a negation so that a NaN, for which any comparison is false, is refused too.
    if (!(v > 0.0))
        fail(out, std::string("\n error in half_time for tracer ")
                      .append(std::to_string(j))
                      .append(": must be greater than 0!\n"));
    return v;
}

double read_max_conc(std::ostream& out, const std::string& line, int j) {
    const std::string key = "max_conc";
    const std::size_t p = value_position(out, line, key, j, need_key(key, j));
    double v = 0.0;
    std::size_t end = 0;
    if (!read_number(line, p, v, end)) fail(out, unreadable(key, j, "\n"));
    // Whatever word follows the number is its unit, a further key included.
    std::string unit;
    // A missing unit is accepted only at the end of the line, where read_word finds nothing. The
    // unit is checked but does not scale the result: "50 mg/l" and "50 g/l" both return 50.
    if (read_word(line, end, unit) && unit != "mg/l" && unit != "g/l" && unit != "kg/kg" && unit != "Kg/Kg")
        fail(out, std::string("\nerror reading max_conc for tracer ")
                      .append(std::to_string(j))
                      .append(":\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are allowed!)\nread here: ")
                      .append(unit)
                      .append("\n"));
    return v;
}

// The position right after "<key> =" (one blank before '=').
std::size_t after_assignment(std::ostream& out, const std::string& line, const std::string& key, int j) {
    // Searching for key and "=" together passes over places where the key's letters occur without
    // an assignment. For "statcode = 5" the text is 10 characters long, so reading starts at the
    // blank before the 5.
    const std::string text = key + " =";
    const std::size_t k = line.find(text);
    if (k == npos)
        fail(out, std::string("\nerror reading ")
                      .append(key)
                      .append(" for tracer ")
                      .append(std::to_string(j))
                      .append(":\nneed a key word \"")
                      .append(key)
                      .append(" = xxxx\"\n"));
    return k + text.size();
}

int read_assigned_int(std::ostream& out, const std::string& line, const std::string& key, int j) {
    int v = 0;
    if (!read_int(line, after_assignment(out, line, key, j), v)) fail(out, unreadable(key, j, "!\n"));
    return v;
}

// The word ends at the next white space, so a value with blanks in it is cut at the first one.
std::string read_assigned_word(std::ostream& out, const std::string& line, const std::string& key, int j) {
    std::string w;
    if (!read_word(line, after_assignment(out, line, key, j), w)) fail(out, unreadable(key, j, "!\n"));
    return w;
}

}  // namespace

std::string TracerName(const std::string& line) {
    std::string word;
    read_word(line, 0, word);
    std::string name = word.substr(0, 3);
    // Pads a short word and an empty one alike: "U" gives "u__" and a blank line "___".
    name.resize(3, '_');
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

void ParseTracerLine(std::ostream& out, const std::string& line, int j, int n, tracer_info& info) {
    // The flag must be read before half_time, because it decides whether that key is required at
    // all.
    info.radioactive = read_flag(out, line, "radioactive", j, n);
    info.half_time = info.radioactive ? read_half_time(out, line, j) : kNoHalfTime;
    // When a reader throws, the fields assigned before it keep their new values, so info is usable
    // only after a normal return.
    info.evaporating = read_flag(out, line, "evaporating", j, n);
    info.min_conc = read_keyed_number(out, line, "min_conc", j, "\n");
    info.max_conc = read_max_conc(out, line, j);
    info.soilini = read_keyed_number(out, line, "soilini", j, "!\n");
    info.gwini = read_keyed_number(out, line, "gwini", j, "!\n");
    info.statcode = read_assigned_int(out, line, "statcode", j);
    info.gridcode = read_assigned_int(out, line, "gridcode", j);
    info.path = read_assigned_word(out, line, "path", j);
    info.statext = read_assigned_word(out, line, "statext", j);
    info.gridext = read_assigned_word(out, line, "gridext", j);
}

}  // namespace fq
