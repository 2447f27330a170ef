/*
 * Takes one grid file from opening to closing through a single stdio handle, whose position
 * carries over from call to call. Opening comes first, then DetectFormat, whose text flag decides
 * how ReadHeader and ReadRows take their values. For text, ReadHeader also creates the scanner
 * that ReadRows goes on using, so the header must be read before the rows.
 */
#include "framework/grid_file_reader.h"

#include <ostream>
#include <thread>
#include <vector>

#include "framework/ascii_grid_scanner.h"
#include "framework/error_codes.h"
#include "framework/held_files.h"

grid_file_reader::grid_file_reader(std::string path) : path_(std::move(path)) {}

grid_file_reader::~grid_file_reader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool grid_file_reader::Open() {
    fq::NoteInputFile(path_, "a grid");
    file_ = std::fopen(path_.c_str(), "rb");
    return file_ != nullptr;
}

void grid_file_reader::OpenWithRetries(std::ostream& out, int retries, std::chrono::milliseconds pause) {
    // With retries = 2 there are up to three attempts, at left = 2, 1 and 0; the last failure
    // leaves the loop without another pause.
    for (int left = retries;; --left) {
        if (Open()) return;
        if (left == 0) break;
        out << "error opening " << path_ << ". Will try again in 200ms... (retriesleft = " << left << ")"
            << std::endl;
        std::this_thread::sleep_for(pause);
    }
    out << "still error opening " << path_ << " - no retry." << std::endl;
    throw fq::kGridFileNotOpened;
}

void grid_file_reader::DetectFormat() {
    char first[16] = {};
    const std::size_t n = std::fread(first, 1, sizeof first, file_);
    // A text grid saved with a UTF-8 byte-order mark, as some editors do:
    // the mark is passed over.
    const std::size_t mark = n >= 3 && first[0] == '\xEF' && first[1] == '\xBB' && first[2] == '\xBF' ? 3 : 0;
    ascii_ = fq::IsAsciiGrid(first + mark, n - mark);
    std::rewind(file_);
    // The scanner is handed the file at its current position, so the mark must be skipped here.
    if (ascii_ && mark > 0) std::fseek(file_, static_cast<long>(mark), SEEK_SET);
}

bool grid_file_reader::ReadHeader(float header[fq::kGridHeaderValues]) {
    problem_.clear();
    if (ascii_) {
        // A small grid needs no block of the full size.
        const long long size = FileSize();
        const std::size_t full = std::size_t{1} << 20;
        // A file of 500 bytes gets a block of 501, an empty one a block of 1; an unknown size (-1)
        // takes the full 1 MiB.
        const std::size_t block = size >= 0 && static_cast<unsigned long long>(size) < full
                                      ? static_cast<std::size_t>(size) + 1
                                      : full;
        scanner_ = std::make_unique<ascii_grid_scanner>(file_, block);
        return fq::ReadAsciiGridHeader(*scanner_, header, problem_);
    }
    return fq::ReadBinaryGridHeader(file_, header);
}

bool grid_file_reader::ReadRows(float** grid, int nrows, int ncols, int& bad_row, int& bad_col) {
    const std::size_t n = static_cast<std::size_t>(ncols);
    for (int r = 1; r <= nrows; ++r) {
        const std::size_t got =
            ascii_ ? scanner_->ReadFloats(grid[r] + 1, n) : std::fread(grid[r] + 1, sizeof(float), n, file_);
        // After 7 of 10 values the first cell not read is column 8; the values before it stay in
        // the grid.
        if (got != n) {
            bad_row = r;
            bad_col = static_cast<int>(got) + 1;
            return false;
        }
    }
    return true;
}

bool grid_file_reader::ReadStackRows(float*** stack, int nrows, int ncols, int last_layer, int& bad_row,
                                     int& bad_col) {
    const std::size_t per_cell = static_cast<std::size_t>(last_layer) + 1;
    std::vector<float> row(per_cell * static_cast<std::size_t>(ncols));
    for (int r = 1; r <= nrows; ++r) {
        const std::size_t got = std::fread(row.data(), sizeof(float), row.size(), file_);
        const float* v = row.data();
        for (int c = 1; c <= ncols; ++c, v += per_cell) {
            // A cell is copied only when all its layers arrived: with 3 layers and 7 values read,
            // columns 1 and 2 are stored and column 3 is reported.
            if (static_cast<std::size_t>(c) * per_cell > got) {
                bad_row = r;
                bad_col = c;
                return false;
            }
            float* cell = stack[r][c];
            for (std::size_t k = 0; k < per_cell; ++k) cell[k] = v[k];
        }
    }
    return true;
}

long long grid_file_reader::FileSize() {
    const long long here = ftello(file_);
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return -1;
    const long long size = ftello(file_);
    // Restores the position, so a size query does not disturb the reads that follow.
    fseeko(file_, here, SEEK_SET);
    return size;
}

bool grid_file_reader::Close() {
    std::FILE* f = file_;
    // Cleared before fclose, so that the destructor does not close the handle again even when
    // closing fails.
    file_ = nullptr;
    scanner_.reset();
    return std::fclose(f) == 0;
}
