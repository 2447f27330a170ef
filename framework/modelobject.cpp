// A component's grid table, its error reports, the weighted statistics
// accumulator and the log; its files are in modelobject_files.cpp.
#include "framework/modelobject.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>

#include "framework/date_key.h"
#include "framework/error_codes.h"
#include "framework/grid_lookup_record.h"
#include "framework/run_log.h"

namespace {
std::mutex log_mutex;  // WriteLog may be called from parallel loops
}

modelobject::modelobject(std::ostream& os, const std::string& path) : memory_handling(os) {
    control_file_path = path;
}

void modelobject::WriteLog(const std::string& message) {
    // Held until the function returns, so entries from several threads don't mix.
    std::lock_guard<std::mutex> lock(log_mutex);
    std::FILE* f = fq::OpenRunLog(*out);
    // Without an open log the message is dropped and the run goes on.
    if (f == nullptr) return;
    // Same text as ctime(): "Wed Jun 30 21:49:08 1993".
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the caller's own struct, where localtime would use a buffer shared by the whole
    // process.
    localtime_r(&now, &tm);
    char stamp[64];
    // %e pads a one-digit day with a blank, as ctime does.
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &tm);
    std::fprintf(f, "%s\n: %s\n", stamp, message.c_str());
    fq::CloseRunLog(f, *out);
}

void modelobject::SetEndDate(long year, long month, long day, long hour) {
    end_year = year;
    end_month = month;
    end_day = day;
    end_hour = hour;
    // The key is derived from the four fields, so they should be changed through this method to
    // keep them in step.
    end_date_key = fq::date_key(year, month, day, hour);
}

void modelobject::SetOutputInterval(int hours) { output_interval = hours; }
int modelobject::GetOutputInterval() { return output_interval; }
float modelobject::GetHourShift() { return hour_shift; }

// Returns the first entry whose label matches exactly, or 0 for none; entry 0 is never searched. A
// miss is no error here, which lets callers try other labels.
int modelobject::FindGridIndex(const std::string& label) {
    fq::NoteGridLookUp(label);
    if (gridinfo == nullptr) return 0;
    // Entries are filled densely: the first free entry ends the search.
    for (int i = 1; i < gridmaxanzahl; ++i) {
        if (!gridinfo[i].label) break;
        if (*gridinfo[i].label == label) return i;
    }
    return 0;
}

// For a grid the component can't do without: a miss is reported with the component's name and
// thrown as kGridMissing.
int modelobject::GetGridIndex(const std::string& label) {
    const int i = FindGridIndex(label);
    if (i > 0) return i;
    *out << "\n---------------- !!! ERROR !!!  --------------------------\n"
         << label << " not found in memory,\nThese data are needed within " << object_name
         << " \nif they are interpolated data, please specify an interpolator for\n"
         << label
         << " in the control file or read it in as a standardfile,\n"
            "-----------------------------------------------------------\n\n";
    throw fq::kGridMissing;
}

namespace {
// Being noreturn, it lets the look-ups below end without a return value.
[[noreturn]] void missing_alternatives(std::ostream& out, const std::string& joined, const std::string& who) {
    out << "\n---------------- !!! ERROR !!!  ------------------------------------\n"
        << "Wether " << joined << " \nwhere found in memory,\n"
        << "One of these data sets has to be present within " << who << " \n"
        << "If the data are to be interpolated, please specify an interpolatior for\n"
        << joined << " in the control file,\n"
        << "or read it as a standard grid \n"
        << "-----------------------------------------------------------------------\n\n";
    throw fq::kGridMissing;
}
}  // namespace

int modelobject::GetGridIndex(const std::string& a, const std::string& b, const std::string& c) {
    // The order of the arguments is the order of preference: b is looked up only when a is
    // missing. Nothing is reported until all have failed.
    for (const std::string* l : {&a, &b, &c})
        if (int i = FindGridIndex(*l)) return i;
    missing_alternatives(*out, a + ", " + b + " or " + c, object_name);
}

int modelobject::GetGridIndex(const std::string& a, const std::string& b, const std::string& c,
                              const std::string& d) {
    for (const std::string* l : {&a, &b, &c, &d})
        if (int i = FindGridIndex(*l)) return i;
    missing_alternatives(*out, a + ", " + b + ", " + c + " or " + d, object_name);
}

// Fills the entry at an index the caller has chosen. The grid and stack remain the caller's, as
// the entry just points to them; the sum, minimum, maximum and vegetation grids are allocated here
// and belong to the entry.
void modelobject::RegisterGrid(int index, const std::string& file_name, float** grid, float*** stack,
                               int last_layer, const std::string& label, int write_code) {
    // Index 0 is refused because FindGridIndex returns it for "not found".
    if (index < 1 || index >= gridmaxanzahl) {
        *out << "no free grid in memory,(max. " << gridmaxanzahl << ")!\n";
        throw fq::kGridTableFull;
    }
    gridinfo_entry& e = gridinfo[index];
    e.file_name = file_name;
    e.label = label;
    e.grid = grid;
    e.stack = stack;
    e.last_layer = last_layer;
    // The write code is read by decimal digits. 1321 gives G = 1, S = 2, m = 3 (both minimum and
    // maximum) and V = 1; digits above the thousands are ignored.
    e.G = write_code % 10;
    e.S = (write_code % 100) / 10;
    const int m = (write_code % 1000) / 100;
    e.V = (write_code % 10000) / 1000;
    e.min_flag = (m == 1 || m == 3) ? 1 : 0;
    e.max_flag = (m == 2 || m == 3) ? 1 : 0;
    e.step_count = 0.0;
    e.extremes_started = 0;
    e.stack_by_code = false;
    e.restart_state = nullptr;
    // Extra grids are made just for the digits that ask for them, and start at zero. Sums are
    // double, the extremes float.
    if (e.S != 0) {
        e.sum_grid = matrix<double>(1, nrows, 1, ncols);
        e.sum_file_name = file_name;
    }
    if (e.min_flag) {
        e.min_grid = matrix<float>(1, nrows, 1, ncols);
        e.min_file_name = file_name;
    }
    if (e.max_flag) {
        e.max_grid = matrix<float>(1, nrows, 1, ncols);
        e.max_file_name = file_name;
    }
    if (e.V != 0) {
        e.veg_sum_grid = matrix<double>(1, nrows, 1, ncols);
        e.veg_file_name = file_name;
    }
}

// Clears the entry for another use and frees the grids RegisterGrid allocated, but not the grid or
// stack it points to. nrows and ncols must still be what they were at registration, since the
// block layout is worked out from them again.
void modelobject::UnregisterGrid(int index) {
    if (gridinfo == nullptr || index < 0 || index > gridmaxanzahl) return;
    gridinfo_entry& e = gridinfo[index];
    e.file_name.clear();
    e.label.reset();
    e.G = 0;
    e.last_layer = 0;
    e.grid = nullptr;
    e.stack = nullptr;
    e.step_count = 0.0;
    // The cached vegetation grids belong to other entries and may be gone
    // before this entry is used again.
    e.veg_start_grid = e.veg_stop_grid = e.veg_duration_grid = nullptr;
    e.veg_write_request = e.veg_reset_request = 0;
    e.stack_copy_off = 0;
    e.extremes_started = 0;
    e.stack_by_code = false;
    e.restart_state = nullptr;
    // S, V and the two flags still hold what RegisterGrid set, and so tell which grids exist. They
    // are not cleared, but the pointers are set to null, which a repeated release skips.
    if (e.S != 0) {
        FreeDoubleMatrix(e.sum_grid, 1, nrows, 1, ncols);
        e.sum_grid = nullptr;
        e.sum_file_name.clear();
    }
    if (e.min_flag) {
        FreeMatrix(e.min_grid, 1, nrows, 1, ncols);
        e.min_grid = nullptr;
        e.min_file_name.clear();
    }
    if (e.max_flag) {
        FreeMatrix(e.max_grid, 1, nrows, 1, ncols);
        e.max_grid = nullptr;
        e.max_file_name.clear();
    }
    if (e.V != 0) {
        FreeDoubleMatrix(e.veg_sum_grid, 1, nrows, 1, ncols);
        e.veg_sum_grid = nullptr;
        e.veg_file_name.clear();
    }
}

void modelobject::ControlFileError(const std::string& what, const std::string& where) {
    *out << "error in control file, " << what << where << "not found!\n";
    throw fq::kControlFileError;
}

// The caller picks the code, so that the same message can end in different errors.
void modelobject::WriteError(const std::string& path, int code) {
    *out << "write error " << path << " ! (" << code << ")\n";
    throw code;
}

// Call it straight after the failed rename: errno is copied first, before writing the message can
// change it.
void modelobject::RenameError(const std::string& path) {
    // The file is named, not its temporary file, which is gone by now.
    const int error = errno;
    *out << "error closing " << path << ": the whole new file could not be renamed over it (" << std::strerror(error)
         << "); the old file stays\n";
    throw fq::kGridFileNotClosedAfterWrite;
}

void modelobject::ReadError(const std::string& path, int code) {
    *out << "read error " << path << " ! (" << code << ")\n";
    throw code;
}

// Must run before the first value of a new grid; it also sets the nodata value that
// AddToStatistics compares with.
void modelobject::ResetStatistics(double nodata_value) {
    stat_weight_sum = stat_min = stat_max = stat_sum = stat_sum_sq = 0.0;
    stat_nodata = nodata_value;
    stat_started = false;
}

void modelobject::AddToStatistics(double v, float weight) {
    // Skips values up to nodata + 1: with -9999, -9998 is left out and -9997.5 counts. Written as
    // a negated "greater than", the test skips NaN too, which would otherwise spoil every sum.
    if (!(v > stat_nodata + 1.0)) return;
    const double w = weight;
    stat_weight_sum += w;
    stat_sum += v * w;
    stat_sum_sq += w * v * v;
    // The first value sets both extremes, so the zeros from the reset never take part. After that
    // a value can't be below the minimum and above the maximum at once, hence the else branches.
    if (!stat_started) {
        stat_min = stat_max = v;
        stat_started = true;
    } else if (v < stat_min) {
        stat_min = v;
    } else if (v > stat_max) {
        stat_max = v;
    }
}

void modelobject::GetStatistics(float& count, float& minimum, float& maximum, float& sum, float& mean,
                                float& stddev) {
    // The count is the sum of the weights, so it need not be a whole number. With no values added,
    // count, minimum, maximum and sum are 0, while mean and standard deviation are -9999.
    count = static_cast<float>(stat_weight_sum);
    minimum = static_cast<float>(stat_min);
    maximum = static_cast<float>(stat_max);
    sum = static_cast<float>(stat_sum);
    mean = stat_weight_sum > 0.0 ? static_cast<float>(stat_sum / stat_weight_sum) : -9999.0f;
    // The sample variance is computed from the running sums, without a second pass. The values 1,
    // 2, 3 and 4 with weight 1 give (30 - 100 / 4) / 3 = 1.667, a deviation of 1.29. A weight sum
    // of 2 or less gives -9999.
    if (stat_weight_sum > 2.0) {
        // In double: in single precision the difference of two large sums
        // cancels to noise (even below zero) on grids of millions of cells.
        const double var =
            (stat_sum_sq - stat_sum * stat_sum / stat_weight_sum) / (stat_weight_sum - 1.0);
        // Rounding can leave the variance of nearly equal values slightly below zero, where the
        // root would be NaN; 0 is returned then.
        stddev = var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
    } else {
        stddev = -9999.0f;
    }
}
