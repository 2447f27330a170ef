/*
 * Runs the file exchange with an external model, from the control-file section to the import,
 * accumulation and export of grids and statistics. Read fills the settings, and Link then binds
 * the names in them to grids and statistics; import, accumulation and export work through those
 * bindings, so both must have run first. Between exports Accumulate adds up the steps, and Write
 * adds the export step, writes the results and restarts the count. The accumulators belong to the
 * settings until Release gives them back to the host. Failures are reported on the host's output
 * stream and thrown as error codes.
 */
#include "control/external_coupling.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "framework/control_file_access.h"
#include "framework/coupling_codes.h"
#include "framework/coupling_file_names.h"
#include "framework/coupling_grid_sums.h"
#include "framework/coupling_statistic_file.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/grid_value_bounds.h"
#include "framework/grid_view.h"
#include "framework/modelobject.h"
#include "framework/submodel_grids.h"
#include "framework/value_checks.h"

namespace {

const char kErrorLine[] = "\n-----------------error------------\n";
const char kPossibleReason[] = "\npossible reason: parameter missing or a linefeed \nbefore the end of the parameter block\n";

const char kSection[] = "[ExternalCoupling]";

// One entry of a list and where it was read.
struct list_entry {
    const char* error;  // the message of a short entry
    const char* kind;   // "read grid", ...
    int index;          // 1-based
    int count;
    // Filled by scan_entry once the first field has been tried, even if that field was missing, so
    // the error message can name a line.
    long first_line = 0;  // the line of its first field
};

// The message of a short entry, then where it stands.
[[noreturn]] void entry_error(modelobject& host, const list_entry& e, const std::string& why) {
    *host.out << kErrorLine << e.error << host.object_name << kPossibleReason << kSection << " in "
              << host.control_file_path << ", line " << e.first_line << ": " << e.kind << " " << e.index << " of "
              << e.count << " " << why << "\n";
    throw fq::kCoefficientUnreadable;
}

// Where the entries of a list were read.
struct list_layout {
    long previous_end = 0;  // the line the entry before ended on; 0 for the first
    // Points at the object's layout_note_, so the description outlives the reading and Link can
    // still print it when a name turns out to be unknown.
    std::string* note;      // the first entry off its own line, described
};

// Reads an entry's words, then its whole numbers, across line ends as the
// lists allow; notes the first entry that shares a line with the one before
// it or runs on into the next line.
void scan_entry(modelobject& host, std::FILE* f, list_entry& e, std::string* words[], int n_words, int* ints[],
                int n_ints, list_layout& layout) {
    // The first field that fails ends the scan, and the entry is then refused as a whole. Words
    // come before whole numbers because that is their order in the lists.
    bool ok = true;
    for (int i = 0; i < n_words && ok; ++i) {
        ok = fq::ScanWord(f, *words[i]) == 1;
        if (i == 0) e.first_line = fq::CurrentLine(f);
    }
    for (int i = 0; i < n_ints && ok; ++i) ok = fq::ScanInt(f, *ints[i]) == 1;
    if (!ok) entry_error(host, e, n_ints > 0 ? "lacks a field, or a code is not a whole number" : "lacks a field");
    const long last_line = fq::CurrentLine(f);
    std::string& note = *layout.note;
    const std::string which = std::string(e.kind) + " " + std::to_string(e.index) + " of " + std::to_string(e.count);
    if (note.empty() && e.first_line == layout.previous_end)
        note = which + " begins on line " + std::to_string(e.first_line) + ", where the entry before it ends";
    else if (note.empty() && last_line > e.first_line)
        note = which + " begins on line " + std::to_string(e.first_line) + " and ends on line " +
               std::to_string(last_line);
    layout.previous_end = last_line;
}

// Null until the host has a grid table. The import checks then look at every cell, Accumulate
// leaves the grids alone and Write puts out the current values.
float** zone_grid(const modelobject& host) { return host.gridinfo != nullptr ? host.gridinfo[1].grid : nullptr; }

// A nan or inf that the external model wrote into a domain cell would
// spread through the grid it fills, and a value outside the grid's range
// (an albedo of -9999) through everything computed from it: the same rule
// as at the set-up. The file is left for inspection. Nodata stays accepted
// in a grid without a range of its own (without filling the grid keeps it)
// and in the external groundwater table.
void RefuseCellsOutOfRange(modelobject& host, const coupling_read_grid& g) {
    float** zones = zone_grid(host);
    const fq::value_bounds b = fq::GridValueBounds(g.internal_name);
    // For the external groundwater table nodata is a cell without one.
    const bool nodata_kept =
        !fq::GridHasValueRule(g.internal_name) || g.internal_name == fq::labels::kGwTableExtern;
    // Without a zone grid every cell counts.
    fq::ForEachDomainCell(fq::DataCellsOf({zones, host.nrows, host.ncols, host.nodata}), [&](int r, int c) {
        const float v = g.linked_grid[r][c];
        // Finiteness is tested first, so neither the nodata exception nor the bounds can let a nan
        // or inf through. Nodata in a grid with a range of its own gets no exception and goes on
        // to CheckValue.
        if (std::isfinite(v) && ((nodata_kept && v == host.nodata) || fq::InBounds(v, b))) return;
        fq::value_place p;
        p.file = g.file_name;
        p.name = g.internal_name;
        p.row = r;
        p.col = c;
        fq::CheckValue(*host.out, v, b, p, fq::kGridFileUnreadable);
    });
}

// A code grid's values index a table in the submodels' steps: one that is
// no position of it would read beyond the table. The set-up checked the
// grid once; an import replaces it.
void RefuseUnknownCodes(modelobject& host, const coupling_read_grid& g) {
    const coupling_code_rule& rule = g.codes;
    // A grid without a code table has no entries to compare with and is left alone.
    if (rule.entries <= 0) return;
    float** zones = zone_grid(host);
    const float nodata = host.nodata;
    fq::ForEachDomainCell(fq::DataCellsOf({zones, host.nrows, host.ncols, nodata}), [&](int r, int c) {
        const float v = g.linked_grid[r][c];
        // The two exceptions come before the range test, because nodata and values below one would
        // fail it.
        if (rule.nodata_allowed && v == nodata) return;
        if (rule.none_below_one && v < 1.0f) return;
        // The upper limit is exclusive at entries + 1, so a value with a fraction still passes if
        // its whole part is an entry. With 12 entries 1.0 and 12.9 pass, while 13.0 is refused,
        // and so is 0.5 unless none_below_one is set. A nan fails both comparisons and is refused
        // too.
        if (v >= 1.0f && v < static_cast<float>(rule.entries) + 1.0f) return;
        *host.out << "external grid " << g.file_name << " for " << g.internal_name << ": row " << r
                  << ", column " << c << " holds " << v << ", which is no entry of the " << rule.table
                  << " table (1 to " << rule.entries << ")\n";
        throw rule.error;
    });
}

// Names in the control file are read as single words, so a statistic whose registered name has
// blanks is written there with underscores.
std::string with_underscores(std::string name) {
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

}  // namespace

void external_coupling::Read(modelobject& host) {
    std::FILE* f = host.control_file;
    std::string& rest = host.line_buffer;
    if (!host.FindSection("[ExternalCoupling]", false)) return;
    host.ReadValue(f, settings.mode, "Coupling mode ", rest);
    // Leaves before the other fields are read, so a section that is switched off need not be
    // complete.
    if (settings.mode == coupling_settings::kOff) return;
    host.ReadValue(f, settings.semaphore_file, "name of the semaphore file ", rest);
    host.ReadValue(f, settings.wait_interval, "wait interval for scanning for external grids ", rest);

    // The letter stands in the first column of its line.
    const int letter = std::getc(f);
    // The rest of the line is skipped only if the letter was not itself the line end; otherwise
    // the following line would be lost.
    if (letter != '\n' && letter != EOF) fq::ReadRestOfLine(f, rest);
    // strchr also finds the terminating zero of its string, so a zero byte needs a test of its own
    // to be refused.
    if (letter == EOF || std::strchr("IHDMY", letter) == nullptr || letter == '\0') {
        *host.out << kErrorLine << "error reading Coupling Mode (I, H, D, M or Y) for external gw table grid "
                  << host.object_name << kPossibleReason;
        throw fq::kCoefficientUnreadable;
    }
    settings.interval = static_cast<char>(letter);
    // At most a month, as the model's own steps.
    host.ReadCountInRange(f, settings.external_time_step, "the external model's timestep in minutes ", rest, 1,
                          44640, kSection);

    // Cleared so that a second Read does not report an irregular entry of an earlier one.
    layout_note_.clear();
    try {
        ReadLists(host);
    } catch (int) {
        // The note is printed after the error message and the same code is thrown on, so the
        // caller sees the original error.
        SayLayoutNote(host);
        throw;
    }
    // The run would find its own file at the next exchange and go on
    // without waiting for the external model's grids.
    if (IsOn() && std::filesystem::path(settings.inform_semaphore_file).lexically_normal() ==
                                  std::filesystem::path(settings.semaphore_file).lexically_normal()) {
        *host.out << kErrorLine << "the semaphore file for informing the external model, "
                  << settings.inform_semaphore_file << ", is the semaphore file of the external model in "
                  << host.object_name << ": the run would not wait for the external model\n";
        throw fq::kCoefficientUnreadable;
    }
}

// Reads three lists of the same shape: a count, then that many entries, then the rest of the last
// entry's line. All three share one layout note, so it describes the first irregular entry of the
// whole section.
void external_coupling::ReadLists(modelobject& host) {
    std::FILE* f = host.control_file;
    std::string& rest = host.line_buffer;
    // A negative count would be taken as an empty list, without a word.
    const long kAnyCount = std::numeric_limits<long>::max();
    int count = 0;
    list_layout layout{0, &layout_note_};
    host.ReadCountInRange(f, count, "number external grids (to read)", rest, 0, kAnyCount, kSection);
    for (int i = 0; i < count; ++i) {
        coupling_read_grid g;
        list_entry e{"error reading external (read) grid name/entity/fill code/rename code ", "read grid", i + 1,
                     count};
        std::string* words[] = {&g.file_name, &g.internal_name};
        int* ints[] = {&g.fill_code, &g.rename_code};
        scan_entry(host, f, e, words, 2, ints, 2, layout);
        settings.read_grids.push_back(std::move(g));
    }
    // The scan stops behind the last field, so the remainder of that line must go before the next
    // count is read. With an empty list nothing was scanned, and this call would swallow the line
    // of the next count.
    if (count > 0) fq::ReadRestOfLine(f, rest);

    // A new list starts behind its own count line, so its first entry must not be compared with
    // the end of the previous list.
    layout.previous_end = 0;
    host.ReadCountInRange(f, count, "number external grids (to write)", rest, 0, kAnyCount, kSection);
    for (int i = 0; i < count; ++i) {
        coupling_write_grid g;
        list_entry e{"error reading external (write) grid name/entity/Writecode", "write grid", i + 1, count};
        std::string* words[] = {&g.file_name, &g.internal_name, &g.code};
        scan_entry(host, f, e, words, 3, nullptr, 0, layout);
        // Only codes that accumulate get a matrix. A null accumulator later tells Write to put out
        // the linked grid as it stands. Release must free the matrix with these same bounds.
        if (fq::CouplingCodeAccumulates(fq::CouplingCodeKind(g.code)))
            g.accumulator = host.matrix<float>(1, host.nrows, 1, host.ncols);
        settings.write_grids.push_back(std::move(g));
    }
    if (count > 0) fq::ReadRestOfLine(f, rest);

    layout.previous_end = 0;
    host.ReadCountInRange(f, count, "number external Stats (to write)", rest, 0, kAnyCount, kSection);
    for (int i = 0; i < count; ++i) {
        coupling_statistic s;
        list_entry e{"error reading external (write) Statfile name/entity/writecode", "statistic", i + 1, count};
        std::string* words[] = {&s.file_name, &s.internal_name, &s.code};
        scan_entry(host, f, e, words, 3, nullptr, 0, layout);
        settings.statistics.push_back(std::move(s));
    }
    if (count > 0) fq::ReadRestOfLine(f, rest);

    host.ReadValue(f, settings.inform_semaphore_file, "semaphore file name for informing the external model ", rest);
    host.ReadValue(f, settings.inform_semaphore_content, "semaphore Content for informing the external model ",
                   rest);
}

void external_coupling::SayLayoutNote(modelobject& host) const {
    if (layout_note_.empty()) return;
    *host.out << kSection << " in " << host.control_file_path << ": " << layout_note_
              << "; a field missing there moves every field after it onto the wrong item\n";
}

// Stops at the first name that cannot be resolved. The layout note follows the message, because a
// shifted field often shows up only here, as an unknown name.
void external_coupling::Link(modelobject& host, statistics_registry* registry, int capacity) {
    if (settings.mode == coupling_settings::kOff) return;
    const char possible_reason[] = "\npossible reason: internal name of the grid is wrong (case sensitive!)\n";
    for (coupling_read_grid& g : settings.read_grids) {
        g.linked_grid = fq::OptionalGrid(host, g.internal_name);
        if (g.linked_grid == nullptr) {
            *host.out << kErrorLine << "error looking for internal grid to read from " << g.file_name
                      << ", with internal name \"" << g.internal_name << "\"" << possible_reason;
            SayLayoutNote(host);
            throw fq::kCouplingNameUnknown;
        }
    }
    for (coupling_write_grid& g : settings.write_grids) {
        g.linked_grid = fq::OptionalGrid(host, g.internal_name);
        if (g.linked_grid == nullptr) {
            *host.out << kErrorLine << "error looking for internal grid to write to " << g.file_name
                      << " with internal name \"" << g.internal_name << "\"" << possible_reason;
            SayLayoutNote(host);
            throw fq::kCouplingNameUnknown;
        }
    }
    for (coupling_statistic& s : settings.statistics) {
        bool found = false;
        // Without a registry the count is zero, so a listed statistic is refused as unknown
        // instead of being looked up through a null pointer.
        const int n = registry != nullptr ? std::min(capacity, registry->Size()) : 0;
        // The registry is taken as filled from the front: the search ends at the first free entry
        // and does not look behind it.
        for (int k = 0; k < n && !(*registry)[k].IsFree(); ++k) {
            // A part of the registered name is enough, and the first match in registry order wins.
            // For example, "soil_moisture" finds "mean soil moisture" if that stands before other
            // names containing it.
            if (with_underscores((*registry)[k].name).find(s.internal_name) != std::string::npos) {
                s.entry = (*registry)[k];
                found = true;
                break;
            }
        }
        if (!found) {
            *host.out << kErrorLine << "error looking for zozanl statistic with internal name \"" << s.internal_name
                      << "\"\npossible reason: name of the statistic entity is wrong (case sensitive!)\n";
            SayLayoutNote(host);
            throw fq::kCouplingNameUnknown;
        }
    }
}

// Looks only at the names that Read stored, so it can be asked before Link.
bool external_coupling::HasExternalGWTable() const {
    for (const coupling_read_grid& g : settings.read_grids)
        if (g.internal_name == fq::labels::kGwTableExtern) return true;
    return false;
}

// Handles the grids one at a time: fill, check, then dispose of the file. An error ends the import
// at once, so earlier grids are already replaced and their files handled, while the later ones and
// the semaphore file are untouched.
void external_coupling::ReadExternalGrids(modelobject& host, long year, long month, long day, long hour) {
    for (coupling_read_grid& g : settings.read_grids) {
        try {
            // Integer codes from the grid reader pass through unchanged; anything else thrown is
            // reported with the file name and becomes kCouplingReadFailed.
            host.ReadGrid(g.file_name, &g.linked_grid, g.fill_code, false, true);
        } catch (int) {
            throw;
        } catch (...) {
            *host.out << "Fehler beim Einlesen von externem Grid " << g.file_name << "\n";
            throw fq::kCouplingReadFailed;
        }
        ArmCtrlCHandler();
        // Both checks look at the values already stored in the internal grid. They must stand
        // before the rename or removal, or a refused file would no longer be there to inspect.
        RefuseCellsOutOfRange(host, g);
        RefuseUnknownCodes(host, g);
        // Code 1 renames the file, code 0 deletes it, and with any other code it stays where it
        // is.
        if (g.rename_code == 1) {
            const std::string stamped =
                fq::DateStampedGridName(g.file_name, year, month, day, hour, static_cast<long>(std::clock()));
            if (std::rename(g.file_name.c_str(), stamped.c_str()) != 0) {
                *host.out << "Fehler beim Umbenennen von externem Grid " << g.file_name << " nach " << stamped << "\n";
                throw fq::kCouplingRenameFailed;
            }
        } else if (g.rename_code == 0) {
            if (std::remove(g.file_name.c_str()) != 0) {
                *host.out << "Fehler beim L\xf6schen von externem Grid " << g.file_name << "\n";
                throw fq::kCouplingRenameFailed;
            }
        }
    }
    // Deleted last, when every grid has been filled and checked, so its absence means that the
    // import is complete.
    if (std::remove(settings.semaphore_file.c_str()) != 0) {
        *host.out << "Fehler beim L\xf6schen der Semaphor-Datei " << settings.semaphore_file << "\n";
        throw fq::kCouplingReadFailed;
    }
}

void external_coupling::Accumulate(modelobject& host) {
    float** zones = zone_grid(host);
    for (coupling_write_grid& g : settings.write_grids)
        if (g.accumulator != nullptr && g.linked_grid != nullptr && zones != nullptr)
            fq::AddCouplingStep(g.accumulator, g.linked_grid, zones, host.nrows, host.ncols, host.nodata);
    // Statistics whose code does not accumulate need no work between exports.
    for (coupling_statistic& s : settings.statistics)
        if (fq::CouplingCodeAccumulates(fq::CouplingCodeKind(s.code))) fq::AddCouplingStatisticStep(s.entry);
    // Counts the step even if nothing was added, so the count covers all steps since the last
    // export.
    ++settings.step_count;
}

void external_coupling::Write(modelobject& host, int day, int month, int year, bool day_ended, bool month_ended,
                              bool year_ended) {
    // The export step belongs to the period as well and is counted before any mean is formed:
    // three calls of Accumulate followed by Write give a count of 4.
    ++settings.step_count;
    float** zones = zone_grid(host);
    const int rows = host.nrows, cols = host.ncols;
    const float nodata = host.nodata;
    for (coupling_write_grid& g : settings.write_grids) {
        const fq::coupling_code_kind kind = fq::CouplingCodeKind(g.code);
        if (g.linked_grid == nullptr) continue;  // not linked
        // Without an accumulator or a zone grid nothing was summed, so the values of the present
        // step are written.
        if (g.accumulator == nullptr || zones == nullptr) {
            host.WriteGrid(g.file_name, g.linked_grid);
            continue;
        }
        if (kind == fq::coupling_code_kind::mean) {
            // The mean takes this step's grid together with the count, so the step is not added
            // separately as it is for the sums below.
            fq::FinishCouplingMean(g.accumulator, g.linked_grid, zones, rows, cols, nodata, settings.step_count);
            host.WriteGrid(g.file_name, g.accumulator);
        } else {
            fq::AddCouplingStep(g.accumulator, g.linked_grid, zones, rows, cols, nodata);
            host.WriteGrid(g.file_name, g.accumulator);
            // A running total may also be copied to files with a period name. The flags are
            // independent, so the last day of a year can produce a day, a month and a year file
            // from the same accumulator.
            if (kind == fq::coupling_code_kind::sum_total) {
                using fq::coupling_period;
                if (day_ended && fq::WantsEndOfDayFile(g.code))
                    host.WriteGrid(fq::EndOfPeriodName(g.file_name, coupling_period::day, day, month, year),
                                   g.accumulator);
                if (month_ended && fq::WantsEndOfMonthFile(g.code))
                    host.WriteGrid(fq::EndOfPeriodName(g.file_name, coupling_period::month, day, month, year),
                                   g.accumulator);
                if (year_ended && fq::WantsEndOfYearFile(g.code))
                    host.WriteGrid(fq::EndOfPeriodName(g.file_name, coupling_period::year, day, month, year),
                                   g.accumulator);
            }
        }
        // Sums and means start afresh after each export, while a running total carries on. This
        // must follow the writing, which still needs the accumulated values.
        if (kind != fq::coupling_code_kind::sum_total) fq::ResetCouplingSum(g.accumulator, zones, rows, cols, nodata);
    }
    for (coupling_statistic& s : settings.statistics) {
        const int code = fq::WriteCouplingStatisticFile(s.file_name, s.entry, fq::CouplingCodeKind(s.code),
                                                        settings.step_count, host.number_of_zones);
        // Code 26 means that the file could not be opened and ends the export with a message;
        // other non-zero codes are handed to the host's own error report.
        if (code == 26) {
            *host.out << "error opening " << s.file_name << "\n";
            throw code;
        }
        if (code != 0) host.WriteError(s.file_name, code);
    }
    // Reset only after both loops, because the grid means and the statistics use the same count.
    settings.step_count = 0;
}

// The matrices are freed before the settings are replaced, since the list holds the pointers to
// them. Afterwards the list is empty, so a second call frees nothing.
void external_coupling::Release(modelobject& host) {
    for (coupling_write_grid& g : settings.write_grids)
        if (g.accumulator != nullptr) host.FreeMatrix(g.accumulator, 1, host.nrows, 1, host.ncols);
    settings = coupling_settings{};
    layout_note_.clear();
}
