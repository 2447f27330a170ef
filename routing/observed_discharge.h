#pragma once
// Observed discharges of the routing: the reader of the observed-discharge
// file, standing after the rows in the ring, and the ring of 21 rows
// (shifts -10..10) around the current step.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/tablefileclass.h"
#include "routing/extern_inflow.h"

namespace fq {

inline constexpr int kObservedRingRows = 21;
// The row that the statistics registry's observed series shows once the
// step has moved the ring on: the second row after the start date in the
// first step. Row 10, one row earlier, is what shift 0 of the fit compares
// and what an observed inflow takes.
inline constexpr int kObservedRingShown = 11;
// eof_count of a routing without observed data.
inline constexpr int kNoObservedData = 10;
// The observed inflow mode of the routing: the subbasins' inflows are the
// simulated discharges, or, with method 2 and an observed-discharge file,
// the observed ones where a subbasin has a column.
inline constexpr int kSimulatedInflows = 0;
inline constexpr int kObservedInflows = 1;
// The ring row that, once the step has moved the ring on, holds the row of
// the step's own date: the start date in the first step.
inline constexpr int kObservedRingOwnDate = 9;

// Where a ring row came from: its date and file line; line 0 for a row that
// repeats another (the copies before the start, the last row at the end).
struct observed_row {
    calendar_date date;
    long line = 0;
};

struct observed_discharges {
    std::unique_ptr<tablefileclass> reader;
    std::vector<std::vector<float>> ring;  // rows 0..20, columns 1..columns
    std::vector<observed_row> rows;        // of the ring's rows
    int columns = 0;                       // value columns of the file
    int eof_count = kNoObservedData;       // reads made at the end of the file
    int year = 0, month = 0, day = 0, hour = 0;  // of the reader's current row

    bool HasData() const { return eof_count < kNoObservedData; }
};

// Opens the file and fills rows 10 to 20 of the ring with the row of the
// start date and the ten after it (rows 0 to 9 copy row 10). A file that
// cannot be opened, or holds no row of the start date, gives no data and a
// message on os. Years below 1000 count from 1900.
observed_discharges OpenObservedDischarges(const std::string& file, long year, long month, long day, long hour,
                                           std::ostream& os);

// Moves the ring on by one row: the reader's current row enters as row 20
// (zeros once the end was read ten times), the reader advances.
void AdvanceObservedRing(observed_discharges& o, std::ostream& os);

// The rows are taken one per step, whatever their dates: a row of the file
// whose date is not that of its step (a gap, a row twice or out of order)
// would pair every later observation with another step. Error 36, naming
// the file, the line and both dates, as for an extern inflow.
void CheckObservedDate(const observed_discharges& o, const std::string& file, long year, long month, long day,
                       long hour, std::ostream& os);

}  // namespace fq
