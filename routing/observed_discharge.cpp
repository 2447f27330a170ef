/*
 * Keeps a sliding window of observed discharge rows in step with the simulation.
 * OpenObservedDischarges searches the file for the start date, fills the window and leaves the
 * reader on the first row not yet in it; AdvanceObservedRing then shifts the window and takes that
 * row. ring and rows are moved together, so that CheckObservedDate, called after the shift, can
 * compare a row's origin with the step.
 */
#include "routing/observed_discharge.h"

#include <algorithm>

namespace fq {

namespace {

bool ReadDate(tablefileclass& r, observed_discharges& o) {
    if (!r.GetDate(o.year, o.month, o.day, o.hour)) return false;
    if (o.year < 1000) o.year += 1900;
    return true;
}

void TakeRow(tablefileclass& r, std::vector<float>& row, observed_row& from) {
    // Column 0 stays unused: ring columns count from 1, the reader's values from 0.
    for (std::size_t c = 1; c < row.size(); ++c) row[c] = r.GetValue(static_cast<int>(c) - 1);
    // At the end the reader repeats its last row.
    from = r.state == tablefileclass::kEnd ? observed_row{} : observed_row{RowDate(r), r.CurrentLine()};
}

}  // namespace

observed_discharges OpenObservedDischarges(const std::string& file, long year, long month, long day, long hour,
                                           std::ostream& os) {
    observed_discharges o;
    auto reader = std::make_unique<tablefileclass>(file, 0, 1000000, os);
    if (reader->state == tablefileclass::kNoFile) {
        os << "error opening " << file << "\nRouting will be done without comparison to observed discharge data!\n";
        return o;
    }
    tablefileclass& r = *reader;
    r.SetIndex(-1);
    for (;;) {
        r.Next();
        if (r.state == tablefileclass::kEnd || !ReadDate(r, o)) {
            os << "WARNING: the start date " << day << "." << month << "." << year << ", " << hour << ". h is not in "
               << file << "\nRouting will be done without comparison to observed discharge data!\n";
            // A fresh object is returned because o already carries dates from the search.
            return observed_discharges{};
        }
        if (o.year == year && o.month == month && o.day == day && o.hour == hour) break;
    }
    o.columns = static_cast<int>(r.value_columns);
    o.ring.assign(kObservedRingRows, std::vector<float>(static_cast<std::size_t>(o.columns) + 1, 0.0f));
    o.rows.assign(kObservedRingRows, observed_row{});
    o.eof_count = 0;
    for (int row = 10; row < kObservedRingRows; ++row) {
        TakeRow(r, o.ring[static_cast<std::size_t>(row)], o.rows[static_cast<std::size_t>(row)]);
        if (r.state == tablefileclass::kEnd) ++o.eof_count;
        r.Next();
        ReadDate(r, o);
    }
    for (int row = 0; row < 10; ++row) o.ring[static_cast<std::size_t>(row)] = o.ring[10];
    o.reader = std::move(reader);
    return o;
}

void AdvanceObservedRing(observed_discharges& o, std::ostream& os) {
    if (o.eof_count > 9)
        os << "end of discharge file reached since " << o.day << "." << o.month << "." << o.year << ", " << o.hour
           << ". h...\n";
    // The oldest row's vector moves to the back and is overwritten there. The ring must have been
    // filled, as an empty one has no begin() + 1.
    std::rotate(o.ring.begin(), o.ring.begin() + 1, o.ring.end());
    std::rotate(o.rows.begin(), o.rows.begin() + 1, o.rows.end());
    std::vector<float>& row = o.ring.back();
    if (o.eof_count > 9) {
        std::fill(row.begin(), row.end(), 0.0f);
        o.rows.back() = observed_row{};
        return;
    }
    tablefileclass& r = *o.reader;
    TakeRow(r, row, o.rows.back());
    r.Next();
    // ReadDate is skipped at the end, so o keeps the last row's date for the message above. Each
    // such read adds to eof_count; from 10 on, zeros replace the repeated last row.
    if (r.state == tablefileclass::kEnd) {
        os << "end of discharge file reached!\n";
        ++o.eof_count;
    } else {
        ReadDate(r, o);
    }
}

void CheckObservedDate(const observed_discharges& o, const std::string& file, long year, long month, long day,
                       long hour, std::ostream& os) {
    if (o.rows.size() <= static_cast<std::size_t>(kObservedRingOwnDate)) return;
    const observed_row& row = o.rows[static_cast<std::size_t>(kObservedRingOwnDate)];
    const calendar_date step{hour, day, month, year};
    if (row.line == 0 || row.date == step) return;
    RefuseRowDate(os, file, "observed discharges, line " + std::to_string(row.line), row.date, step);
}

}  // namespace fq
