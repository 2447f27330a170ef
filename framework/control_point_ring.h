#pragma once
// The profile of a single control cell, one line per step, buffered in
// memory in rings of records and appended to its text file when a ring is
// full, when all buffers are flushed and at release. The soil and the
// groundwater model share the record and the line format.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int kControlPointBufferBytes = 262143;

struct control_point_record {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    float* values = nullptr;  // one line's values, owned by the ring
};

class control_point_ring {
public:
    // capacity records of values_per_record floats each; report_bytes is
    // the size of a record as the writer reports it.
    control_point_ring(int capacity, int values_per_record, int report_bytes);

    // The next record, dated; its values are the caller's to fill.
    float* Append(long year, long month, long day, long hour);
    bool Full() const { return count >= capacity; }
    const control_point_record& Record(int r) const { return records_[static_cast<std::size_t>(r)]; }

    int count = 0;  // records 1..count are filled
    int capacity = 0;
    int values_per_record = 0;
    int report_bytes = 0;

private:
    std::vector<control_point_record> records_;  // 1..capacity; 0 unused
    std::vector<float> values_;
};

namespace fq {

// Records of report_bytes that fit the buffer, at least 1.
int ControlPointCapacity(int record_bytes);

// "%ld\t%ld\t%ld\t%ld" with the date, "\t%g" per value first..last, "\n".
std::string ControlPointLine(const control_point_record& r, int first, int last);

// Appends records 1..count with values first..last to the file and empties
// the ring; nothing when it is empty. Ctrl-C is ignored while writing and
// armed again afterwards. Prints "write <file>" (with a line end when
// name_line_end) and "(<bytes> of 262143 buffer-bytes)". A file that cannot
// be opened, written or closed is error 61.
void WriteControlPointFile(std::ostream& os, const std::string& file_name, control_point_ring& ring, int first,
                           int last, bool name_line_end = true);

}  // namespace fq
