#pragma once
// Observed discharges of the routing: the reader of the observed-discharge
// file, standing after the rows in the ring, and the ring of 21 rows
// (shifts -10..10) around the current step.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/tablefileclass.h"

namespace fq {

inline constexpr int kObservedRingRows = 21;
// The row that the statistics registry's observed series shows once the
// step has moved the ring on: the second row after the start date in the
// first step. Row 10, one row earlier, is what shift 0 of the fit compares
// and what an observed inflow takes.
inline constexpr int kObservedRingShown = 11;
// eof_count of a routing without observed data.
inline constexpr int kNoObservedData = 10;

struct observed_discharges {
    std::unique_ptr<tablefileclass> reader;
    std::vector<std::vector<float>> ring;  // rows 0..20, columns 1..columns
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

}  // namespace fq
