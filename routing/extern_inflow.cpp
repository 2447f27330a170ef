/*
 * Opens a discharge series and brings its reader to the start date in two stages, first by
 * counting rows and then by comparing dates. The column count and the values of the row found are
 * checked before the reader passes to the caller, who then owns it. RowDate and CheckInflowRow
 * read the current row without advancing, so they suit later rows as well. Failures in opening or
 * searching write a message to the stream and throw an error code.
 */
#include "routing/extern_inflow.h"

#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace fq {

calendar_date RowDate(tablefileclass& reader) {
    int y = 0, m = 0, d = 0, h = 0;
    reader.GetDate(y, m, d, h);
    return {h, d, m, y < 1000 ? y + 1900L : y};
}

void RefuseRowDate(std::ostream& os, const std::string& file, const std::string& where, const calendar_date& read,
                   const calendar_date& step) {
    os << "error comparing dates in " << file << (where.empty() ? "" : " (" + where + ")") << ":\n     read: "
       << read.year << "." << read.month << "." << read.day << ", " << read.hour << ". h,\nshould be: " << step.year
       << "." << step.month << "." << step.day << ", " << step.hour << ". h.\n";
    throw fq::kSeriesDateWrong;
}

std::unique_ptr<tablefileclass> OpenExternInflow(const extern_inflow_request& r, std::ostream& os) {
    auto reader = std::make_unique<tablefileclass>();
    reader->out = &os;
    const int header = reader->Open(r.file, 0, 100000);
    if (reader->state == tablefileclass::kNoFile) {
        os << "error opening " << r.file << " for inflow " << r.position << "\n";
        throw fq::kRoutingFileNotOpened;
    }
    // Header lines count as rows: with 3 of them and start_row 10 the loop advances 6 times, since
    // 6 + 3 is no longer below 9. A start_row up to 4 skips nothing.
    long advanced = 0;
    while (advanced + header < r.start_row - 1) {
        reader->Next();
        if (reader->state == tablefileclass::kEnd) {
            os << "error searching in " << r.file << " for row " << r.start_row
               << "\nactual reached row: " << header + advanced << "\n";
            throw fq::kSeriesStartMissing;
        }
        ++advanced;
    }
    // The search runs forward from here, so a date that stands before start_row ends at the end of
    // the file and is refused.
    while (!(RowDate(*reader) == r.start)) {
        reader->Next();
        if (reader->state == tablefileclass::kEnd) {
            os << "starting date " << r.start.day << "." << r.start.month << "." << r.start.year << ", "
               << r.start.hour << ". h in " << r.file << " not found (search started at row " << r.start_row
               << ")\n";
            throw fq::kSeriesStartMissing;
        }
    }
    // The discharge sits in file column `column` and the tracers follow it.
    if (reader->value_columns < r.column + r.tracer_count - 4 || r.column < 5) {
        os << " there is not the required number of columns in " << r.file << " for reading ZL[" << r.position
           << "] and the follwoing " << r.tracer_count << " tracer values starting from column " << r.column
           << "\n";
        throw fq::kSeriesStartMissing;
    }
    CheckInflowRow(*reader, r.file, r.column, r.tracer_count, os);
    return reader;
}

void CheckInflowRow(tablefileclass& reader, const std::string& file, int column, int tracer_count,
                    std::ostream& os) {
    // Value 0 is file column 5, after the four date columns: column 6 with 2 tracers reads values
    // 1 to 3.
    const int first = column - 5;
    for (int t = 0; t <= tracer_count; ++t) {
        const value_place where{file, reader.CurrentLine(), "",
                                t == 0 ? "discharge [m3/s]" : "concentration of tracer " + std::to_string(t)};
        CheckValue(os, reader.GetValue(first + t), kNonNegative, where, kTableValueRefused);
    }
}

}  // namespace fq
