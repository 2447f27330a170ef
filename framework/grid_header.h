#pragma once
// The header of the model's grid files: six geometry values, then (binary
// files only) six statistics or, for stacks, the last layer index.
#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <string>

class ascii_grid_scanner;

namespace fq {

enum grid_header_slot {
    kHeaderNcols = 0,
    kHeaderNrows = 1,
    kHeaderXll = 2,
    kHeaderYll = 3,
    kHeaderCellsize = 4,
    kHeaderNodata = 5,
    kHeaderCount = 6,
    kHeaderMin = 7,
    kHeaderMax = 8,
    kHeaderSum = 9,
    kHeaderMean = 10,
    kHeaderStddev = 11,
    kHeaderLastLayer = 11,
};
inline constexpr int kGridHeaderValues = 12;
inline constexpr long kBinaryHeaderBytes = kGridHeaderValues * 4;

// True when a file starting with these bytes is a text grid ("ncols" in any
// letter case).
bool IsAsciiGrid(const char* first_bytes, std::size_t n);

// Reads the six header lines of a text grid: ncols, nrows, xllcorner or
// xllcenter, yllcorner or yllcenter, cellsize and NODATA_value, keywords in
// any letter case and order, each once. Centre coordinates are turned into
// the lower-left corner. Fills header[0..5], zeroes header[6..11]. On failure
// returns false with the reason (naming the header line) in problem; an empty
// problem means the file ended early.
bool ReadAsciiGridHeader(ascii_grid_scanner& in, float header[kGridHeaderValues], std::string& problem);

// Why ncols or nrows of a header cannot be a number of cells up to
// max_side, or an empty text.
std::string GridSideProblem(const float header[kGridHeaderValues], float max_side);

// Corners and cell size a grid can lie at: a cell size of at least
// kSmallestCellSize, corners no farther than kLargestCorner from 0 (map
// units). Empty when the header passes, else the reason.
inline constexpr float kSmallestCellSize = 1e-6f;
inline constexpr float kLargestCorner = 1e9f;
std::string GridPlaceProblem(const float header[kGridHeaderValues]);

// Reads the 12 float values of a binary header.
bool ReadBinaryGridHeader(std::FILE* f, float header[kGridHeaderValues]);

// The geometry a grid must have.
struct grid_geometry {
    int ncols = 0;
    int nrows = 0;
    float xllcorner = 0.0f;
    float yllcorner = 0.0f;
    float cellsize = 0.0f;
    float nodata = 0.0f;
};

// Grid readers: sizes equal after rounding down, corners equal after
// rounding down to whole numbers, the same cell size, a file nodata not above
// the model's.
bool GridMeasuresMatch(const grid_geometry& model, const float header[kGridHeaderValues]);
// Stack readers: everything but the sizes exactly equal.
bool StackMeasuresMatch(const grid_geometry& model, const float header[kGridHeaderValues]);

// The comparison printed after a measure mismatch: both file names cut to
// their last 35 characters, then model and file value of each measure.
void PrintMeasureComparison(std::ostream& out, const std::string& reference_name, const std::string& path,
                            const grid_geometry& model, const float header[kGridHeaderValues]);

}  // namespace fq
