/*
 * Reads numbers, words and lines from an open C stream and finds places in it by section or line.
 * The number scanners collect the longest text that could still be a value, let the C library
 * convert it and store the result only on success. The one character read too far goes back to the
 * stream, so calls can follow one another. Functions that must keep the position remember it,
 * read, clear the end-of-file state and seek back.
 */
#include "framework/control_file_access.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace fq {
namespace {

bool is_space(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }
bool is_digit(int c) { return c != EOF && std::isdigit(static_cast<unsigned char>(c)); }

// First character that is not white space, or EOF.
int skip_space(std::FILE* f) {
    int c;
    do c = std::getc(f);
    while (is_space(c));
    return c;
}

void put_back(int c, std::FILE* f) {
    if (c != EOF) std::ungetc(c, f);
}

// Only s is lowered, so full must be given in lower case.
bool prefix_of(std::string_view s, std::string_view full) {
    if (s.size() > full.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != full[i]) return false;
    return true;
}

// Whether s can still grow into a floating-point number as the C library
// reads one: decimal or hexadecimal with exponent, infinity or nan.
bool is_float_prefix(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s.empty()) return true;
    const char c0 = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    if (c0 == 'i') return prefix_of(s, "infinity");
    if (c0 == 'n') {
        // After "nan" only a tag in parentheses may follow, as in "nan(12)"; a character behind
        // the ")" ends the scan.
        if (s.size() <= 3) return prefix_of(s, "nan");
        if (!prefix_of(s.substr(0, 3), "nan") || s[3] != '(') return false;
        for (std::size_t k = 4; k < s.size(); ++k) {
            if (s[k] == ')') return k + 1 == s.size();
            if (!std::isalnum(static_cast<unsigned char>(s[k])) && s[k] != '_') return false;
        }
        return true;
    }
    // From "0x" on, e is a digit and the exponent letter is p: "0x1.8p3" is 1.5 * 8 = 12.
    const bool hex = s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    auto mantissa_digit = [hex](char c) {
        const auto u = static_cast<unsigned char>(c);
        return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
    };
    std::size_t k = hex ? 2 : 0, digits = 0;
    while (k < s.size() && mantissa_digit(s[k])) ++k, ++digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && mantissa_digit(s[k])) ++k, ++digits;
    }
    if (k == s.size()) return true;
    // An exponent needs a digit before it: in ".e5" the scan stops after ".", which strtod then
    // refuses.
    if (std::tolower(static_cast<unsigned char>(s[k])) != (hex ? 'p' : 'e') || digits == 0) return false;
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
    return k == s.size();
}

// The longest float prefix with one character of look-ahead; the text must
// then be a whole number ("100e" is not).
int scan_float_text(std::FILE* f, std::string& text) {
    text.clear();
    int c = skip_space(f);
    if (c == EOF) return EOF;
    // The whole text is tested again with c added, so c is taken only if a number is still
    // possible. For "1.5abc" the loop keeps "1.5", and the a goes back.
    while (c != EOF && is_float_prefix(text + static_cast<char>(c))) {
        text += static_cast<char>(c);
        c = std::getc(f);
    }
    put_back(c, f);
    return text.empty() ? 0 : 1;
}

// Takes an optional sign and decimal digits: "12.5" gives "12" and leaves ".5" for the next read.
// A sign without digits gives 0 and stays consumed, since just the character after it goes back.
int scan_integer_text(std::FILE* f, std::string& text) {
    text.clear();
    int c = skip_space(f);
    if (c == EOF) return EOF;
    if (c == '+' || c == '-') {
        text += static_cast<char>(c);
        c = std::getc(f);
    }
    bool digits = false;
    while (is_digit(c)) {
        text += static_cast<char>(c);
        digits = true;
        c = std::getc(f);
    }
    put_back(c, f);
    return digits ? 1 : 0;
}

}  // namespace

int ScanLong(std::FILE* f, long& value) {
    std::string text;
    const int r = scan_integer_text(f, text);
    if (r != 1) return r;
    // strtol sets errno on overflow but does not clear it on success; an old ERANGE would refuse a
    // good value.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return 0;
    value = v;
    return 1;
}

int ScanInt(std::FILE* f, int& value) {
    long v = 0;
    const int r = ScanLong(f, v);
    if (r != 1) return r;
    // Where long is wider than a 32-bit int, 2147483648 passes ScanLong and is refused here,
    // before the cast could change it.
    if (v < INT_MIN || v > INT_MAX) return 0;
    value = static_cast<int>(v);
    return 1;
}

int ScanDouble(std::FILE* f, double& value) {
    std::string text;
    const int r = scan_float_text(f, text);
    if (r != 1) return r;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // For "100e" strtod stops behind "100", one character short of the end, so the text is
    // refused.
    if (end != text.c_str() + text.size()) return 0;
    value = v;
    return 1;
}

int ScanFloat(std::FILE* f, float& value) {
    std::string text;
    const int r = scan_float_text(f, text);
    if (r != 1) return r;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return 0;
    value = v;
    return 1;
}

int ScanWord(std::FILE* f, std::string& word) {
    int c = skip_space(f);
    if (c == EOF) return EOF;
    word.clear();
    while (c != EOF && !is_space(c)) {
        word += static_cast<char>(c);
        c = std::getc(f);
    }
    // The white space that ended the word goes back, so that a following ReadRestOfLine ends at
    // this line's end and does not swallow the next line.
    put_back(c, f);
    return 1;
}

void ReadRestOfLine(std::FILE* f, std::string& rest) {
    rest.clear();
    int c;
    while ((c = std::getc(f)) != EOF) {
        rest += static_cast<char>(c);
        if (c == '\n') break;
    }
}

bool TakeKeywordLine(std::FILE* f, const std::string& keyword) {
    const long here = std::ftell(f);
    std::string word;
    if (here >= 0 && ScanWord(f, word) == 1 && word == keyword) return true;
    // The scan may have met the end of the file or taken a word meant for the next reader, so both
    // state and position are restored.
    std::clearerr(f);
    if (here >= 0) std::fseek(f, here, SEEK_SET);
    return false;
}

long LinesLeft(std::FILE* f) {
    const long here = std::ftell(f);
    if (here < 0) return LONG_MAX;  // cannot tell: no limit
    long lines = 0;
    // last starts as a line end so that an empty rest counts 0 lines. "a\nb" has one line end and
    // ends in b, which makes 2.
    int c, last = '\n';
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') ++lines;
        last = c;
    }
    if (last != '\n') ++lines;
    std::clearerr(f);
    std::fseek(f, here, SEEK_SET);
    return lines;
}

bool SeekSection(std::FILE* f, const std::string& key) {
    std::rewind(f);
    std::string word, rest;
    bool last_read = true;
    // One turn takes a line's first word and drops the rest, so a key further along a line is
    // never compared.
    while (word != key) {
        if (std::feof(f) || std::ferror(f) || !last_read) break;
        last_read = ScanWord(f, word) == 1;
        ReadRestOfLine(f, rest);
    }
    return word == key && !std::feof(f) && !std::ferror(f);
}

std::string SectionBefore(std::FILE* f) {
    const long here = std::ftell(f);
    if (here < 0) return {};
    std::rewind(f);
    std::string section, word;
    bool in_first_word = true;  // still before the end of the line's first word
    auto end_word = [&] {
        // "[]" is too short to be a header. The brackets stay in the result, and a later header
        // replaces an earlier one.
        if (word.size() > 2 && word.front() == '[' && word.back() == ']') section = word;
        word.clear();
        in_first_word = false;
    };
    for (long k = 0; k < here; ++k) {
        const int c = std::getc(f);
        if (c == EOF) break;
        if (c == '\n') {
            // The line of the current position is the value's, not a header.
            if (in_first_word && !word.empty()) end_word();
            word.clear();
            in_first_word = true;
        } else if (in_first_word) {
            if (!is_space(c)) word += static_cast<char>(c);
            else if (!word.empty()) end_word();
        }
    }
    std::clearerr(f);
    std::fseek(f, here, SEEK_SET);
    return section;
}

long CurrentLine(std::FILE* f) {
    const long here = std::ftell(f);
    if (here < 0) return 0;
    std::rewind(f);
    long line = 1;
    for (long k = 0; k < here; ++k) {
        const int c = std::getc(f);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    std::clearerr(f);
    std::fseek(f, here, SEEK_SET);
    return line;
}

void WriteReadDump(std::ostream& dump, int status, const char* format, const std::string& line,
                   const void* target, std::FILE* f, const std::string& path) {
    // The value stands where the scan stopped: skip to it for its line.
    if (f != nullptr) {
        // CurrentLine counts line ends up to the position, so the white space before the value
        // must be passed first, or an earlier line would be reported. The seek back to here
        // afterwards undoes the skip.
        const long here = std::ftell(f);
        int c = std::getc(f);
        while (is_space(c)) c = std::getc(f);
        put_back(c, f);
        std::clearerr(f);
        dump << "--> In " << path << ", line " << CurrentLine(f) << "." << '\n';
        if (here >= 0) std::fseek(f, here, SEEK_SET);
    } else {
        dump << "--> In " << path << "." << '\n';
    }
    dump
         << " Status of read statement: " << status << '\n'
         << "     Format of input read: " << format << '\n'
         << "                   string: ";
    if (!line.empty()) dump << line[0];
    dump << '\n'
         << "                     &val: " << target << " or direct as var: " << target << "\n\n"
         << "  Next line in Fluvo control file: " << '\n';
    std::string next;
    if (f != nullptr && ScanWord(f, next) == 1) dump << next;
    dump << "\n\n\n";
    dump.flush();
}

}  // namespace fq

int FindSubstring(const std::string& text, const std::string& pattern) {
    const std::size_t p = text.find(pattern);
    return p == std::string::npos ? 0 : static_cast<int>(p);
}

std::string& CutSubstring(std::string& buffer, int start, int n) {
    if (start < 0 || n < 0 || static_cast<std::size_t>(start) > buffer.size()) return buffer;
    // The count is n + 1: start 2 and n 3 turn "abcdefg" into "cdef". A start equal to the size
    // gives an empty text; beyond it substr would throw, which the test above prevents.
    buffer = buffer.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n) + 1);
    return buffer;
}
