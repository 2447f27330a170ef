#pragma once
// Discharge series of an extern inflow: rows of year, month, day, hour, then
// the discharge [m3/s] and the tracer concentrations, one row per model
// step from the start date on. A year below 1000 is read as year + 1900.
#include <memory>
#include <ostream>
#include <string>

#include "framework/calendar_date.h"
#include "framework/tablefileclass.h"

namespace fq {

struct extern_inflow_request {
    std::string file;
    long start_row = 0;  // file line the search starts at, header included
    int column = 5;      // file column of the discharge, the date's four counted
    int tracer_count = 0;
    int position = 0;    // of the entry within its element, for messages
    calendar_date start;
};

// The reader standing on the row of the start date. A file that cannot be
// opened is error 37; a start row beyond the data, a start date not found
// and too few value columns (also a column before the first value column)
// are error 38.
std::unique_ptr<tablefileclass> OpenExternInflow(const extern_inflow_request& r, std::ostream& os);

// The current row's discharge and tracer concentrations (from file column
// `column` on) must not be negative: refused naming the file and line,
// error 201 as for a row that cannot be read.
void CheckInflowRow(tablefileclass& reader, const std::string& file, int column, int tracer_count,
                    std::ostream& os);

// Date of the current row.
calendar_date RowDate(tablefileclass& reader);

// A series row whose date is not the step's: error 36, naming the file
// and, where given, the series and the line.
[[noreturn]] void RefuseRowDate(std::ostream& os, const std::string& file, const std::string& where,
                                const calendar_date& read, const calendar_date& step);

}  // namespace fq
