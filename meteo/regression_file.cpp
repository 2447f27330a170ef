/*
 * Reads a region's regression file, text or binary, record by record. Start detects the form,
 * searches the start date and remembers the position behind it; NextRecord then serves records
 * from a block in memory, which ReadBlock refills by reopening the file at that position.
 * ReadRecord hides the two forms from both. Start must therefore come before NextRecord, and no
 * file stays open between calls.
 */
#include "meteo/regression_file.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/error_codes.h"
#include "framework/value_checks.h"
#include "meteo/meteo_file.h"
#include "meteo/record_date.h"
#include "meteo/token_scanner.h"

namespace fq {

namespace {

// Builds the number from the highest byte down, so the result does not depend on the machine's
// byte order: the bytes 34 12 (hex) give 0x1234.
std::uint64_t LoadLe(const unsigned char* b, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

// The reverse of LoadLe: the lowest byte is written first.
void StoreLe(std::uint64_t v, unsigned char* b, int n) {
    for (int i = 0; i < n; ++i) {
        b[i] = static_cast<unsigned char>(v & 0xffu);
        v >>= 8;
    }
}

[[noreturn]] void BadRecord(std::ostream& out, const std::string& path, const std::string& what) {
    out << "error reading regression file " << path << ": " << what << "\n";
    // Unreadable records share their code with differing dates, so only the message tells the two
    // apart.
    throw fq::kRegressionDatesDiffer;
}

}  // namespace

bool IsRegressionTextHeader(const char* b, std::size_t n) {
    // The length is tested first, so the bytes of a shorter file are not read beyond n; such a
    // file counts as binary. The third byte is left open.
    return n >= 5 && b[0] == 'j' && b[1] == 'r' && b[3] == 'm' && b[4] == 'o';
}

// The date fields start at bytes 0, 8, 16 and 24, the parameters at 32 + 4 * k; the last one
// starts at 72 and ends the 76 bytes. The caller must supply all of them. Date parts are not
// checked here.
regression_record DecodeRegressionRecord(const unsigned char* b) {
    regression_record r;
    std::int64_t* date[4] = {&r.date.year, &r.date.month, &r.date.day, &r.date.hour};
    for (int i = 0; i < 4; ++i) *date[i] = static_cast<std::int64_t>(LoadLe(b + 8 * i, 8));
    for (int k = 0; k < 11; ++k) {
        const auto bits = static_cast<std::uint32_t>(LoadLe(b + 32 + 4 * k, 4));
        // Copies the bit pattern instead of converting the number, so infinities and nan arrive
        // unchanged.
        std::memcpy(&r.p[static_cast<std::size_t>(k)], &bits, 4);
    }
    return r;
}

// Mirrors DecodeRegressionRecord and must keep the same offsets. The field where is not stored,
// since it only describes a place in the file.
void EncodeRegressionRecord(const regression_record& r, unsigned char* b) {
    const std::int64_t date[4] = {r.date.year, r.date.month, r.date.day, r.date.hour};
    for (int i = 0; i < 4; ++i) StoreLe(static_cast<std::uint64_t>(date[i]), b + 8 * i, 8);
    for (int k = 0; k < 11; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, &r.p[static_cast<std::size_t>(k)], 4);
        StoreLe(bits, b + 32 + 4 * k, 4);
    }
}

// Fills r as it goes, so after false it may be partly overwritten. Anything behind the fifteenth
// token is ignored.
bool ParseRegressionLine(const std::string& line, regression_record& r) {
    token_scanner s(line);
    std::string_view t;
    std::int64_t* date[4] = {&r.date.year, &r.date.month, &r.date.day, &r.date.hour};
    for (int i = 0; i < 4; ++i)
        if (!s.Next(t) || !ParseInt(t, *date[i])) return false;
    for (std::size_t k = 0; k < 11; ++k)
        if (!s.Next(t) || !ParseLeadingFloat(t, r.p[k])) return false;
    return true;
}

// Dates are compared as they are given, so both need full years; Start and NextRecord have
// completed theirs before date() returns them.
void CheckRegressionDate(std::ostream& out, const std::string& variable, const std::string& reference_file,
                         const calendar_date& reference, const std::string& regression_file_name,
                         const calendar_date& record) {
    if (record == reference) return;
    const std::string rule =
        "-----------------------------------------------------------------------------\n";
    out << rule << "error in date column of " << variable << " for IDW*Regress \n\nDate from station/regress file "
        << reference_file << ":\n"
        << DayMonthYear(reference) << " " << reference.hour << " h\n\nbut date from regres file " << regression_file_name
        << ":\n"
        << DayMonthYear(record) << " " << record.hour << " h\n\n"
        << rule;
    throw fq::kRegressionDatesDiffer;
}

regression_file::regression_file(std::string path) : path_(std::move(path)) {}

// Depends on text_form_ set by Start, and on the file standing at the beginning of a record. read_
// goes on counting across blocks, so reported places refer to the whole file.
int regression_file::ReadRecord(std::ostream& out, meteo_file& f, regression_record& r) {
    if (text_form_) {
        for (;;) {
            if (!f.ReadLine(line_)) return 0;
            ++read_;
            // Blank lines are skipped but counted, which keeps the reported line numbers true to
            // the file.
            if (CountTokens(line_) == 0) continue;
            if (!ParseRegressionLine(line_, r)) BadRecord(out, path_, std::string("\"").append(line_).append("\""));
            r.where = read_;
            return 1;
        }
    }
    unsigned char bytes[kRegressionRecordBytes];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, f.get());
    if (got == 0) return 0;
    // A binary file must end on a record boundary: 40 bytes left over are an error, not the end of
    // the data.
    if (got < sizeof bytes)
        BadRecord(out, path_, std::string("last record holds ").append(std::to_string(got)).append(" of 76 bytes"));
    r = DecodeRegressionRecord(bytes);
    r.where = ++read_;
    return 1;
}

void regression_file::Start(std::ostream& out, const std::string& variable, const calendar_date& start) {
    out << "looking for starting date " << DayMonthYear(start) << " for " << variable << " in " << path_ << "\n";
    text_form_ = false;
    meteo_file f(path_);
    if (!f.is_open()) {
        out << "\nerror opening file " << path_;
        throw fq::kStationFileNotOpened;
    }
    char head[5];
    const std::size_t n = std::fread(head, 1, sizeof head, f.get());
    read_ = 0;
    if (IsRegressionTextHeader(head, n)) {
        text_form_ = true;
        f.ReadLine(line_);
        read_ = 1;
    } else {
        // In a binary file the five bytes belong to the first record's year, so reading starts
        // again from the front.
        f.Seek(0);
    }
    date_ = calendar_date{};
    bool found = false;
    regression_record r;
    long records = 0;
    calendar_date first;
    while (ReadRecord(out, f, r)) {
        // Years up to 999 count from 1900, so 95 becomes 1995. A record with a zero date becomes
        // year 1900 here and does not end the search.
        if (r.date.year <= 999) r.date.year += 1900;
        if (records++ == 0) first = r.date;
        date_ = r.date;
        params_ = r.p;
        where_ = r.where;
        // Shows progress on long files with a dot for the first of a month, at midnight written as
        // hour 0 or 24.
        if ((date_.hour == 0 || date_.hour > 23) && date_.day == 1) out << ".";
        if (date_ == start) {
            found = true;
            break;
        }
    }
    out << "\n";
    if (!found) {
        out << "\nEOF reached: " << path_ << ", date " << DayMonthYear(start) << ", " << start.hour
            << ". h not found!\n";
        out << DatesHeld(path_, records, first, date_, "");
        throw fq::kStartDateNotInFile;
    }
    all_values_equal_ = 0;
    // Taken before the file is closed; the first block begins at the record after the start
    // record.
    position_ = f.Tell();
    if (!f.Close()) {
        out << "error closing " << path_ << "\n";
        throw fq::kStationFileNotClosed;
    }
    block_size_ = kRegressionBlockSize;
    // A cursor beyond the block makes the first NextRecord call ReadBlock.
    cursor_ = block_size_ + 1;
}

void regression_file::ReadBlock(std::ostream& out, int& end_of_data) {
    meteo_file f(path_);
    if (!f.is_open() || !f.Seek(position_)) {
        if (text_form_) out << "\nerror opening file " << path_ << "\n";
        else out << "error opening regression file " << path_ << " in binary mode\n";
        throw fq::kStationFileNotOpened;
    }
    block_.resize(static_cast<std::size_t>(kRegressionBlockSize));
    std::int64_t n = 0;
    // The count is tested before reading, so a full block does not consume a further record that
    // would then be lost to the next block.
    while (n < kRegressionBlockSize && ReadRecord(out, f, block_[static_cast<std::size_t>(n)])) {
        // The start search passes over such dates; the records taken from
        // here on become the current date and are compared by key.
        if (!DatePartsInRange(block_[static_cast<std::size_t>(n)].date))
            BadRecord(out, path_, "a record date with more than nine digits in a part");
        ++n;
    }
    block_.resize(static_cast<std::size_t>(n));
    if (n == 0) end_of_data = 1;
    // The last block may be shorter. Once it is used up, the next call reads zero records, and
    // that sets end_of_data.
    block_size_ = n;
    cursor_ = n > 0 ? 1 : 0;
    position_ = f.Tell();
    if (!f.Close()) {
        out << "error closing " << path_ << "\n";
        throw fq::kStationFileNotClosed;
    }
}

// The caller must leave end_of_data set once it is 1, because an empty block has no record for the
// cursor to point at.
void regression_file::NextRecord(std::ostream& out, int& end_of_data) {
    if (end_of_data) return;
    if (cursor_ > block_size_) {
        ReadBlock(out, end_of_data);
        if (end_of_data) return;
    }
    const regression_record& r = block_[static_cast<std::size_t>(cursor_ - 1)];
    // A zero date ends the data even if records follow. The cursor stays where it is and the last
    // parameters remain current.
    if (r.date.year == 0 && r.date.month == 0 && r.date.day == 0) {
        date_ = r.date;
        end_of_data = 1;
        return;
    }
    calendar_date d = r.date;
    if (d.year <= 999) d.year += 1900;
    // date_ still holds the previous record here. The new record becomes current only after the
    // check, so a refused one leaves the old state in place.
    CheckTakenRecordDate(out, path_, r.where, d, &date_, 52, text_form_ ? "" : "record");
    date_ = d;
    params_ = r.p;
    where_ = r.where;
    ++cursor_;
}

void regression_file::CheckParams(std::ostream& out, float nodata) const {
    if (!(params_[0] >= -nodata)) return;
    static const char* const kNames[11] = {"c1", "s1", "z1", "c2", "s2", "z2", "c3", "s3", "A", "bx", "by"};
    for (std::size_t k = 0; k < params_.size(); ++k) {
        const float v = params_[k];
        if (std::isfinite(v)) continue;
        // An infinite bound only switches a segment off: with z2 infinite no altitude lies above
        // it, and segment 3 is not used.
        const bool bound = k == 2 || k == 5;
        // Minus infinity in A lies below -nodata, which makes the segment formula do without the
        // plane.
        const bool below_all = (k == 0 || k == 8) && v < 0.0f;
        if (!std::isnan(v) && (bound || below_all)) continue;
        value_place at;
        at.file = path_;
        if (text_form_) at.line = where_;
        at.name = (text_form_ ? std::string() : "record " + std::to_string(where_) + ", ") + kNames[k];
        RefuseValue(out, std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"),
                    bound ? "a number or an infinite bound" : "a finite number", at, kRegressionDatesDiffer);
    }
}

}  // namespace fq
