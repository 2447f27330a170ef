/*
 * Tests values read from input against what is allowed and turns a failed test into one line of
 * text plus a thrown int. The check functions differ in their test and wording, but a failure in
 * any of them ends in RefuseValue, so control comes back to the caller only with an accepted
 * value. DescribePlace and DescribeBounds supply the two halves of the message, and nothing is
 * kept between calls.
 */
#include "framework/value_checks.h"

#include <cmath>
#include <sstream>

namespace fq {
namespace {

std::string number_text(double v) {
    std::ostringstream s;
    // Nine significant digits without trailing zeros: 0.1 prints as 0.1, 1234567891 as
    // 1.23456789e+09.
    s.precision(9);
    s << v;
    return s.str();
}

// 2000 is a leap year through the 400 rule, 1900 is not: it divides by 100 but not by 400.
bool leap_year(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool InBounds(double v, const value_bounds& b) {
    if (!std::isfinite(v)) return false;
    // Written as negated comparisons so that a NaN bound refuses every value instead of letting it
    // through.
    if (b.low_open ? !(v > b.low) : !(v >= b.low)) return false;
    if (b.high_open ? !(v < b.high) : !(v <= b.high)) return false;
    return true;
}

std::string DescribeBounds(const value_bounds& b) {
    const bool has_low = std::isfinite(b.low), has_high = std::isfinite(b.high);
    // An end that is not finite counts as no bound: kPositive reads "a finite number > 0",
    // Between(0, 1) reads "a number in [0, 1]".
    if (!has_low && !has_high) return "a finite number";
    if (has_low && !has_high) return std::string("a finite number ") + (b.low_open ? "> " : ">= ") + number_text(b.low);
    if (!has_low) return std::string("a finite number ") + (b.high_open ? "< " : "<= ") + number_text(b.high);
    return std::string("a number in ") + (b.low_open ? "(" : "[") + number_text(b.low) + ", " +
           number_text(b.high) + (b.high_open ? ")" : "]");
}

std::string DescribePlace(const value_place& p) {
    std::string s;
    auto add = [&s](const std::string& part) {
        if (part.empty()) return;
        if (!s.empty()) s += ", ";
        s += part;
    };
    add(p.file);
    if (p.line > 0) add("line " + std::to_string(p.line));
    add(p.section);
    // One known index is enough to print both, so row 3 without a column gives "row 3, column 0".
    if (p.row > 0 || p.col > 0) add("row " + std::to_string(p.row) + ", column " + std::to_string(p.col));
    if (p.layer > 0) add("layer " + std::to_string(p.layer));
    add(p.name);
    return s;
}

void RefuseValue(std::ostream& os, const std::string& value, const std::string& expected, const value_place& p,
                 int code) {
    os << "value refused in " << DescribePlace(p) << ": " << value << "; expected " << expected << "\n";
    // The thrown object is a plain int, so only a handler for int (or a catch-all) receives it.
    throw code;
}

double CheckValue(std::ostream& os, double v, const value_bounds& b, const value_place& p, int code) {
    if (!InBounds(v, b)) RefuseValue(os, number_text(v), DescribeBounds(b), p, code);
    return v;
}

long CheckCount(std::ostream& os, long n, long low, long high, const value_place& p, int code) {
    if (n < low || n > high) {
        // The largest long stands for no upper limit and is left out of the text.
        const std::string expected = high == std::numeric_limits<long>::max()
                                         ? "a whole number >= " + std::to_string(low)
                                         : "a whole number in [" + std::to_string(low) + ", " +
                                               std::to_string(high) + "]";
        RefuseValue(os, std::to_string(n), expected, p, code);
    }
    return n;
}

void CheckAscending(std::ostream& os, double previous, double v, bool strictly, const value_place& p, int code) {
    const bool ok = strictly ? v > previous : v >= previous;
    // Infinity would pass the comparison with the previous row, hence the separate test for a
    // finite v.
    if (!ok || !std::isfinite(v))
        RefuseValue(os, number_text(v), std::string("a value ") + (strictly ? "above" : "not below") +
                                            " the row before (" + number_text(previous) + ")",
                    p, code);
}

void CheckOrder(std::ostream& os, double minimum, double maximum, const value_place& p, int code) {
    // Equal ends pass; the negated form also refuses a NaN on either side.
    if (!(minimum <= maximum))
        RefuseValue(os, "minimum " + number_text(minimum) + " above maximum " + number_text(maximum),
                    "a minimum not above its maximum", p, code);
}

void CheckDate(std::ostream& os, long year, long month, long day, long hour, const value_place& p, int code) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first because it indexes kDays in the next step.
    bool ok = month >= 1 && month <= 12 && day >= 1;
    if (ok) ok = day <= kDays[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
    // Both 0 and 24 are accepted; -1 skips the hour test.
    if (ok && hour != -1) ok = hour >= 0 && hour <= 24;
    if (!ok) {
        std::ostringstream text;
        text << day << '.' << month << '.' << year;
        if (hour != -1) text << ' ' << hour << " h";
        RefuseValue(os, text.str(), "a date that exists", p, code);
    }
}

void CheckGridCell(std::ostream& os, float v, float nodata, const value_bounds& b, value_place p, long row,
                   long col, int code) {
    if (v != nodata && InBounds(v, b)) return;
    // p is a copy, so the caller's place keeps its own row and column.
    p.row = row;
    p.col = col;
    // Grids hold floats: their own digits, not those of the double.
    std::ostringstream text;
    text.precision(7);
    text << v;
    RefuseValue(os, v == nodata ? text.str() + " (nodata)" : text.str(), DescribeBounds(b), p, code);
}

}  // namespace fq
