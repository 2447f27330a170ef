#pragma once
// The one rule for every number read from input (control sections,
// parameter tables, data files, grids, the restart set): it is finite and
// lies in the range its meaning allows. Readers check where a value enters,
// never in per-cell loops. A refused value prints one line naming where it
// was read, the value and what was expected, and throws the reader's code.
//
//   value refused in soil.cntrl, line 12, ksat: nan; expected a finite number >= 0
#include <limits>
#include <ostream>
#include <string>

namespace fq {

// Where a value was read. Every part is optional: an empty string or a 0
// leaves it out of the message.
struct value_place {
    std::string file;
    long line = 0;          // 1-based line of the file
    std::string section;    // control-file section or table entry, e.g. "[soil_model]" or "soil 3"
    std::string name;       // key, column or quantity
    long row = 0, col = 0;  // grid cell (1-based)
    long layer = 0;         // stack layer (1-based)
};

// A closed or open interval; an infinite end means no bound on that side.
struct value_bounds {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool low_open = false;
    bool high_open = false;
};

inline constexpr double kNoBound = std::numeric_limits<double>::infinity();
inline constexpr value_bounds kAnyFinite{};
inline constexpr value_bounds kNonNegative{0.0, kNoBound, false, false};
inline constexpr value_bounds kPositive{0.0, kNoBound, true, false};
inline constexpr value_bounds kFraction{0.0, 1.0, false, false};

// [low, high]
constexpr value_bounds Between(double low, double high) { return {low, high, false, false}; }
// (low, high)
constexpr value_bounds Inside(double low, double high) { return {low, high, true, true}; }
// >= low
constexpr value_bounds AtLeast(double low) { return {low, kNoBound, false, false}; }
// > low
constexpr value_bounds Above(double low) { return {low, kNoBound, true, false}; }

bool InBounds(double v, const value_bounds& b);
// "a finite number >= 0", "a number in (0, 2)", ...
std::string DescribeBounds(const value_bounds& b);
// "soil.cntrl, line 12, [soil_model], ksat" (the parts present).
std::string DescribePlace(const value_place& p);

// Prints the refusal for v at p and throws code.
[[noreturn]] void RefuseValue(std::ostream& os, const std::string& value, const std::string& expected,
                              const value_place& p, int code);

// Returns v when it is finite and inside b, else refuses it.
double CheckValue(std::ostream& os, double v, const value_bounds& b, const value_place& p, int code);
// A count, index or code: low <= n <= high.
long CheckCount(std::ostream& os, long n, long low, long high, const value_place& p, int code);
// A table column that must rise from row to row: v > previous (strictly) or
// v >= previous. p names the row of v.
void CheckAscending(std::ostream& os, double previous, double v, bool strictly, const value_place& p, int code);
// A minimum that is not above its maximum.
void CheckOrder(std::ostream& os, double minimum, double maximum, const value_place& p, int code);
// A date that exists (Gregorian calendar); hour 0..24 as the model's steps
// use it, or -1 when the date has no hour.
void CheckDate(std::ostream& os, long year, long month, long day, long hour, const value_place& p, int code);

// A grid value at a cell the model needs: finite, inside b and not the
// grid's nodata (nodata may lie inside b, e.g. for heads). p names the grid;
// the cell's row and column are added.
void CheckGridCell(std::ostream& os, float v, float nodata, const value_bounds& b, value_place p, long row,
                   long col, int code);

// CheckGridCell for every cell of grid (rows and columns 1-based) at which
// needed(r, c) holds, row by row: the first bad cell is refused.
template <class Needed>
void CheckGridCells(std::ostream& os, float* const* grid, long nrows, long ncols, float nodata, Needed needed,
                    const value_bounds& b, const value_place& p, int code) {
    for (long r = 1; r <= nrows; ++r)
        for (long c = 1; c <= ncols; ++c) {
            const float v = grid[r][c];
            if (v != nodata && InBounds(v, b)) continue;
            if (needed(r, c)) CheckGridCell(os, v, nodata, b, p, r, c, code);
        }
}

}  // namespace fq
