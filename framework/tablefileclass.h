#pragma once
// Buffered reader of long time-series tables (observed discharges, inflows,
// abstractions): header lines that do not start with a digit, then rows of
// year, month, day, hour and n numbers. Only a buffer of rows is held; the
// file is reopened at the position after the last buffered row to refill it.
#include <fstream>
#include <iosfwd>
#include <iostream>
#include <string>
#include <vector>

// One buffered row; values points into the reader's value store.
struct table_record {
    long year = 0;
    long month = 0;
    long day = 0;
    long hour = 0;
    long line = 0;  // file line the row starts on, for messages
    float* values = nullptr;
};

class tablefileclass {
public:
    // Reader states.
    static constexpr int kNew = 0;
    static constexpr int kOpen = 1;       // more rows may follow the buffer
    static constexpr int kLastBuffer = 2; // the end of the file was met while filling
    static constexpr int kNoFile = 3;     // the file could not be opened
    static constexpr int kEnd = 4;        // past the last row
    static constexpr float kNoValue = -9999.0f;

    tablefileclass() = default;
    // Opens the table at once; errors of Open pass to the caller.
    tablefileclass(const std::string& path, int unused, long buffer_size, std::ostream& os = std::cout);
    virtual ~tablefileclass() = default;
    tablefileclass(const tablefileclass&) = delete;
    tablefileclass& operator=(const tablefileclass&) = delete;

    // Only in the new state (else 0): skips the header lines, takes the
    // number of value columns from the first data row and fills the buffer.
    // Returns the number of header lines, or 3 with state 3 when the file
    // cannot be opened. Throws 202 when no data row follows the header, 201
    // for a first data row that cannot be taken and 203 for a buffer too
    // small for one row.
    virtual int Open(const std::string& path, int unused, long buffer_size);
    // Next row, refilling the buffer; at the end of the data the state
    // becomes 4 and the last row stays current. A malformed row met while
    // refilling is error 201.
    virtual void Next();
    // Date of the current row as written; false (and -9999 in every field)
    // when no row is current.
    virtual bool GetDate(int& year, int& month, int& day, int& hour);
    // Value column 0..n-1 of the current row; -9999 for any other column or
    // when no row is current.
    virtual float GetValue(int column);
    // File line of the current row; 0 when no row is current.
    long CurrentLine() const;
    // -1 stands before the first buffered row; indices outside -1..records
    // in buffer are ignored.
    virtual void SetIndex(long index);
    virtual void MoveIndex(long offset);
    virtual void Refill();

    std::ostream* out = &std::cout;
    std::ifstream file;  // open only while reading
    std::string path;
    std::vector<table_record> records;  // capacity + 1
    long buffer_size = 0;
    long capacity = 0;
    long current_index = 0;
    long records_in_buffer = 0;
    long value_columns = 0;
    long long resume_position = 0;  // byte offset after the last buffered row
    long resume_line = 0;           // its line number, for messages
    int state = kNew;

private:
    bool HasCurrentRecord() const;
    std::vector<float> value_store_;
};
