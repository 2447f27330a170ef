#pragma once
// One grid file being read: text or binary, header first, then the rows in
// file order (the first row of the file is row 1). Reports problems by its
// results; the callers print their own messages.
#include <chrono>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>

#include "framework/grid_header.h"

class ascii_grid_scanner;

class grid_file_reader {
public:
    explicit grid_file_reader(std::string path);
    ~grid_file_reader();  // closes a file that an error left open
    grid_file_reader(const grid_file_reader&) = delete;
    grid_file_reader& operator=(const grid_file_reader&) = delete;

    // One attempt to open the file for binary reading.
    bool Open();
    // Opens the file, retrying after a pause while it is missing; prints the
    // retry messages and throws 21 after the last failed attempt.
    void OpenWithRetries(std::ostream& out, int retries, std::chrono::milliseconds pause);

    // Tells text from binary by the first bytes and goes back to the start.
    void DetectFormat();
    bool IsAscii() const { return ascii_; }

    // Text or binary header (see grid_header.h); false with the reason in
    // Problem() (empty when the file ended early).
    bool ReadHeader(float header[fq::kGridHeaderValues]);
    // Rows 1..nrows, columns 1..ncols. On failure bad_row and bad_col give
    // the first cell not read.
    bool ReadRows(float** grid, int nrows, int ncols, int& bad_row, int& bad_col);
    // Binary stack data: per row and column the last_layer + 1 layer values.
    bool ReadStackRows(float*** stack, int nrows, int ncols, int last_layer, int& bad_row, int& bad_col);

    // Bytes in the file (-1 when unknown).
    long long FileSize();
    // False when closing fails.
    bool Close();

    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool ascii_ = false;
    std::unique_ptr<ascii_grid_scanner> scanner_;
    std::string problem_;
};
