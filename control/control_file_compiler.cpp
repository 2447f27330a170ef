#include "control/control_file_compiler.h"

#include "framework/error_codes.h"
#include "framework/file_extension.h"
#include "framework/folder_locks.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"
#include "framework/run_log.h"
#include "framework/whole_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fq {
namespace {

const char* const kDashes = "\n-----------------------------------------------------------\n";

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One physical line of any length, its line end included when it has one.
// As most editors do: a lone CR (old Mac files) ends a line too and becomes
// a line feed, and a UTF-8 byte-order mark before the first line is
// dropped; otherwise every reader would take the whole file as one line, or
// the mark as part of its first word.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    if (std::ftell(f) == 0) {
        const int b0 = std::getc(f);
        if (b0 == 0xEF) {
            const int b1 = std::getc(f);
            const int b2 = b1 == 0xBB ? std::getc(f) : EOF;
            if (b1 != 0xBB || b2 != 0xBF) std::fseek(f, 0, SEEK_SET);
        } else if (b0 != EOF) {
            std::ungetc(b0, f);
        }
    }
    while ((c = std::getc(f)) != EOF) {
        if (c == '\r') {
            const int next = std::getc(f);
            if (next != '\n') {
                if (next != EOF) std::ungetc(next, f);
                line += '\n';
                break;
            }
            line += '\r';
            c = next;
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

// Closes on every way out; close() reports whether the close succeeded.
class file_handle {
public:
    file_handle(const std::string& path, const char* mode) : f_(std::fopen(path.c_str(), mode)) {}
    ~file_handle() {
        if (f_ != nullptr) std::fclose(f_);
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    std::FILE* get() const { return f_; }
    bool close() {
        const bool ok = std::ferror(f_) == 0;
        const bool closed = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok && closed;
    }

private:
    std::FILE* f_;
};

[[noreturn]] void fail(std::ostream& log, const std::string& what, const std::string& path, int code) {
    log << what << path << "\n";
    throw code;
}

// Everything from the first '#' after position 0 on is a comment: cut there
// and drop the blanks before it, keeping the line end. A '#' right after the
// leading blank leaves a bare line end, which is written as nothing.
void cut_comment(std::string& line) {
    const std::size_t p = line.find('#', 1);
    if (p == std::string::npos) return;
    if (p == 1) {
        line = "\n";
        return;
    }
    line.erase(p);
    while (line.size() > 1 && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    line += '\n';
}

std::string without_line_end(const std::string& s, std::size_t from) {
    std::string r = s.size() > from ? s.substr(from) : std::string();
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
}

const control_symbol* find_symbol(const symbol_table& symbols, const std::string& name) {
    for (const control_symbol& s : symbols)
        if (s.name == name) return &s;
    return nullptr;
}

// shown_from: where the line's own text starts (after the helper blank).
void replace_symbols(std::ostream& log, std::string& line, long line_number, const symbol_table& symbols,
                     std::size_t shown_from) {
    // Values never bring in a '$' of their own; the cap only guards against
    // tables that were not built by the compiler.
    for (long rounds = 0;; ++rounds) {
        const std::size_t d = line.find('$');
        if (d == std::string::npos) return;
        std::size_t e = d;
        while (e < line.size() && !is_space(line[e])) ++e;
        std::string token = line.substr(d, e - d);
        const std::size_t slashes = token.find("//");
        if (slashes != std::string::npos) token.erase(slashes);
        const control_symbol* s = find_symbol(symbols, token);
        if (s == nullptr || rounds > 100000) {
            log << kDashes << "\npossible error in control file!\n\n"
                << "undefied symbol at line " << line_number << ":\n"
                << without_line_end(line, shown_from) << "\n"
                << kDashes;
            throw fq::kControlFileError;
        }
        line.replace(d, token.size(), s->value);
    }
}

bool is_boundary(char c) { return c == '/' || is_space(c); }

// Whether the path component ending at end (or starting at begin) is "." or
// "..": a step within the folder tree, never a part of a name.
bool dots_end_at(const std::string& s, std::size_t end) {
    std::size_t b = end;
    while (b > 0 && s[b - 1] == '.' && end - b < 3) --b;
    const std::size_t n = end - b;
    return (n == 1 || n == 2) && (b == 0 || is_boundary(s[b - 1]));
}

bool dots_begin_at(const std::string& s, std::size_t begin) {
    std::size_t e = begin;
    while (e < s.size() && s[e] == '.' && e - begin < 3) ++e;
    const std::size_t n = e - begin;
    return (n == 1 || n == 2) && (e == s.size() || is_boundary(s[e]));
}

// A "//" joins the text around it ($DIR//grid.asc), but next to a "." or
// ".." it is a folder step: joining there would name another file (.//./x
// would become ../x, outside the folder), so it stays one slash.
void remove_double_slashes(std::string& line) {
    for (std::size_t p; (p = line.find("//")) != std::string::npos;) {
        if (dots_end_at(line, p) || dots_begin_at(line, p + 2))
            line.erase(p, 1);
        else
            line.erase(p, 2);
    }
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Values that are numbers, or that look like inf or nan, often repeat.
bool worth_duplicate_warning(const std::string& v) {
    for (const char* w : {"inf", "nan", "INF", "NAN", "Inf", "Nan"})
        if (v.find(w) != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    return end != v.c_str() + v.size();
}

void warn_duplicates(std::ostream& log, const symbol_table& earlier, const control_symbol& s) {
    if (earlier.empty() || !worth_duplicate_warning(s.value)) return;
    for (const control_symbol& e : earlier) {
        if (e.value != s.value) continue;
        log << "\n------------------------ WARNING --------------------------\n"
            << "\npossible error in control file!\n\n"
            << "content of symbol " << e.name << " is the same as symbol " << s.name << ", \n (what is: "
            << s.value << ").\n"
            << "this may leed to collusions!\n"
            << "\n-----------------------------------------------------------\n";
    }
}

// Pass 1: the symbol definitions, in file order.
symbol_table read_definitions(std::ostream& log, std::FILE* f, const std::string& path) {
    symbol_table symbols;
    std::string raw;
    long n = 0;
    while (read_line(f, raw)) {
        ++n;
        if (raw[0] == '#') continue;
        std::istringstream words(raw.substr(0, raw.find('#')));
        std::vector<std::string> w;
        for (std::string t; w.size() < 4 && words >> t;) w.push_back(t);
        if (w.empty() || !starts_with(w[0], "$set")) continue;
        if (w[0] != "$set" || w.size() < 3 || w[1][0] != '$' || w[2] != "=") {
            log << kDashes << "\npossible error in control file!\n\n"
                << "wrong symbol definition at line " << n << " of " << path
                << " (a definition reads: $set $name = value):\n"
                << without_line_end(raw, 0) << "\n"
                << kDashes;
            throw fq::kControlFileError;
        }
        control_symbol s{w[1], w.size() > 3 ? w[3] : std::string()};
        SubstituteValue(log, s.value, n, symbols);
        if (s.name.size() > kMaxSymbolLength || s.value.size() > kMaxSymbolLength) {
            log << "error in control file " << path << ", line " << n << ": symbol name or value longer than "
                << kMaxSymbolLength << " characters\n";
            throw fq::kControlFileError;
        }
        if (symbols.size() >= kMaxSymbols) {
            log << "error in control file " << path << ", line " << n << ": more than " << kMaxSymbols
                << " symbols\n";
            throw fq::kControlFileError;
        }
        warn_duplicates(log, symbols, s);
        symbols.push_back(std::move(s));
    }
    if (std::ferror(f)) fail(log, "error reading ", path, fq::kControlFileNotOpened);
    return symbols;
}

// A file the line names first (a grid, table or series) must not be the
// compiled control file, which is written before the inputs are checked, nor
// the run's log, to which the set-up appends.
void refuse_own_file(std::ostream& log, const std::string& line, long n, const std::string& control_path,
                     const std::string& compiled_path) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) return;
    const char* own = fq::SameFile(first, compiled_path)    ? "the compiled control file, which the run writes"
                      : fq::SameFile(first, fq::kRunLogName) ? "the run's log, to which the run appends"
                                                             : nullptr;
    if (own == nullptr) return;
    log << "error in control file " << control_path << ", line " << n << ": the file \"" << first << "\" is " << own
        << "; writing it would destroy the input: give the input another name\n";
    throw fq::kControlFileError;
}

}  // namespace

std::string CompiledControlFileName(const std::string& path) { return fq::ReplaceExtension(path, ".$$$"); }

bool IsDefinitionLine(const std::string& line) {
    std::istringstream words(line);
    std::string first;
    return (words >> first) && first == "$set";
}

void SubstituteSymbols(std::ostream& log, std::string& line, long line_number, const symbol_table& symbols) {
    cut_comment(line);
    if (IsDefinitionLine(line)) return;
    replace_symbols(log, line, line_number, symbols, 1);
    remove_double_slashes(line);
}

void SubstituteValue(std::ostream& log, std::string& value, long line_number, const symbol_table& symbols) {
    replace_symbols(log, value, line_number, symbols, 0);
    remove_double_slashes(value);
}

void CompileSymbols(std::ostream& log, const std::string& control_path, std::string& compiled_path) {
    log << "compiling symbols in control file " << control_path << "\n";
    compiled_path = CompiledControlFileName(control_path);
    if (compiled_path == control_path) {
        // Compiling it would overwrite the file being read.
        log << "error opening " << control_path << ": a compiled control file (.$$$) cannot be compiled again\n";
        throw fq::kControlFileNotOpened;
    }
    fq::NoteInputFile(control_path, "the control file");
    file_handle in(control_path, "r");
    if (in.get() == nullptr) fail(log, "error opening ", control_path, fq::kControlFileNotOpened);

    const symbol_table symbols = read_definitions(log, in.get(), control_path);

    if (std::fseek(in.get(), 0, SEEK_SET) != 0) fail(log, "error rewinding ", control_path, fq::kControlFileNotOpened);
    std::clearerr(in.get());

    // Pass 2: the copy, without the definitions; no file it names may be one
    // the run writes before it knows its inputs.
    std::string compiled, raw, line;
    long n = 0;
    while (read_line(in.get(), raw)) {
        ++n;
        line = " " + raw;
        SubstituteSymbols(log, line, n, symbols);
        if ((line.size() > 1 && line[1] == '$') || IsDefinitionLine(line)) continue;
        refuse_own_file(log, line, n, control_path, compiled_path);
        compiled.append(line, 1);
    }
    if (std::ferror(in.get())) fail(log, "error reading ", control_path, fq::kControlFileNotOpened);
    if (!in.close()) fail(log, "error closing ", control_path, fq::kCloseFailed);

    // Written whole and under a name of its own, never through a link.
    fq::NoteCompiledControlFile(compiled_path);
    // Beside the control file, which may lie in a folder another run holds.
    fq::LockFolderOf(log, compiled_path, "the compiled control file");
    fq::whole_file out;
    if (!out.Open(compiled_path)) {
        const int error = errno;
        log << "error opening " << compiled_path << "\n" << fq::OutputOpenFailure(compiled_path, error);
        throw fq::kControlFileNotOpened;
    }
    std::fwrite(compiled.data(), 1, compiled.size(), out.get());
    if (out.Commit() != fq::whole_file::status::ok) {
        const int error = errno;
        log << "error closing " << compiled_path << " (" << std::strerror(error) << "); the old file stays\n";
        throw fq::kCloseFailed;
    }
}

}  // namespace fq
