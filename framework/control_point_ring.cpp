/*
 * Buffers dated records of floats in memory and appends them as text lines to a file. Append hands
 * out the next record's values to fill, and WriteControlPointFile writes records 1 to count and
 * sets count back to 0. The caller checks Full and writes in time, as Append itself does not
 * flush.
 */
#include "framework/control_point_ring.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"

control_point_ring::control_point_ring(int capacity_, int values, int bytes)
    : capacity(std::max(capacity_, 1)), values_per_record(std::max(values, 0)), report_bytes(bytes) {
    records_.resize(static_cast<std::size_t>(capacity) + 1);
    values_.assign(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(values_per_record), 0.0f);
    // Gives each record its slice of the shared array: with 5 values per record, record 2 starts
    // at index 5. The pointers hold because values_ is not resized afterwards.
    for (int r = 1; r <= capacity; ++r)
        records_[static_cast<std::size_t>(r)].values =
            values_.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(values_per_record);
}

float* control_point_ring::Append(long year, long month, long day, long hour) {
    // A full ring is written before the next record; one that was not keeps
    // its last record rather than writing past its end.
    if (count < capacity) ++count;
    control_point_record& r = records_[static_cast<std::size_t>(count)];
    r.year = year;
    r.month = month;
    r.day = day;
    r.hour = hour;
    // The values still hold what an earlier use of the record left, so the caller must set all
    // that will be written.
    return r.values;
}

namespace fq {

int ControlPointCapacity(int record_bytes) {
    // A record of 100 bytes gives 262143 / 100 = 2621 records; a size of 0 or less gives 1 instead
    // of a division by zero.
    return record_bytes > 0 ? std::max(kControlPointBufferBytes / record_bytes, 1) : 1;
}

std::string ControlPointLine(const control_point_record& r, int first, int last) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 "\t%" PRId64 "\t%" PRId64 "\t%" PRId64, r.year, r.month,
                  r.day, r.hour);
    std::string line(buffer);
    for (int k = first; k <= last; ++k) {
        std::snprintf(buffer, sizeof buffer, "\t%g", static_cast<double>(r.values[k]));
        line += buffer;
    }
    line += '\n';
    return line;
}

void WriteControlPointFile(std::ostream& os, const std::string& file_name, control_point_ring& ring, int first,
                           int last, bool name_line_end) {
    if (ring.count == 0) return;
    // From here on, each way out, the throws included, must arm the handler again.
    IgnoreCtrlC();
    os << "write " << file_name;
    if (name_line_end) os << "\n";
    std::FILE* f = std::fopen(file_name.c_str(), "a+");
    if (f == nullptr) {
        os << "\nerror opening file " << file_name << "\n";
        ArmCtrlCHandler();
        throw fq::kResultFileFailed;
    }
    bool written = true;
    for (int r = 1; r <= ring.count; ++r) {
        const std::string line = ControlPointLine(ring.Record(r), first, last);
        written = written && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose stands first so that it runs even after a failed write; it also reports buffered data
    // that could not be written.
    written = std::fclose(f) == 0 && written;
    if (!written) {
        // The lines stay in the ring: a later flush may still write them.
        os << "\nerror writing file " << file_name << "\n";
        ArmCtrlCHandler();
        throw fq::kResultFileFailed;
    }
    os << "(" << static_cast<long long>(ring.report_bytes) * ring.count << " of " << kControlPointBufferBytes
       << " buffer-bytes)\n";
    ring.count = 0;
    ArmCtrlCHandler();
}

}  // namespace fq
