/*
 * Reads a long table of dated rows one buffer at a time and hands out the current row's date and
 * values. Open skips the header, takes the column count from the first data row, sizes the buffer
 * and calls Refill; Next moves current_index through the buffer and calls Refill again when it
 * runs out. The file is closed between refills, so resume_position and resume_line carry the place
 * to go on from, and state tells whether more rows may follow.
 */
#include "framework/tablefileclass.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "framework/error_codes.h"
#include "framework/held_files.h"

namespace {

constexpr int kRowError = fq::kTableValueRefused;
constexpr int kNoDataRow = fq::kTableWithoutRows;
constexpr int kBufferTooSmall = fq::kTableRowTooLong;

// The end mark is tested first, because the cast would turn it into an ordinary character code.
bool is_space(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

// from_chars takes a minus but no plus, so one leading plus is stepped over. The whole word must
// be used up: "24" passes, while "24.0", an empty word or a number too large for long is refused.
bool parse_long(const std::string& t, long& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

// nan and inf are refused like any other word: one of them in a series
// would spread through every later step.
bool parse_float(const std::string& t, float& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return b != e && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Reads white-space separated words from a stream buffer, keeping the byte
// offset and the line number for the resume position and for messages.
class word_scanner {
public:
    word_scanner(std::streambuf* sb, long long offset, long line) : sb_(sb), offset_(offset), line_(line) {}

    // Next word into w; false at the end of the file.
    bool Word(std::string& w) {
        // sgetc only looks at the character, so after a word the scanner stands on the white space
        // behind it. A line break there is counted by the next call, and offset and line still
        // belong to the word just read.
        int c = sb_->sgetc();
        while (is_space(c)) {
            if (c == '\n') ++line_;
            c = Advance();
        }
        if (c == EOF) return false;
        w.clear();
        while (c != EOF && !is_space(c)) {
            w.push_back(static_cast<char>(c));
            c = Advance();
        }
        return true;
    }

    long long offset() const { return offset_; }
    long line() const { return line_; }

private:
    int Advance() {
        ++offset_;
        return sb_->snextc();
    }
    std::streambuf* sb_;
    long long offset_;
    long line_;
};

enum class row_result { row, end, incomplete, malformed };

// One row of 4 date fields and n values, whatever its line breaks.
row_result read_row(word_scanner& s, table_record& r, std::vector<float>& values, std::string& bad_word,
                    long& row_line) {
    std::string w;
    long date[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The end of the file is a regular end only in front of a row's first field; anywhere
        // later the row is cut short.
        if (!s.Word(w)) return i == 0 ? row_result::end : row_result::incomplete;
        if (i == 0) row_line = s.line();
        if (!parse_long(w, date[i])) {
            bad_word = w;
            return row_result::malformed;
        }
    }
    for (float& v : values) {
        if (!s.Word(w)) return row_result::incomplete;
        if (!parse_float(w, v)) {
            bad_word = w;
            return row_result::malformed;
        }
    }
    r.year = date[0];
    r.month = date[1];
    r.day = date[2];
    r.hour = date[3];
    r.line = row_line;
    return row_result::row;
}

}  // namespace

tablefileclass::tablefileclass(const std::string& path, int unused, long buffer_size, std::ostream& os)
    : out(&os), path(path), buffer_size(buffer_size) {
    Open(path, unused, buffer_size);
}

int tablefileclass::Open(const std::string& table_path, int /*unused*/, long size) {
    if (state != kNew) return 0;
    path = table_path;
    buffer_size = size;
    fq::NoteInputFile(path, "a table file");
    // A folder opens like a file but holds no rows: it cannot be opened as a table.
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        // The return value 3 also stands for three header lines, so a caller has to look at state
        // to tell the two apart.
        state = kNoFile;
        return 3;
    }
    std::streambuf* sb = file.rdbuf();
    int header_lines = 0;
    long long offset = 0;
    for (int c = sb->sgetc(); c != EOF && !std::isdigit(static_cast<unsigned char>(c)); c = sb->sgetc()) {
        while (c != EOF && c != '\n') {
            c = sb->snextc();
            ++offset;
        }
        if (c == '\n') {
            sb->sbumpc();
            ++offset;
        }
        ++header_lines;
    }
    if (sb->sgetc() == EOF) {
        file.close();
        *out << "error reading table file " << path << ": no data row after " << header_lines
             << " header lines\n";
        throw kNoDataRow;
    }
    resume_position = offset;
    resume_line = header_lines + 1;

    std::string first_row;
    std::getline(file, first_row);
    file.close();
    std::istringstream words(first_row);
    std::string w;
    long date_field = 0;
    int fields = 0;
    long columns = 0;
    float v = 0.0f;
    bool ok = true;
    // The first four words are the date, each further one a value column: "1984 01 01 24 0.5 1.2"
    // gives 2 columns. ok is tested before the next word is read, so a refused word is still in w
    // for the message.
    while (ok && words >> w) {
        ok = fields < 4 ? parse_long(w, date_field) : parse_float(w, v);
        if (fields < 4) ++fields; else ++columns;
    }
    if (!ok || fields < 4) {
        *out << "error reading table file " << path << ": line " << resume_line
             << " is not a row of year, month, day, hour and values";
        if (!ok) *out << " (\"" << w << "\")";
        *out << "\n";
        throw kRowError;
    }
    value_columns = columns;
    // Rows are counted at 4 bytes a value plus 16: 1000 bytes with 2 columns give 1000 / 24 = 41
    // rows.
    capacity = buffer_size / (value_columns * 4 + 16);
    if (capacity < 1) {
        *out << "error reading table file " << path << ": a buffer of " << buffer_size
             << " bytes holds no row of " << value_columns << " values\n";
        throw kBufferTooSmall;
    }
    records.assign(static_cast<std::size_t>(capacity) + 1, table_record{});
    value_store_.assign(static_cast<std::size_t>(capacity * value_columns), 0.0f);
    // The records point into one shared block, so value_store_ must not be resized while they are
    // in use.
    for (long i = 0; i < capacity; ++i) records[i].values = value_store_.data() + i * value_columns;
    records_in_buffer = capacity;
    // Must be set before the call, as Refill returns at once in any other state.
    state = kOpen;
    Refill();
    return header_lines;
}

void tablefileclass::Refill() {
    if (state != kOpen) return;
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open() ||
        std::streamoff(file.rdbuf()->pubseekpos(resume_position, std::ios::in)) != resume_position) {
        file.close();
        *out << "error reading table file " << path << ": cannot reopen it at line " << resume_line << "\n";
        throw kRowError;
    }
    word_scanner s(file.rdbuf(), resume_position, resume_line);
    std::vector<float> values(static_cast<std::size_t>(value_columns));
    std::string bad_word;
    long rows = 0;
    long row_line = resume_line;
    row_result result = row_result::row;
    while (rows < capacity) {
        table_record r;
        result = read_row(s, r, values, bad_word, row_line);
        if (result != row_result::row) break;
        table_record& dest = records[rows];
        // Copied field by field: r.values is null, and assigning r whole would wipe the pointer
        // dest holds into value_store_.
        dest.year = r.year;
        dest.month = r.month;
        dest.day = r.day;
        dest.hour = r.hour;
        dest.line = r.line;
        std::copy(values.begin(), values.end(), dest.values);
        ++rows;
        resume_position = s.offset();
        resume_line = s.line();
    }
    file.close();
    if (result == row_result::malformed) {
        // Stopping here would deliver the rows before it for ever after.
        *out << "error reading table file " << path << ": line " << row_line
             << " is not a row of year, month, day, hour and " << value_columns << " values (\"" << bad_word
             << "\")\n";
        throw kRowError;
    }
    if (result == row_result::incomplete)
        *out << "table file " << path << ": incomplete last row at line " << row_line << " ignored\n";
    // A full buffer leaves result at row even if the file ends right there. With a capacity of 41
    // and 41 rows the state stays kOpen, and the next refill finds nothing and sets kEnd; with 50
    // rows the second refill takes 9 and sets kLastBuffer.
    const bool at_end = result != row_result::row;
    if (rows == 0) {
        // Nothing after the buffer: the previous last row stays current.
        state = kEnd;
        return;
    }
    records_in_buffer = rows;
    current_index = 0;
    if (at_end) state = kLastBuffer;
}

void tablefileclass::Next() {
    if (current_index < records_in_buffer - 1)
        ++current_index;
    else if (state == kOpen)
        Refill();
    else
        state = kEnd;
}

bool tablefileclass::HasCurrentRecord() const { return current_index >= 0 && current_index < records_in_buffer; }

bool tablefileclass::GetDate(int& year, int& month, int& day, int& hour) {
    if (!HasCurrentRecord()) {
        year = month = day = hour = static_cast<int>(kNoValue);
        return false;
    }
    const table_record& r = records[current_index];
    year = static_cast<int>(r.year);
    month = static_cast<int>(r.month);
    day = static_cast<int>(r.day);
    hour = static_cast<int>(r.hour);
    return true;
}

float tablefileclass::GetValue(int column) {
    if (column < 0 || column >= value_columns || !HasCurrentRecord()) return kNoValue;
    return records[current_index].values[column];
}

long tablefileclass::CurrentLine() const { return HasCurrentRecord() ? records[current_index].line : 0; }

// An index equal to records_in_buffer is accepted and leaves no row current. Rows replaced by a
// later refill cannot be reached again.
void tablefileclass::SetIndex(long index) {
    if (index >= -1 && index <= records_in_buffer) current_index = index;
}

// A move past either limit is dropped whole, not shortened: with 41 rows and index 39, an offset
// of 5 leaves 39 in place.
void tablefileclass::MoveIndex(long offset) { SetIndex(current_index + offset); }
