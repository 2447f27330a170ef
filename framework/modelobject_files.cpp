// The grid files of a component (read, written and written by write code)
// and its access to the control file.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <iostream>
#include <memory>
#include <sstream>
#include <type_traits>

#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/run_log.h"
#include "framework/grid_file_io.h"
#include "framework/grid_file_reader.h"
#include "framework/grid_hole_filling.h"
#include "framework/grid_labels.h"
#include "framework/held_files.h"
#include "framework/modelobject.h"
#include "framework/output_file_names.h"
#include "framework/output_open_failure.h"
#include "framework/whole_file.h"
#include "framework/write_code_output.h"

namespace {

// ReadGrid hands both values to the reader's retrying open. ReadStackGrid calls the plain open
// once and throws if that fails.
constexpr int kGridOpenRetries = 5;
constexpr std::chrono::milliseconds kGridRetryPause{200};

// Entry 1 of the grid table is the reference grid for the domain and for hole filling. Without a
// table there is none, and callers get a null pointer.
float** reference_grid(const modelobject& m) { return m.gridinfo != nullptr ? m.gridinfo[1].grid : nullptr; }

// Put together anew at each use, so that it follows changes to the geometry, the row extents or
// entry 1.
fq::grid_domain domain_of(const modelobject& m) {
    return {m.nrows, m.ncols, m.row_extents, reference_grid(m), m.nodata};
}

std::string reference_name(const modelobject& m) {
    return m.gridinfo != nullptr ? m.gridinfo[1].file_name : std::string();
}

// Deleter for the run log, so that an exception thrown during hole filling still closes it.
struct log_closer {
    std::ostream* os;
    void operator()(std::FILE* f) const { fq::CloseRunLog(f, *os); }
};

}  // namespace

// Checks run from cheap to costly: header, geometry, file size, and only then allocation and
// reading. The caller owns the stack stored through the pointer. With a null pointer the file is
// still read and checked in full, the stack is freed again and just the layer index comes back.
int modelobject::ReadStackGrid(const std::string& path, float**** stack) {
    fq::IgnoreCtrlC();
    grid_file_reader in(path);
    if (!in.Open()) {
        *out << "error opening " << path << "\n";
        throw fq::kGridFileNotOpenedForIo;
    }
    *out << "reading " << path << " for " << object_name << "...\n";
    // The header lands in the object's own grid_header, which the next read or write overwrites.
    if (!in.ReadHeader(grid_header)) {
        *out << "error reading from " << path << "\n";
        throw fq::kGridFileUnreadable;
    }
    const fq::grid_geometry g = Geometry();
    if (!fq::StackMeasuresMatch(g, grid_header)) {
        *out << path << " has not the specified grid measures (in " << object_name << ")\n";
        fq::PrintMeasureComparison(*out, reference_name(*this), path, g, grid_header);
        // The file is closed before the geometry error is thrown, so a failing close is reported
        // under its own code instead.
        if (!in.Close()) {
            *out << "erro closing grid grid " << path << "\n";
            throw fq::kGridFileNotClosed;
        }
        throw fq::kGridGeometryDiffers;
    }
    // The layer count must fit the file before the stack is allocated.
    const double last = std::floor(grid_header[fq::kHeaderLastLayer]);
    const long long size = in.FileSize();
    // The header holds the last layer's index, so there is one layer more than that. With 10 rows,
    // 20 columns and last layer 2, the cells need 10 * 20 * 3 * 4 = 2400 bytes besides the header.
    // Floating point keeps absurd header values from overflowing the product.
    const long double needed = fq::kBinaryHeaderBytes + static_cast<long double>(nrows) * ncols * (last + 1.0) * 4.0L;
    // The negated comparison also catches NaN, which fails every ordering test. The upper limit
    // keeps the cast to int below in range. A file larger than needed is accepted.
    if (!(last >= 0.0) || last > 1.0e9 || size < 0 || needed > static_cast<long double>(size)) {
        *out << "error reading from " << path << ": the last layer index " << grid_header[fq::kHeaderLastLayer]
             << " needs " << static_cast<double>(needed) << " bytes, the file holds " << size << "\n";
        throw fq::kGridFileUnreadable;
    }
    const int L = static_cast<int>(last);
    float*** s = AllocMatrix3D(1, nrows, 1, ncols, L);
    int bad_row = 0, bad_col = 0;
    if (!in.ReadStackRows(s, nrows, ncols, L, bad_row, bad_col)) {
        // Nothing has been handed to the caller yet, so the stack must be freed here before the
        // throw.
        FreeMatrix3D(s, 1, nrows, 1, ncols, L);
        *out << "error reading grid " << path << "at row " << bad_row << ", column " << bad_col << "\n";
        throw fq::kGridFileUnreadable;
    }
    if (stack != nullptr) {
        *stack = s;
        fq::NoteInputReadInto(path, s);
    } else
        FreeMatrix3D(s, 1, nrows, 1, ncols, L);
    if (!in.Close()) {
        *out << "error closing grid " << path << "\n";
        throw fq::kGridFileNotClosed;
    }
    ResetCtrlCHandler();
    return L;
}

// The grid is checked against the model geometry before any memory is allocated. With allocate
// set, *grid is overwritten without being freed, so it must not hold the last pointer to a live
// matrix. Without allocate, *grid must already have nrows by ncols cells, indexed from 1.
void modelobject::ReadGrid(const std::string& path, float*** grid, int fill, bool allocate, bool verbose) {
    fq::IgnoreCtrlC();
    grid_file_reader in(path);
    in.OpenWithRetries(*out, kGridOpenRetries, kGridRetryPause);
    in.DetectFormat();
    if (verbose) *out << "reading " << path << " for " << object_name << "...\n";
    if (!in.ReadHeader(grid_header)) {
        *out << "error reading " << path << (in.IsAscii() ? " \n" : "\n");
        if (!in.Problem().empty()) *out << path << ": " << in.Problem() << "\n";
        throw fq::kGridFileUnreadable;
    }
    // Fractions of the file's corner coordinates are dropped before the comparison: 3500.7 is
    // compared as 3500. ReadStackGrid compares its header unrounded.
    grid_header[fq::kHeaderXll] = std::floor(grid_header[fq::kHeaderXll]);
    grid_header[fq::kHeaderYll] = std::floor(grid_header[fq::kHeaderYll]);
    const fq::grid_geometry g = Geometry();
    if (!fq::GridMeasuresMatch(g, grid_header)) {
        *out << path << " has not the specified grid measures (in " << object_name << ")!\n";
        fq::PrintMeasureComparison(*out, reference_name(*this), path, g, grid_header);
        if (!in.Close()) {
            *out << "error closing grid " << path << "\n";
            throw fq::kGridFileNotClosed;
        }
        throw fq::kGridGeometryDiffers;
    }
    // A null grid pointer ends in the error branch even when allocation was asked for, because
    // there is nowhere to store the matrix. The guard below can therefore dereference it.
    if (allocate && grid != nullptr) {
        *grid = matrix<float>(1, nrows, 1, ncols);
    } else if (grid == nullptr || *grid == nullptr) {
        *out << "error reading grid " << path << " no memory allocated (pointer given to function is NULL)";
        throw fq::kGridFileUnreadable;
    }
    // A grid allocated here for a file that then fails is no one's to free.
    struct allocated_here {
        modelobject& owner;
        float*** grid;
        bool armed;
        ~allocated_here() {
            if (!armed) return;
            owner.FreeMatrix(*grid, 1, owner.nrows, 1, owner.ncols);
            *grid = nullptr;
        }
    } guard{*this, grid, allocate};
    int bad_row = 0, bad_col = 0;
    // Rows are read straight into the target, so a caller's own matrix may be partly overwritten
    // when this fails.
    if (!in.ReadRows(*grid, nrows, ncols, bad_row, bad_col)) {
        if (in.IsAscii()) {
            *out << "error reading grid " << path << " in ASCII-Format in row " << bad_row << ", col " << bad_col
                 << "\n";
        } else {
            *out << "error reading grid " << path << "\n"
                 << path << " ends in row " << bad_row << ", col " << bad_col << "\n";
        }
        throw fq::kGridFileUnreadable;
    }
    fq::NoteInputReadInto(path, *grid);
    if (!in.Close()) {
        *out << "error closing grid " << path << "\n";
        throw fq::kGridFileNotClosed;
    }
    // Any fill value other than 1 leaves the cells as read, with the file's own nodata value. The
    // guard is disarmed only now, after the close has succeeded, and ownership passes to the
    // caller.
    if (fill != 1) {
        guard.armed = false;
        ResetCtrlCHandler();
        return;
    }
    if (verbose) *out << "... " << path << " checking nodata values and replace\n";
    // The guard is still armed here: if the log can't be opened or the filling throws, a matrix
    // allocated above is freed.
    std::unique_ptr<std::FILE, log_closer> log(fq::OpenRunLog(*out), log_closer{out});
    if (!log) {
        *out << "error opening log file modell.log\n";
        throw fq::kResultFileFailed;
    }
    // Takes both nodata values, the file's from its header and the model's, since the cells still
    // carry the file's.
    fq::FillGridHoles(*grid, reference_grid(*this), nrows, ncols, grid_header[fq::kHeaderNodata], nodata, path,
                      log.get(), *out);
    // Ownership is released first, otherwise the deleter would close the same log a second time.
    fq::CloseRunLog(log.release(), *out);
    guard.armed = false;
    ResetCtrlCHandler();
}

namespace {

// Header values 6..11 through the object's own accumulator.
fq::statistics_finisher finisher_of(modelobject& m) {
    // The writer calls this with its finished sums. They are copied into the accumulator so that
    // the virtual GetStatistics derives count, extremes, sum, mean and deviation from them. The
    // results go both to the writer and into grid_header. The object is captured by reference and
    // must outlive the finisher.
    return [&m](const fq::weighted_sums& s, float st[6]) {
        m.stat_weight_sum = s.weight_sum;
        m.stat_min = s.minimum;
        m.stat_max = s.maximum;
        m.stat_sum = s.sum;
        m.stat_sum_sq = s.sum_sq;
        m.stat_started = s.started;
        m.GetStatistics(st[0], st[1], st[2], st[3], st[4], st[5]);
        for (int i = 0; i < 6; ++i) m.grid_header[fq::kHeaderCount + i] = st[i];
    };
}

// The message of a grid file that did not open for writing, with the line
// that says why.
[[noreturn]] void OpenFailed(std::ostream& out, const std::string& path, int error) {
    // The error number comes in as an argument because writing to the stream could change errno
    // before the reason is worked out.
    out << "error opening " << path << "\n" << fq::OutputOpenFailure(path, error);
    throw fq::kGridFileNotOpenedForIo;
}

// What a grid file's writer reported, as an error of its own; the plain
// grid's close message has always ended its line, the others not.
void TakeWriteStatus(modelobject& m, const std::string& path, fq::grid_write_status status, const char* close_end) {
    // Returns only for ok; every other status ends in an exception or a call that doesn't return.
    // This must directly follow the writer, because the open_failed case still relies on the errno
    // it left.
    switch (status) {
        case fq::grid_write_status::open_failed: OpenFailed(*m.out, path, errno); break;
        case fq::grid_write_status::write_failed: m.WriteError(path, fq::kGridNotWrittenWhole); break;
        case fq::grid_write_status::close_failed:
            *m.out << "error closing " << path << close_end;
            throw fq::kGridFileNotClosedAfterWrite;
        case fq::grid_write_status::rename_failed: m.RenameError(path); break;
        case fq::grid_write_status::ok: break;
    }
}

}  // namespace

void modelobject::WriteStackGrid(const std::string& path, float*** stack, int last_layer) {
    // Grids of the set-up (derived and parameter grids) are written once it
    // has succeeded; they live on with their owner.
    if (fq::FilesHeld()) {
        // The path is copied into the deferred call, but the stack is kept as a pointer. The file
        // gets the values the stack holds when the call runs, and the stack must still exist then.
        fq::CreateWhenSetUp(this, path, [this, path, stack, last_layer] { WriteStackGrid(path, stack, last_layer); });
        return;
    }
    // An interrupt is ignored while the file is being written, and the handler is armed again once
    // the write has succeeded.
    fq::IgnoreCtrlC();
    const fq::grid_geometry g = Geometry();
    fq::GeometryHeader(g, grid_header);
    // The writer receives the last layer as an argument; this entry keeps the object's own header
    // in step with the file.
    grid_header[fq::kHeaderLastLayer] = static_cast<float>(last_layer);
    TakeWriteStatus(*this, path, fq::WriteStackGridFile(path, g, stack, last_layer), "");
    ArmCtrlCHandler();
}

namespace {

// A grid of cells written under the model's geometry, with the statistics
// the writer's finisher gathers; write(g) writes it, close_end ends the
// close message (see TakeWriteStatus).
template <class Write>
void WriteCellGrid(modelobject& m, const std::string& path, Write&& write, const char* close_end) {
    fq::IgnoreCtrlC();
    const fq::grid_geometry g = m.Geometry();
    fq::GeometryHeader(g, m.grid_header);
    // The finisher sets the sums and extremes but not stat_nodata, so the nodata value has to be
    // set here, before the writer runs.
    m.ResetStatistics(m.nodata);
    // The write happens while the arguments are evaluated, so its status is handled with nothing
    // in between.
    TakeWriteStatus(m, path, write(g), close_end);
    ArmCtrlCHandler();
}

}  // namespace

void modelobject::WriteGrid(const std::string& path, float** grid) {
    // Grids of the set-up (derived and parameter grids) are written once it
    // has succeeded; they live on with their owner.
    if (fq::FilesHeld()) {
        // Here too the grid is held by pointer: it is written with its contents at the time of the
        // deferred call.
        fq::CreateWhenSetUp(this, path, [this, path, grid] { WriteGrid(path, grid); });
        return;
    }
    WriteCellGrid(*this, path, [&](const fq::grid_geometry& g) {
        return fq::WriteGridFile(path, g, domain_of(*this), grid, cell_weights, finisher_of(*this));
    }, "\n");
}

void modelobject::WriteDoubleGrid(const std::string& path, double** grid) {
    if (fq::FilesHeld()) {
        // The deferred call enters this method again, by then with files no longer held, and so
        // reaches the write below.
        fq::CreateWhenSetUp(this, path, [this, path, grid] { WriteDoubleGrid(path, grid); });
        return;
    }
    WriteCellGrid(*this, path, [&](const fq::grid_geometry& g) {
        return fq::WriteDoubleGridFile(path, g, domain_of(*this), grid, cell_weights, finisher_of(*this));
    }, "");
}

// One step of a grid that may have a stack: the grid's sums, extremes and files are handled first,
// then the stack is written if it is due. An index outside the table is ignored.
void modelobject::WriteStackGridByCode(int index) {
    if (gridinfo == nullptr || index < 1 || index > gridmaxanzahl) return;
    gridinfo_entry& e = gridinfo[index];
    const fq::output_moments m = fq::MomentsOf(current_hour, current_day, current_month, current_year,
                                               GetHourShift(), days_per_month, end_date_key);
    // Remembered for WriteOwedEndOfRunGrids, which writes a stack at the end only for entries that
    // came through here.
    e.stack_by_code = e.stack != nullptr;
    const bool stack_due = e.stack != nullptr && fq::StackWriteDue(e.G, m);
    // An undated stack replaces the grid file of the same call: the grid
    // is not written first, so that a run killed between the two never
    // leaves a grid where a restart reads a stack.
    UpdateGridsByCode(index, stack_due && !fq::GridNameStamped(e.G));
    // Leaving only now means that the step has been counted in the sums and extremes even when no
    // stack is due.
    if (!stack_due) return;
    // Undated stacks take the registered name and so replace the grid file.
    const std::string name = fq::GridNameStamped(e.G)
                                 ? fq::StampedStackName(e.file_name, current_month, current_day, current_hour)
                                 : e.file_name;
    WriteStackGrid(name, e.stack, e.last_layer);
}

void modelobject::WriteGridsByCode(int index) { UpdateGridsByCode(index, false); }

// Order matters: the step is added to the sums and extremes first, and only then are the due files
// written, so a file dated with this step includes it.
void modelobject::UpdateGridsByCode(int index, bool stack_replaces_grid) {
    if (gridinfo == nullptr || index < 1 || index > gridmaxanzahl) return;
    gridinfo_entry& e = gridinfo[index];
    // An entry with no grid or no active code is left untouched; its step isn't counted either.
    if (e.grid == nullptr || (e.G == 0 && e.S == 0 && !e.min_flag && !e.max_flag && e.V == 0)) return;
    const fq::grid_domain d = domain_of(*this);
    const fq::output_moments m = fq::MomentsOf(current_hour, current_day, current_month, current_year,
                                               GetHourShift(), days_per_month, end_date_key);
    // The count is the divisor of the mean in WriteDueFiles. The stepped flag, unlike the count,
    // isn't reset with a written sum, so the end of the run can still tell that the grid took
    // part.
    e.step_count += 1.0;
    e.stepped = true;
    // A one-layer stack (last layer 0) has no layer 1 to copy.
    if (e.stack != nullptr && e.stack_copy_off == 0 && e.last_layer >= 1 && (e.S != 0 || e.min_flag || e.max_flag))
        fq::CopyStackLayer(d, e.grid, e.stack, 1);
    if (e.S != 0) fq::AddToSum(d, e.sum_grid, e.grid);
    // The first step's values start the extremes, so no artificial starting value can win. Steps
    // of 4, 2 and 7 give minima 4, 2, 2 and maxima 4, 4, 7. The flag isn't cleared here, so the
    // extremes span all steps of the run.
    if (e.extremes_started == 0) {
        if (e.min_flag) fq::StartExtreme(d, e.min_grid, e.grid);
        if (e.max_flag) fq::StartExtreme(d, e.max_grid, e.grid);
        e.extremes_started = 1;
    } else {
        if (e.min_flag) fq::LowerMinimum(d, e.min_grid, e.grid);
        if (e.max_flag) fq::RaiseMaximum(d, e.max_grid, e.grid);
    }
    if (e.V != 0) {
        // The three grids are looked up by label once, with the layer part taken from this grid's
        // file name, and the pointers are then kept in the entry for later steps.
        if (e.veg_start_grid == nullptr || e.veg_stop_grid == nullptr || e.veg_duration_grid == nullptr) {
            const std::string n = fq::VegetationLayerOf(e.file_name);
            e.veg_start_grid = gridinfo[GetGridIndex(std::string(fq::labels::kVegetationStart).append(n))].grid;
            e.veg_stop_grid = gridinfo[GetGridIndex(std::string(fq::labels::kVegetationStop).append(n))].grid;
            e.veg_duration_grid = gridinfo[GetGridIndex(std::string(fq::labels::kVegetationDuration).append(n))].grid;
        }
        fq::AddToVegetationSum(d, e.veg_sum_grid, e.grid, e.veg_start_grid, e.veg_stop_grid);
        // Requests are served after this step's value has been added. If both are set, the sum is
        // written before it is cleared; the other order would write an empty grid.
        if (e.veg_write_request == 1) {
            e.veg_write_request = 0;
            // The division is done in place: from here until a reset, the sum grid holds quotients
            // and not sums.
            if (e.V == 2) fq::DivideByDuration(d, e.veg_sum_grid, e.veg_duration_grid);
            WriteDoubleGrid(fq::VegetationGridName(e.veg_file_name, e.V, current_year), e.veg_sum_grid);
        }
        if (e.veg_reset_request == 1) {
            fq::ClearDomain(d, e.veg_sum_grid, true);
            e.veg_reset_request = 0;
        }
    }
    WriteDueFiles(e, m, true, stack_replaces_grid);
}

// Shared by the normal step and the pass at the end of a run. The moments decide which codes are
// due, while step_grids narrows the late pass to what the run's end still owes.
void modelobject::WriteDueFiles(gridinfo_entry& e, const fq::output_moments& m, bool step_grids,
                                bool stack_replaces_grid) {
    // The grid needs a code that is due. The late pass admits only code 3, and a normal step at
    // the end of the run skips an entry marked end_state_later.
    const bool grid_due =
        fq::GridWriteDue(e.G, m) && (step_grids || e.G == 3) && !(step_grids && m.end_of_run && e.end_state_later);
    if (grid_due && stack_replaces_grid) {
        // WriteGrid would have set the cells outside the row extents to nodata in the matrix as
        // well. Since it is skipped here, this keeps the matrix in the same state.
        fq::NodataOutsideExtents(domain_of(*this), e.grid);
    } else if (grid_due) {
        WriteGrid(fq::GridNameStamped(e.G)
                      ? fq::StampedGridName(e.file_name, current_year, current_month, current_day, current_hour)
                      : e.file_name,
                  e.grid);
    }
    // Set even if no file was due, so that WriteOwedEndOfRunGrids passes over this entry.
    if (m.end_of_run) e.end_files_written = true;
    // Without a first step the extreme grids hold no result, so they aren't written.
    if (m.end_of_run && e.extremes_started != 0) {
        if (e.min_flag) WriteGrid(fq::SuffixedName(e.min_file_name, ".min"), e.min_grid);
        if (e.max_flag) WriteGrid(fq::SuffixedName(e.max_file_name, ".max"), e.max_grid);
    }
    // A sum no step has added to has nothing to say (and no mean).
    if (e.S != 0 && fq::SumWriteDue(e.S, m) && (step_grids || e.step_count > 0.0)) {
        // Codes from 5 up write means: a cell sum of 36 after 24 steps becomes 1.5. The count
        // can't be zero here, because a normal step has just raised it and the late pass requires
        // it to be positive.
        if (e.S >= 5) fq::DivideByCount(domain_of(*this), e.sum_grid, e.step_count);
        WriteDoubleGrid(fq::SumGridName(e.sum_file_name, e.S, current_year, current_month, current_day),
                        e.sum_grid);
        // Count and sum are cleared together, after writing. If only one were cleared, the next
        // period's mean would mix two periods.
        e.step_count = 0.0;
        fq::ClearDomain(domain_of(*this), e.sum_grid, false);
    }
}

// Entries already marked as written are skipped, and WriteDueFiles sets that mark, so a second
// call doesn't write the same files again.
void modelobject::WriteOwedEndOfRunGrids(long hour, long day, long month, long year) {
    if (gridinfo == nullptr) return;
    // A run that reached its end date owes nothing of a grid no step wrote.
    const bool reached_end = fq::date_key(year, month, day, hour) >= end_date_key;
    // The dated file names are built from these members, so they must hold the last step's date
    // before anything is written.
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    // Only the end of the run is flagged; the other moments keep their defaults.
    fq::output_moments m;
    m.end_of_run = true;
    for (int i = 1; i < gridmaxanzahl; ++i) {
        gridinfo_entry& e = gridinfo[i];
        // A grid without any step is still written if the run stopped before its end date, but not
        // if it reached it. Vegetation sums alone don't qualify an entry, as V isn't tested.
        if (e.grid == nullptr || e.end_files_written || (reached_end && !e.stepped) ||
            (e.G == 0 && e.S == 0 && !e.min_flag && !e.max_flag))
            continue;
        // A stack written at the end of a run is what a restart reads
        // under the grid's name: the grid would take its place.
        const bool stack_owed = e.stack_by_code && e.G == 3;
        // With a stack owed, this call only masks the grid and writes its sums and extremes; the
        // stack then takes the registered name.
        WriteDueFiles(e, m, false, stack_owed);
        if (stack_owed) WriteStackGrid(e.file_name, e.stack, e.last_layer);
    }
}


// ---- control-file access ----

bool modelobject::FindSection(const std::string& key, bool required) {
    // No open control file counts as a missing key. ControlFileError doesn't return, so false is
    // seen only for optional sections.
    if (control_file != nullptr && fq::SeekSection(control_file, key)) return true;
    if (required) ControlFileError(key, "(EOF)");
    return false;
}

namespace {
// The type is chosen at compile time, and any type not named falls through to the word scan. A
// result of 1 means that a value was stored.
template <class T>
int scan_value(std::FILE* f, T& v) {
    if constexpr (std::is_same_v<T, int>) return fq::ScanInt(f, v);
    else if constexpr (std::is_same_v<T, long>) return fq::ScanLong(f, v);
    else if constexpr (std::is_same_v<T, float>) return fq::ScanFloat(f, v);
    else if constexpr (std::is_same_v<T, double>) return fq::ScanDouble(f, v);
    else return fq::ScanWord(f, v);
}

// Used only for the read dump. Its branches must match those of scan_value, or the dump would
// describe the target by the wrong type.
template <class T>
const char* format_of() {
    if constexpr (std::is_same_v<T, int>) return "%d";
    else if constexpr (std::is_same_v<T, long>) return "%ld";
    else if constexpr (std::is_same_v<T, float>) return "%f";
    else if constexpr (std::is_same_v<T, double>) return "%lf";
    else return "%s";
}

// A number where a whole one is due: the integer scan takes "1e12" as 1 and
// "1.5" as 1, and cannot take "nan" or "99999999999" at all. The whole word
// starting at start decides: a word that is a number but not a whole number
// in T's range, in digits, is refused; any other word is left to the scan.
template <class T>
void take_whole_word(modelobject& mo, std::FILE* f, long start, int n, const std::string& description,
                     std::string& rest) {
    // Nothing can be read again without a start position, and at the end of the file there is no
    // word to judge.
    if (start < 0 || n == EOF) return;
    // The position after the scan is kept so that a word which is no number can be handed back
    // unchanged.
    const long after = std::ftell(f);
    std::clearerr(f);
    std::fseek(f, start, SEEK_SET);
    std::string word;
    char* end = nullptr;
    const double v = fq::ScanWord(f, word) == 1 ? std::strtod(word.c_str(), &end) : 0.0;
    // "12abc" stops the conversion before its end, so the file goes back to where the integer scan
    // left it and that scan's result stands.
    if (end == nullptr || end != word.c_str() + word.size() || word.empty()) {
        std::clearerr(f);
        if (after >= 0) std::fseek(f, after, SEEK_SET);
        return;
    }
    const bool digits = word.find_first_not_of("+-0123456789") == std::string::npos;
    // Accepts "12" or "-3". "1e12" also scanned with result 1, but its "e" fails the digit test
    // and it is refused below.
    if (n == 1 && digits) return;
    // The range is named only for a word of digits with a finite value, such as "99999999999" for
    // an int. For "1.5" or "nan" the message just asks for a whole number.
    const bool whole = std::isfinite(v) && v == std::floor(v) && digits;
    std::ostringstream expected;
    expected << "a whole number";
    if (whole) expected << " in [" << std::numeric_limits<T>::min() << ", " << std::numeric_limits<T>::max() << "]";
    // The rest is read first because LineOfLastEntry derives the entry's line from it.
    fq::ReadRestOfLine(f, rest);
    const fq::value_place at =
        mo.ControlPlace(description, modelobject::LineOfLastEntry(f, rest), fq::SectionBefore(f));
    fq::RefuseValue(*mo.out, word, expected.str(), at, fq::kControlFileError);
}

template <class T>
int read_value(modelobject& mo, std::FILE* f, T& target, const std::string& description, std::string& rest) {
    // Taken before the scan, since take_whole_word has to return to the start of the entry.
    const long start = f != nullptr ? std::ftell(f) : -1;
    const int n = f != nullptr ? scan_value(f, target) : EOF;
    // Runs before the result is tested, so a number that the integer scan can't take gets a
    // refusal naming its place and not the general read dump.
    if constexpr (std::is_integral_v<T>) take_whole_word<T>(mo, f, start, n, description, rest);
    if (n != 1) {
        // At this point rest still holds what the caller passed in, as this entry's line hasn't
        // been read to its end.
        fq::WriteReadDump(std::cout, n, format_of<T>(), rest, &target, f, mo.control_file_path);
        mo.ControlFileError(description, mo.object_name);
    }
    if constexpr (std::is_floating_point_v<T>) {
        // "nan" and "inf" scan as numbers but would spread through every grid.
        // The value was found: the refusal names it, its line and section.
        if (!std::isfinite(target)) {
            fq::ReadRestOfLine(f, rest);
            const fq::value_place at =
                mo.ControlPlace(description, modelobject::LineOfLastEntry(f, rest), fq::SectionBefore(f));
            std::ostringstream value;
            value << target;
            fq::RefuseValue(*mo.out, value.str(), "a finite number", at, fq::kControlFileError);
        }
    }
    // Moves the file to the next line, which is where the following read and LineOfLastEntry
    // expect it.
    fq::ReadRestOfLine(f, rest);
    return n;
}

// Prints the limit that was exceeded, then ends with the control-file error, which doesn't return.
void refuse_long_entry(modelobject& mo, std::size_t max_length, const std::string& description) {
    *mo.out << "entry longer than " << max_length << " characters in control file "
            << mo.control_file_path << "\n";
    mo.ControlFileError(description, mo.object_name);
}
}  // namespace

int modelobject::ReadValue(std::FILE* file, int& target, const std::string& description, std::string& rest) {
    return read_value(*this, file, target, description, rest);
}

int modelobject::ReadValue(std::FILE* file, long& target, const std::string& description, std::string& rest) {
    return read_value(*this, file, target, description, rest);
}

int modelobject::ReadValue(std::FILE* file, float& target, const std::string& description, std::string& rest) {
    return read_value(*this, file, target, description, rest);
}

int modelobject::ReadValue(std::FILE* file, double& target, const std::string& description,
                           std::string& rest) {
    return read_value(*this, file, target, description, rest);
}

int modelobject::ReadValue(std::FILE* file, std::string& target, const std::string& description,
                           std::string& rest, std::size_t max_length) {
    const int n = read_value(*this, file, target, description, rest);
    // The whole word is already in target when its length is tested. A word of exactly max_length
    // passes: with 1200, the first length refused is 1201.
    if (target.size() > max_length) refuse_long_entry(*this, max_length, description);
    return n;
}

int modelobject::ReadPair(std::FILE* file, std::string& first, int& second, const std::string& description,
                          std::string& rest, std::size_t max_length) {
    // Counts the parts as a scan would: a word and a number give 2, a word alone gives 1, and no
    // file gives EOF. Anything but 2 is an error, so a normal return is 2.
    int n = file != nullptr ? fq::ScanWord(file, first) : EOF;
    if (n == 1) n += fq::ScanInt(file, second) == 1 ? 1 : 0;
    if (n != 2) ControlFileError(description, object_name);
    if (first.size() > max_length) refuse_long_entry(*this, max_length, description);
    fq::ReadRestOfLine(file, rest);
    return n;
}

// Weights each y by the distance to the other point: from (0, 10) to (4, 20), x = 1 gives 10 * 3 /
// 4 + 20 * 1 / 4 = 12.5. An x outside the two points continues the line, so x = 6 gives 25. Equal
// x values would divide by zero and return y1 instead.
double modelobject::Interpolate(double x1, double y1, double x2, double y2, double x) {
    if (x2 == x1) return y1;
    return y1 * (x2 - x) / (x2 - x1) + y2 * (x - x1) / (x2 - x1);
}

void modelobject::SetState(int s) { state = s; }

// Clears just the names and scratch strings; the grids, tables and the control file handle stay as
// they are.
void modelobject::Release() {
    object_name.clear();
    control_file_path.clear();
    key_buffer.clear();
    line_buffer.clear();
}
