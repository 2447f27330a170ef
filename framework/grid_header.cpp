/*
 * Recognises, reads and checks grid headers, and compares them with the geometry a grid must have.
 * Text and binary headers both end up in the same array of 12 floats, indexed by the header slots,
 * so the checks and comparisons need not know the format. The text reader runs the side and place
 * checks itself, before it moves centre coordinates to the corner; the binary reader only fills
 * the array and leaves checking to its caller.
 */
#include "framework/grid_header.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "framework/ascii_grid_scanner.h"

namespace fq {

namespace {

// One accepted spelling of a header key. Corner and centre spellings share a slot and differ only
// in the centre flag, which tells the reader to shift the value by half a cell.
struct keyword {
    const char* text;
    int slot;
    bool centre;
};

constexpr keyword kKeywords[] = {
    {"ncols", kHeaderNcols, false},        {"nrows", kHeaderNrows, false},
    {"xllcorner", kHeaderXll, false},      {"xllcenter", kHeaderXll, true},
    {"yllcorner", kHeaderYll, false},      {"yllcenter", kHeaderYll, true},
    {"cellsize", kHeaderCellsize, false},  {"nodata_value", kHeaderNodata, false},
};

// Indexed by slot 0..5, so the order must follow grid_header_slot; the centre spellings are
// reported under their corner names.
constexpr const char* kSlotNames[6] = {"ncols", "nrows", "xllcorner", "yllcorner", "cellsize", "NODATA_value"};

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const keyword* find_keyword(std::string_view w) {
    for (const keyword& k : kKeywords)
        if (equal_nocase(w, k.text)) return &k;
    return nullptr;
}

// Names the slots not yet seen, for the messages: with only ncols and nrows read it gives
// "xllcorner, yllcorner, cellsize, NODATA_value".
std::string missing_list(const bool seen[6]) {
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (seen[i]) continue;
        if (!s.empty()) s += ", ";
        s += kSlotNames[i];
    }
    return s;
}

std::string last_chars(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

}  // namespace

bool IsAsciiGrid(const char* b, std::size_t n) {
    if (n >= 4 && equal_nocase(std::string_view(b, 4), "ncol")) return true;
    // The header keys may stand in any order: a text grid begins with any
    // of them (a binary header begins with the float ncols, no letters).
    std::size_t end = 0;
    while (end < n && !std::isspace(static_cast<unsigned char>(b[end]))) ++end;
    // The first word must be ended by white space within the n bytes; a word that runs to the end
    // of the buffer may be cut off and is not accepted.
    return end < n && find_keyword(std::string_view(b, end)) != nullptr;
}

bool ReadAsciiGridHeader(ascii_grid_scanner& in, float header[kGridHeaderValues], std::string& problem) {
    problem.clear();
    for (int i = 0; i < kGridHeaderValues; ++i) header[i] = 0.0f;
    bool seen[6] = {};
    bool centre[6] = {};
    // Six rounds without an unknown or repeated key fill all six slots, so no check for missing
    // keys is needed after the loop.
    for (int n = 0; n < 6; ++n) {
        std::string_view w;
        if (!in.NextWord(w)) {
            problem = "the header ends before " + missing_list(seen);
            return false;
        }
        const keyword* k = find_keyword(w);
        // Taken before the value is read, since the value may stand on a later line and the
        // messages about the keyword must name the keyword's own line.
        const long line = in.Line();
        if (k == nullptr) {
            problem = "header line " + std::to_string(line) + ": \"" + std::string(w) +
                      "\" is no header keyword (missing: " + missing_list(seen) + ")";
            return false;
        }
        // Tested by slot, so xllcorner followed by xllcenter also counts as given twice.
        if (seen[k->slot]) {
            problem = "header line " + std::to_string(line) + ": " + kSlotNames[k->slot] + " given twice";
            return false;
        }
        float v = 0.0f;
        if (!in.NextFloat(v)) {
            // An empty last word means that there was no value at all, otherwise the word found
            // there is quoted as no number.
            problem = in.LastWord().empty()
                          ? std::string("the header ends after ").append(w)
                          : "header line " + std::to_string(in.Line()) + ": \"" + std::string(in.LastWord()) +
                                "\" is not a number";
            return false;
        }
        seen[k->slot] = true;
        centre[k->slot] = k->centre;
        header[k->slot] = v;
    }
    // With an infinite max_side no upper limit on the number of cells applies here.
    problem = GridSideProblem(header, std::numeric_limits<float>::infinity());
    if (!problem.empty()) return false;
    problem = GridPlaceProblem(header);
    if (!problem.empty()) return false;
    // A centre coordinate names the middle of the lower-left cell.
    const double half = 0.5 * static_cast<double>(header[kHeaderCellsize]);
    // Done only after the loop, because cellsize may come after the coordinates in the file. With
    // xllcenter 105 and cellsize 10 the corner becomes 100.
    for (int slot : {kHeaderXll, kHeaderYll})
        if (centre[slot]) header[slot] = static_cast<float>(static_cast<double>(header[slot]) - half);
    return true;
}

std::string GridPlaceProblem(const float h[kGridHeaderValues]) {
    std::ostringstream s;
    const float size = h[kHeaderCellsize];
    // The negated comparison also catches NaN, which a plain size <= 0 would let through.
    if (!(size > 0.0f) || !std::isfinite(size)) return "cellsize must be greater than 0";
    // Cell numbers are formed from coordinates over the cell size: a corner
    // beyond any map or a cell too small to tell apart would take them
    // beyond every integer.
    if (size < kSmallestCellSize) {
        s << "cellsize is " << size << ", too small to tell the cells apart (at least " << kSmallestCellSize << ")";
        return s.str();
    }
    for (int slot : {kHeaderXll, kHeaderYll}) {
        const float v = h[slot];
        if (std::isfinite(v) && std::fabs(v) <= kLargestCorner) continue;
        s << kSlotNames[slot] << " is " << v << ", no map coordinate (at most " << kLargestCorner << " from 0)";
        return s.str();
    }
    return {};
}

std::string GridSideProblem(const float h[kGridHeaderValues], float max_side) {
    for (int slot : {kHeaderNcols, kHeaderNrows}) {
        const float v = h[slot];
        // NaN fails these comparisons and so reaches the messages below. With max_side 1000, 3.5
        // is reported as not whole, 2000 as too many and 0 as less than 1.
        if (v >= 1.0f && v <= max_side && v == std::floor(v)) continue;
        std::ostringstream s;
        if (std::isnan(v) || std::isinf(v))
            s << kSlotNames[slot] << " is " << v << ", not a number of cells";
        else if (v >= 1.0f && v <= max_side)
            s << kSlotNames[slot] << " is " << v << ", not a whole number of cells";
        else if (v > max_side)
            s << kSlotNames[slot] << " is " << v << ", more than " << static_cast<long long>(max_side) << " cells";
        else
            s << "ncols and nrows must be at least 1";
        return s.str();
    }
    return {};
}

bool ReadBinaryGridHeader(std::FILE* f, float header[kGridHeaderValues]) {
    // A short file gives false, but the values read up to its end are already in header.
    return std::fread(header, sizeof(float), kGridHeaderValues, f) == static_cast<std::size_t>(kGridHeaderValues);
}

bool GridMeasuresMatch(const grid_geometry& m, const float h[kGridHeaderValues]) {
    // Corners 1000.2 and 1000.9 match, while 999.9 and 1000.0 do not, since only the whole numbers
    // below them are compared. With a model nodata of -9999, a file nodata of -9999 passes and -99
    // fails.
    return static_cast<double>(m.ncols) == std::floor(h[kHeaderNcols]) &&
           static_cast<double>(m.nrows) == std::floor(h[kHeaderNrows]) &&
           std::floor(m.xllcorner) == std::floor(h[kHeaderXll]) &&
           std::floor(m.yllcorner) == std::floor(h[kHeaderYll]) && m.cellsize == h[kHeaderCellsize] &&
           !(h[kHeaderNodata] > m.nodata);
}

bool StackMeasuresMatch(const grid_geometry& m, const float h[kGridHeaderValues]) {
    // No rounding of the corners here: 1000.2 and 1000.9, which pass for a grid, are a mismatch
    // for a stack.
    return static_cast<double>(m.ncols) == std::floor(h[kHeaderNcols]) &&
           static_cast<double>(m.nrows) == std::floor(h[kHeaderNrows]) && m.xllcorner == h[kHeaderXll] &&
           m.yllcorner == h[kHeaderYll] && m.cellsize == h[kHeaderCellsize] && m.nodata == h[kHeaderNodata];
}

void PrintMeasureComparison(std::ostream& out, const std::string& reference_name, const std::string& path,
                            const grid_geometry& m, const float h[kGridHeaderValues]) {
    // Each line pairs the reference on the left with the file on the right, in the order of the
    // header slots.
    out << last_chars(reference_name, 35) << ' ' << last_chars(path, 35) << "\n";
    out << m.ncols << ' ' << h[kHeaderNcols] << "\n";
    out << m.nrows << ' ' << h[kHeaderNrows] << "\n";
    out << m.xllcorner << ' ' << h[kHeaderXll] << "\n";
    out << m.yllcorner << ' ' << h[kHeaderYll] << "\n";
    out << m.cellsize << ' ' << h[kHeaderCellsize] << "\n";
    out << m.nodata << ' ' << h[kHeaderNodata] << "\n";
}

}  // namespace fq
