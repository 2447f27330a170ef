#pragma once
// What every submodel that keeps a section of its own in the storage
// content file does to read it back and to write it.
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "framework/grid_domain.h"
#include "framework/restart_file_checks.h"
#include "framework/value_checks.h"

namespace fq {

// The file standing behind section's name line, closed however the reading
// ends. Not open (get() null) when the file is missing, which the soil
// model reports, or when it lacks the section: then
//   [<object>]: no section <section> in <file>; <without_it>
// is told on out and the submodel starts without it.
restart_file_reading OpenStorageSection(const std::string& file, const char* section, const std::string& object,
                                        const char* without_it, std::ostream& out);
// A value of the section that cannot be taken: names it with the file and
// line f stands at, and throws kRestartFileRefused.
[[noreturn]] void RefuseStorageValue(std::FILE* f, const std::string& file, const std::string& what,
                                     std::ostream& out);
// Writes a section behind the ones written so far: its name line, what
// body writes, and the empty line that ends every section. Ctrl-C is
// ignored meanwhile. A file that cannot be written is named on out with
// the section, and kResultFileFailed thrown.
void AppendStorageSection(const std::string& file, const char* section, std::ostream& out,
                          const std::function<void(std::FILE*)>& body);

// How a part of a section holds values per cell, row by row, after a line
// with its count and text:
//   domain_cells  "<cells> (<text>)", then a line per row with the values
//                 of its cells, none for a row without one;
//   whole_grid    "<rows> <columns> (<text>)", then every cell of every
//                 row, each value followed by a blank; only the cells are
//                 taken back.
// The values are the floats with all their digits (%.9g), cell by cell
// the grids' values in their order.
enum class cell_rows { domain_cells, whole_grid };

// One grid of a part per cell: the values the reader takes must lie in
// bounds. A grid with a name is refused as that value at its cell; one
// without as a value of the part that could not be read.
struct cell_grid {
    float** cells = nullptr;
    value_bounds bounds = kAnyFinite;
    std::string name;
};

// The part per cell of grids over cells, as the reader below takes it.
std::string CellValuesText(const grid_domain& cells, cell_rows rows, const std::vector<const float* const*>& grids,
                           const std::string& text);

// A section being read back, f standing at the start of a line of it.
class storage_section {
public:
    storage_section(std::FILE* f, std::string file, const char* section, std::ostream& out)
        : f_(f), file_(std::move(file)), section_(section), out_(out) {}
    std::FILE* get() const { return f_; }
    // What RefuseStorageValue tells, at the line f stands at.
    [[noreturn]] void Refuse(const std::string& what) const;
    // The file, the line f stands at and the section, with name.
    value_place Place(const std::string& name) const;
    // v when it is finite and inside b; else refused at Place(name) with
    // kRestartFileRefused.
    double Checked(double v, const value_bounds& b, const std::string& name) const;
    // The part CellValuesText wrote, into grids at the cells of cells; what
    // names the part in a refusal ("the held correction"). Refuses with
    // kRestartFileRefused a count that is not the set-up's, a value that is
    // no number or outside its grid's bounds, and a value more.
    void ReadCellValues(const grid_domain& cells, cell_rows rows, const std::vector<cell_grid>& grids,
                        const std::string& what) const;

private:
    void ReadDomainCells(const grid_domain& cells, const std::vector<cell_grid>& grids, const std::string& what) const;
    void ReadWholeGrid(const grid_domain& cells, const std::vector<cell_grid>& grids, const std::string& what) const;

    std::FILE* f_;
    std::string file_;
    const char* section_;
    std::ostream& out_;
};

// Reads section back with read, f standing after its name line, and then
// the empty line that ends it: a line more, or the file's end, is a file
// of another set-up or a cut one, refused with kRestartFileRefused.
void ReadStorageSection(std::FILE* f, const std::string& file, const char* section, std::ostream& out,
                        const std::function<void(const storage_section&)>& read);
// The same from the file's name, opened as OpenStorageSection opens it;
// nothing is read when it is not open.
void ReadStorageSection(const std::string& file, const char* section, const std::string& object,
                        const char* without_it, std::ostream& out,
                        const std::function<void(const storage_section&)>& read);

}  // namespace fq
