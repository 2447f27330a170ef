/*
 * Reads station files, which hold five header lines and then one dated record per line.
 * ReadStationDescription counts the stations and reads their altitudes and coordinates, and the
 * Seek functions search for the start date and return the position behind its record. A
 * station_file continues from that position: it reads records in blocks, reopening the file for
 * each, and NextRecord hands them out one by one. Start has to run before NextRecord for this to
 * work. Missing values travel as -nodata - 1, and errors are written to the stream before a code
 * is thrown.
 */
#include "meteo/station_file.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "framework/error_codes.h"
#include "framework/value_checks.h"
#include "meteo/meteo_file.h"
#include "meteo/record_date.h"
#include "meteo/token_scanner.h"

namespace fq {

namespace {

// The marker lies just below the valid range, so a test v >= -nodata rejects it: with nodata 9999
// it is -10000.
float MissingMarker(float nodata) { return -nodata - 1.0f; }

// A nan lies in no range: it is missing like a value beyond N.
float CheckedValue(float v, float nodata) { return (v >= -nodata && v <= nodata) ? v : MissingMarker(nodata); }

// Where a record line of a station file was read.
struct record_place {
    // The path is held by reference, so the object must not outlive the string it was made from.
    const std::string& path;
    long line;
};

// Station values of a record, each a whole number token; a value that is
// absent or no number is refused: the stations after it would be taken
// from the wrong columns or be missing without a word.
template <typename T>
void ScanValues(std::ostream& out, const record_place& at, token_scanner& s, int count, float nodata, T* values) {
    // Fills elements 1 to count and leaves element 0 alone, so values needs room for count + 1. T
    // is double for the start record and float for the records of a block.
    std::string_view t;
    for (int i = 1; i <= count; ++i) {
        float v = 0.0f;
        const bool present = s.Next(t);
        // The token is parsed only if there is one; present later tells an absent value from an
        // unreadable one in the message.
        if (!present || !ParseFloat(t, v)) {
            value_place p;
            p.file = at.path;
            p.line = at.line;
            p.name = "value of station " + std::to_string(i);
            RefuseValue(out, present ? std::string(t) : std::string("(none)"),
                        present ? std::string("a number") : "one value per station (" + std::to_string(count) + ")",
                        p, kBadStationRecord);
        }
        values[i] = static_cast<T>(CheckedValue(v, nodata));
    }
}

[[noreturn]] void ShortHeaderLine(std::ostream& out, const std::string& path, int line_no, int found, int needed) {
    out << "\nerror reading station description from " << path << ": line " << line_no << " holds " << found
        << " tokens, " << needed << " expected\n";
    throw fq::kStationFileNotOpened;
}

// Line 5 holds the station names: a record date there (month 1..12, day
// 1..31) means one of the five header lines is missing, and the file's
// first record would be skipped as a header (reported as a missing start
// date).
void RefuseRecordAsHeader(std::ostream& out, const std::string& path, const std::string& line) {
    token_scanner s(line);
    calendar_date d;
    // The ranges let numeric station names pass: 101 102 103 104 fits neither a month nor a day.
    if (ScanRecordDate(s, d) != record_line::record || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
        return;
    out << "\nerror reading station description from " << path
        << ": line 5 is a record (" << d.year << " " << d.month << " " << d.day << " " << d.hour
        << "), not the station names; a header line is missing: a station file begins with five header lines "
           "(a text, the altitudes, the x and the y coordinates, the names)\n";
    throw fq::kStationFileNotOpened;
}

void CloseOrThrow(std::ostream& out, meteo_file& f, const std::string& path) {
    if (!f.Close()) {
        out << "error closing " << path << "\n";
        throw fq::kStationFileNotClosed;
    }
}

// Reads the n numbers after 4 + c tokens of a header line; non-numbers are 0.
void HeaderNumbers(std::string_view line, int lead, int count, std::vector<double>& dest) {
    token_scanner s(line);
    s.Skip(lead);
    std::string_view t;
    // When the line runs out of tokens, the remaining elements keep what the caller put there.
    for (int i = 1; i <= count && s.Next(t); ++i) {
        double v = 0.0;
        dest[static_cast<std::size_t>(i)] = ParseLeadingDouble(t, v) ? v : 0.0;
    }
}

// The common start search; on_found reads the rest of the found record.
template <typename OnFound>
std::int64_t SeekStart(std::ostream& out, const std::string& variable, const std::string& path,
                       int additional_columns, const calendar_date& start, calendar_date& date, long& line_no,
                       OnFound on_found) {
    out << "looking for starting date " << DayMonthYear(start) << " for " << variable << " in " << path << "\n";
    meteo_file f(path);
    if (!f.is_open()) {
        out << "\nerror opening file " << path << "\n";
        throw fq::kStationFileNotOpened;
    }
    std::string line;
    line_no = 0;
    for (int i = 0; i < 5; ++i, ++line_no)
        if (!f.ReadLine(line)) break;
    long records = 0;
    calendar_date first, last;
    for (;;) {
        ++line_no;
        if (!f.ReadLine(line)) {
            out << "\nfile " << path << " dosnt contain date " << DayMonthYear(start) << ", hour " << start.hour
                << "(feof)!\n";
            out << DatesHeld(path, records, first, last, " after its five header lines");
            throw fq::kStartDateNotInFile;
        }
        token_scanner s(line);
        calendar_date d;
        const record_line k = ScanRecordDate(s, d);
        if (k == record_line::blank) continue;
        if (k == record_line::bad_date) ReportBadRecordDate(out, path, line);
        // A two-digit year is completed before the comparison: 85 becomes 1985. The start date
        // must therefore carry its full year.
        if (d.year < 100) d.year += 1900;
        // The first and last dates are kept only for the message that the start date was not
        // found.
        if (records++ == 0) first = d;
        last = d;
        // Progress: a dot for a record at hour 0 or 24 on the first day of a month.
        if ((d.hour == 0 || d.hour > 23) && d.day == 1) out << ".";
        if (d == start) {
            date = d;
            // The additional columns stand between the date and the values, so on_found gets the
            // scanner at the first value.
            s.Skip(additional_columns);
            on_found(s, line_no);
            break;
        }
    }
    out << "\n";
    // Taken before closing. It points behind the found record, so the next block begins with the
    // record after it.
    const std::int64_t position = f.Tell();
    CloseOrThrow(out, f, path);
    return position;
}

}  // namespace

station_header ReadStationDescription(std::ostream& out, const std::string& variable, const std::string& path,
                                      int additional_columns) {
    out << "reading station description for " << variable << " from " << path << " ...";
    // Header lines have the same leading columns as records: four for the date, then the
    // additional ones. With one additional column the first station is token 6.
    const int lead = 4 + additional_columns;
    station_header h;
    std::string line;
    {
        // A first pass only counts the stations, as the arrays need their size before the second
        // pass fills them.
        meteo_file f(path);
        if (!f.is_open()) {
            out << "\nerror opening " << path << "\n";
            throw fq::kStationFileNotOpened;
        }
        f.ReadLine(line);
        if (!f.ReadLine(line)) line.clear();
        token_scanner s(line);
        s.Skip(lead);
        std::string_view t;
        double v = 0.0;
        while (s.Next(t) && ParseLeadingDouble(t, v)) ++h.count;
    }
    // Stations are numbered from 1, so element 0 stays unused.
    const std::size_t size = static_cast<std::size_t>(h.count) + 1;
    h.z.assign(size, 0.0);
    h.x.assign(size, 0.0);
    h.y.assign(size, 0.0);
    out << " (" << h.count << ") Stationen \n";

    meteo_file f(path);
    if (!f.is_open()) {
        out << "error opening file " << path << "\n";
        throw fq::kStationFileNotOpened;
    }
    f.ReadLine(line);
    std::vector<double>* dest[3] = {&h.z, &h.x, &h.y};
    for (int k = 0; k < 3; ++k) {
        if (!f.ReadLine(line)) line.clear();
        // The altitude line needs no length check, since the count came from it. The coordinate
        // lines may hold more tokens than needed but not fewer; otherwise stations would silently
        // sit at coordinate 0.
        if (k > 0) {
            const int found = CountTokens(line);
            if (found < lead + h.count) ShortHeaderLine(out, path, k + 2, found, lead + h.count);
        }
        HeaderNumbers(line, lead, h.count, *dest[k]);
        // Distances to a station at nan or inf would spread into every cell.
        static const char* const kWhat[3] = {"altitude", "x coordinate", "y coordinate"};
        for (int i = 1; i <= h.count; ++i) {
            value_place at;
            at.file = path;
            at.line = k + 2;
            at.name = std::string(kWhat[k]) + " of station " + std::to_string(i);
            CheckValue(out, (*dest[k])[static_cast<std::size_t>(i)], kAnyFinite, at, kStationFileNotOpened);
        }
    }
    // A file that ends after the coordinates is accepted here, as the names themselves are not
    // used.
    if (f.ReadLine(line)) RefuseRecordAsHeader(out, path, line);
    CloseOrThrow(out, f, path);
    return h;
}

station_start SeekStationStart(std::ostream& out, const std::string& variable, const std::string& path,
                               int additional_columns, int count, float nodata, const calendar_date& start,
                               std::vector<double>& values) {
    station_start r;
    // The vector grows if needed but never shrinks, so a larger one passed by the caller keeps its
    // size.
    if (values.size() < static_cast<std::size_t>(count) + 1) values.resize(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) values[static_cast<std::size_t>(i)] = MissingMarker(nodata);
    r.position = SeekStart(out, variable, path, additional_columns, start, r.date, r.line,
                           [&](token_scanner& s, long line_no) {
                               ScanValues(out, record_place{path, line_no}, s, count, nodata, values.data());
                           });
    // As for every later record, so that a run's first step interpolates
    // as the same step inside a longer run.
    r.all_values_equal = AllValidValuesEqual(values, count, nodata) ? 1 : 0;
    return r;
}

// Searches like SeekStationStart, but the records name a grid file instead of holding station
// values. The first token after the additional columns is the name; it is empty when there is
// none.
grid_list_start SeekGridListStart(std::ostream& out, const std::string& variable, const std::string& path,
                                  int additional_columns, const calendar_date& start) {
    grid_list_start r;
    r.position = SeekStart(out, variable, path, additional_columns, start, r.date, r.line, [&](token_scanner& s, long) {
        std::string_view t;
        r.grid_file_name = s.Next(t) ? std::string(t) : std::string();
    });
    return r;
}

// Records per block, fewer as the stations increase: 9 stations give 262143 / 72 = 3640. The lower
// bound of 1 matters for very many stations, where the division gives 0 and ReadBlock would have
// no record to hand out.
std::int64_t StationBlockSize(int count) {
    return std::max<std::int64_t>(1, 262143 / ((static_cast<std::int64_t>(count) + 1) * 4 + 32));
}

bool AllValidValuesEqual(const std::vector<double>& values, int count, float nodata) {
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 1; i <= count; ++i) {
        const float v = static_cast<float>(values[static_cast<std::size_t>(i)]);
        // Written as a negation so that a nan is skipped along with the missing marker.
        if (!(v >= -nodata)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Without any valid value both bounds are still 0, so the result is true then too.
    return lo == hi;
}

// The cursor starts one past the block size, which means that the block is used up, so the first
// NextRecord reads one.
station_file::station_file(std::string path, int additional_columns, int count, float nodata)
    : path_(std::move(path)),
      additional_columns_(additional_columns),
      count_(count),
      nodata_(nodata),
      values_(static_cast<std::size_t>(count) + 1, static_cast<double>(-nodata - 1.0f)),
      block_size_(StationBlockSize(count)),
      cursor_(block_size_ + 1) {
    // Until a record is taken each of these date fields holds the missing value, -10000 for nodata
    // 9999.
    const std::int64_t missing = -static_cast<std::int64_t>(static_cast<int>(nodata)) - 1;
    date_.hour = date_.day = date_.month = date_.year = missing;
}

// Makes the start record the current one, with its date and values in place, so NextRecord
// delivers the record after it. Setting the cursor past the block drops records read earlier.
void station_file::Start(std::ostream& out, const std::string& variable, const calendar_date& start) {
    const station_start s =
        SeekStationStart(out, variable, path_, additional_columns_, count_, nodata_, start, values_);
    position_ = s.position;
    line_no_ = s.line;
    date_ = s.date;
    started_ = true;
    all_values_equal_ = s.all_values_equal;
    block_size_ = StationBlockSize(count_);
    cursor_ = block_size_ + 1;
}

void station_file::ReadBlock(std::ostream& out, int& end_of_data) {
    meteo_file f(path_);
    // No file stays open between blocks; position_ carries the place from one block to the next.
    if (!f.is_open() || !f.Seek(position_)) {
        out << "\nerror opening file " << path_ << "\n";
        throw fq::kStationFileNotOpened;
    }
    // Each record takes count + 1 floats with the first unused. With 3 stations the stride is 4,
    // and station 1 of the third record is at element 9.
    const std::size_t stride = static_cast<std::size_t>(count_) + 1;
    const std::int64_t capacity = StationBlockSize(count_);
    block_dates_.resize(static_cast<std::size_t>(capacity));
    block_lines_.resize(static_cast<std::size_t>(capacity));
    block_values_.resize(static_cast<std::size_t>(capacity) * stride);
    std::int64_t n = 0;
    while (n < capacity && f.ReadLine(line_)) {
        // Blank lines count here but not in n, so that messages name the true line of the file.
        ++line_no_;
        token_scanner s(line_);
        calendar_date d;
        const record_line k = ScanRecordDate(s, d);
        if (k == record_line::blank) continue;
        if (k == record_line::bad_date) ReportBadRecordDate(out, path_, line_);
        // The date is stored as read; NextRecord completes the year and checks the order when it
        // takes the record.
        block_dates_[static_cast<std::size_t>(n)] = d;
        block_lines_[static_cast<std::size_t>(n)] = line_no_;
        // Counted before the end test, so the closing record is part of the block and NextRecord
        // can recognise it. This is why the values below go to n - 1.
        ++n;
        // The record that ends the data may stand without its values.
        if (d.year == 0 && d.month == 0 && d.day == 0) break;
        s.Skip(additional_columns_);
        ScanValues(out, record_place{path_, line_no_}, s, count_, nodata_,
                   block_values_.data() + static_cast<std::size_t>(n - 1) * stride);
    }
    if (n < capacity) {
        block_dates_.resize(static_cast<std::size_t>(n));
        block_lines_.resize(static_cast<std::size_t>(n));
        block_values_.resize(static_cast<std::size_t>(n) * stride);
        // Only a block without any record means the end. A short block is still handed out, and
        // the next read then finds nothing.
        if (n == 0) end_of_data = 1;
    }
    block_size_ = n;
    cursor_ = n > 0 ? 1 : 0;
    position_ = f.Tell();
    CloseOrThrow(out, f, path_);
}

void station_file::NextRecord(std::ostream& out, long end_key, int& end_of_data) {
    // Tests the record already taken, so one that falls exactly on end_key is still delivered and
    // the call after it reports the end.
    if (date_.key() >= end_key) {
        end_of_data = 1;
        return;
    }
    if (cursor_ > block_size_) {
        ReadBlock(out, end_of_data);
        // ReadBlock only ever sets the flag to 1, so the caller must pass it in as 0; otherwise
        // this returns without taking a record.
        if (end_of_data) return;
    }
    const std::size_t at = static_cast<std::size_t>(cursor_ - 1);
    calendar_date d = block_dates_[at];
    // The date 0 0 0 closes the data. The cursor does not move on, so a further call ends as well,
    // and values_ keeps the last real record.
    if (d.year == 0 && d.month == 0 && d.day == 0) {
        date_ = d;
        end_of_data = 1;
        return;
    }
    // Must follow the test above: year 0 would become 1900 and the closing record would pass as
    // data.
    if (d.year < 100) d.year += 1900;
    // The previous date goes along only once a record has been taken, and date_ is replaced after
    // the check because the check needs the old one.
    CheckTakenRecordDate(out, path_, block_lines_[at], d, started_ ? &date_ : nullptr, kBadStationRecord);
    date_ = d;
    started_ = true;
    const float* v = block_values_.data() + at * (static_cast<std::size_t>(count_) + 1);
    for (int i = 1; i <= count_; ++i) values_[static_cast<std::size_t>(i)] = v[i];
    all_values_equal_ = AllValidValuesEqual(values_, count_, nodata_) ? 1 : 0;
    ++cursor_;
}

// All files must stand at the same date before their values are used together. On a mismatch every
// file is listed with its date, so that the one out of step can be seen.
void CheckStationDates(std::ostream& out, const std::vector<const station_file*>& files, const calendar_date& current) {
    bool same = true;
    for (const station_file* f : files) same = same && f->date() == current;
    if (same) return;
    out << "error reading date from stationfiles:\n";
    for (const station_file* f : files) {
        const calendar_date& d = f->date();
        out << "file " << f->path() << ": YYYY=" << d.year << ", MM=" << d.month << ", DD=" << d.day
            << ", HH=" << d.hour << "\n";
    }
    throw fq::kBadStationRecord;
}

}  // namespace fq
