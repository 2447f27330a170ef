/*
 * Reads and writes the named sections that submodels keep in a shared text file. Writing goes
 * through BeginSection and EndSection, with CellValuesText making the text of a part held per
 * cell. Reading finds the section's name line, lets a callback take the values through a
 * storage_section, and then checks that the section ends there. The stream's position is the
 * shared state: each read has to consume exactly what was written, in the same order, or the ones
 * after it take the wrong values.
 */
#include "framework/storage_section.h"

#include <ostream>

#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/grid_view.h"
#include "framework/restart_set_check.h"
#include "framework/section_files.h"

namespace fq {

restart_file_reading OpenStorageSection(const std::string& file, const char* section, const std::string& object,
                                        const char* without_it, std::ostream& out) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f != nullptr) NoteRestartSetRead(file);
    // A missing file returns here without a message, as an empty reading; only a file that opens
    // but lacks the section is reported below.
    if (f == nullptr || SeekSection(f, section)) return restart_file_reading(f);
    std::fclose(f);
    out << "[" << object << "]: no section " << section << " in " << file << "; " << without_it << "\n";
    return restart_file_reading(nullptr);
}

void RefuseStorageValue(std::FILE* f, const std::string& file, const std::string& what, std::ostream& out) {
    out << "error reading " << what << " in file " << file << ", line " << CurrentLine(f) << "\n";
    throw kRestartFileRefused;
}

void AppendStorageSection(const std::string& file, const char* section, std::ostream& out,
                          const std::function<void(std::FILE*)>& body) {
    // Ctrl-C stays ignored until EndSection has returned, and the handler is armed again before
    // the throw below, so a failed write leaves it armed too.
    IgnoreCtrlC();
    std::FILE* f = BeginSection(file, false);
    bool written = f != nullptr;
    if (written) {
        std::fprintf(f, "%s\n", section);
        // The results of the single writes are not looked at; EndSection flushes the section and
        // tells whether it was written.
        body(f);
        std::fputc('\n', f);
        written = EndSection(file);
    }
    ArmCtrlCHandler();
    if (!written) {
        out << "error writing storage content file " << file << ": section " << section << " not written\n";
        throw kResultFileFailed;
    }
}

std::string CellValuesText(const grid_domain& cells, cell_rows rows, const std::vector<const float* const*>& grids,
                           const std::string& text) {
    std::string s;
    char value[64];
    const auto add = [&](const char* format, double v) {
        std::snprintf(value, sizeof value, format, v);
        s += value;
    };
    // In this layout every cell is written, also those outside the domain, so a cell's place in
    // the text follows from its row and column alone.
    if (rows == cell_rows::whole_grid) {
        s += std::to_string(cells.nrows) + " " + std::to_string(cells.ncols) + " (" + text + ")\n";
        for (int r = 1; r <= cells.nrows; ++r) {
            for (int c = 1; c <= cells.ncols; ++c)
                for (const float* const* g : grids) add("%.9g ", static_cast<double>(g[r][c]));
            s += "\n";
        }
        return s;
    }
    // The count goes in front of the values but is known only after the walk, so the first line is
    // put together at the end. It counts cells, not values: two grids over rows of 2, 0 and 1
    // cells give a 3, then a line of four values and a line of two.
    long count = 0;
    for (int r = 1; r <= cells.nrows; ++r) {
        bool any = false;
        ForEachDomainCellInRow(cells, r, [&](int, int c) {
            ++count;
            for (const float* const* g : grids) {
                // any serves twice: it puts a blank before each value but the row's first, and it
                // keeps a row without cells from leaving an empty line.
                add(any ? " %.9g" : "%.9g", static_cast<double>(g[r][c]));
                any = true;
            }
        });
        if (any) s += "\n";
    }
    return std::to_string(count) + " (" + text + ")\n" + s;
}

void storage_section::Refuse(const std::string& what) const { RefuseStorageValue(f_, file_, what, out_); }

value_place storage_section::Place(const std::string& name) const {
    value_place p;
    p.file = file_;
    p.line = CurrentLine(f_);
    p.section = section_;
    p.name = name;
    return p;
}

double storage_section::Checked(double v, const value_bounds& b, const std::string& name) const {
    // The place, with its line number and strings, is put together only for a value out of bounds.
    if (InBounds(v, b)) return v;
    return CheckValue(out_, v, b, Place(name), kRestartFileRefused);
}

void storage_section::ReadCellValues(const grid_domain& cells, cell_rows rows, const std::vector<cell_grid>& grids,
                                     const std::string& what) const {
    // rows has to be the layout the part was written in: a whole grid opens with two numbers, a
    // domain part with one.
    if (rows == cell_rows::whole_grid)
        ReadWholeGrid(cells, grids, what);
    else
        ReadDomainCells(cells, grids, what);
}

void storage_section::ReadDomainCells(const grid_domain& cells, const std::vector<cell_grid>& grids,
                                      const std::string& what) const {
    long count = 0;
    // Counted over the present domain, so a file written for another number of cells is refused
    // before any grid is changed.
    ForEachDomainCell(cells, [&](int, int) { ++count; });
    long n = -1;
    if (std::fscanf(f_, "%ld", &n) != 1 || n != count || !NoMoreValuesInLine(f_)) Refuse("the number of domain cells");
    std::string rest;
    ReadRestOfLine(f_, rest);
    // Holds one cell's values, one for each grid. All are read and checked before the first is
    // stored, so a cell that is refused leaves its grids as they were, while cells before it are
    // already filled.
    std::vector<float> v(grids.size());
    ForEachDomainCell(cells, [&](int r, int c) {
            bool read = true;
            // The order is cell by cell, then grid by grid: grids A and B over columns 2 and 3 are
            // read as A2 B2 A3 B3. fscanf skips line breaks like blanks, so the row ends in the
            // file are not checked.
            for (std::size_t k = 0; k < grids.size() && read; ++k) read = std::fscanf(f_, "%f", &v[k]) == 1;
            // A value that is no number, or one of a grid without a name of
            // its own outside its bounds, is a part that cannot be read.
            for (std::size_t k = 0; k < grids.size() && read; ++k)
                read = InBounds(v[k], grids[k].name.empty() ? grids[k].bounds : kAnyFinite);
            if (!read) Refuse(what + " of row " + std::to_string(r) + ", column " + std::to_string(c));
            for (std::size_t k = 0; k < grids.size(); ++k) {
                if (grids[k].name.empty() || InBounds(v[k], grids[k].bounds)) continue;
                value_place p = Place(grids[k].name);
                p.row = r, p.col = c;
                CheckValue(out_, v[k], grids[k].bounds, p, kRestartFileRefused);
            }
            for (std::size_t k = 0; k < grids.size(); ++k) grids[k].cells[r][c] = v[k];
        });
    // Looks only at the rest of the line where the last value stood; lines after it are left to
    // the end check in ReadStorageSection.
    ReadRestOfLine(f_, rest);
    if (rest.find_first_not_of(" \t\r\n") != std::string::npos) Refuse("more held values than domain cells");
}

void storage_section::ReadWholeGrid(const grid_domain& cells, const std::vector<cell_grid>& grids,
                                    const std::string& what) const {
    long rows = 0, cols = 0;
    if (std::fscanf(f_, "%ld %ld", &rows, &cols) != 2) {
        out_ << "error in storage file " << file_ << ", line " << CurrentLine(f_) << ", " << section_
             << ": no rows and columns of " << what << "\n";
        throw kRestartFileRefused;
    }
    const auto disagrees = [&](const std::string& of, long expected, long found) {
        StoredValueDisagrees(out_, of + what, std::to_string(expected), std::to_string(found), file_, f_);
    };
    if (rows != cells.nrows) disagrees("rows of ", cells.nrows, rows);
    if (cols != cells.ncols) disagrees("columns of ", cells.ncols, cols);
    SkipRestOfLine(f_);
    // Values expected in all, for the message about a part that breaks off: 2 rows, 3 columns and
    // 2 grids make 12, and a text that ends after 7 is reported with 12 and 7.
    const long values = 1L * cells.nrows * cells.ncols * static_cast<long>(grids.size());
    long at = 0;
    for (int r = 1; r <= cells.nrows; ++r) {
        int first = 0, last = 0;
        const bool any = cells.Columns(r, first, last);
        const float* ref = cells.ReferenceRow(r);
        for (int c = 1; c <= cells.ncols; ++c)
            for (const cell_grid& g : grids) {
                float v = 0.0f;
                if (std::fscanf(f_, "%f", &v) != 1) disagrees("cells of ", values, at);
                ++at;
                // A cell outside the domain has been read by now, which keeps the stream in step,
                // but its value is neither checked nor stored.
                if (!any || c < first || c > last || !cells.Counts(ref, c)) continue;
                // The cell's name only for a value refused.
                if (!InBounds(v, g.bounds))
                    Checked(v, g.bounds, g.name + ", row " + std::to_string(r) + ", column " + std::to_string(c));
                g.cells[r][c] = v;
            }
    }
    // Passes the blank and line break after the last value, so that the next read starts on a new
    // line.
    SkipRestOfLine(f_);
}

void ReadStorageSection(std::FILE* f, const std::string& file, const char* section, std::ostream& out,
                        const std::function<void(const storage_section&)>& read) {
    // The storage_section lives only for this call, so read must not keep a reference to it.
    read(storage_section(f, file, section, out));
    // A file of another set-up holds more than this one asks for.
    CheckSectionEnd(f, file, section, out, kRestartFileRefused);
}

void ReadStorageSection(const std::string& file, const char* section, const std::string& object,
                        const char* without_it, std::ostream& out,
                        const std::function<void(const storage_section&)>& read) {
    const restart_file_reading reading = OpenStorageSection(file, section, object, without_it, out);
    // When the file or the section is missing, read is not called and whatever it would have
    // filled keeps its values.
    if (reading.get() != nullptr) ReadStorageSection(reading.get(), file, section, out, read);
}

}  // namespace fq
