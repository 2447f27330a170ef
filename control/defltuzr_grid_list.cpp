// The grid list, the zone grid with its zone table, the standard and
// variable grids and their checks.
#include "control/defltuzr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "control/domain_grids.h"
#include "control/ice_firn_check.h"
#include "control/zone_grid_header_check.h"
#include "control/zone_ranking.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_domain.h"
#include "framework/grid_file_reader.h"
#include "framework/grid_labels.h"
#include "framework/grid_value_bounds.h"
#include "framework/registered_grid_check.h"

// ---- grid list, zone grid and standard and variable grids ----

namespace {

// Entries 3..499 are left for the standard grids.
constexpr int kMaxStandardGrids = gridmaxanzahl - 3;

std::string with_number(const char* before, int j, const char* after) {
    return std::string(before).append(std::to_string(j)).append(after);
}

}  // namespace

void defaultini::ReadGridList() {
    std::string name;
    FindSection("[zone_grid]", true);
    ReadValue(control_file, name, " Name fuer ", line_buffer);
    gridinfo[1].file_name = name;
    gridinfo[1].label = fq::labels::kZoneGrid;
    FindSection("[elevation_model]", true);
    ReadValue(control_file, name, " Name fuer ", line_buffer);
    gridinfo[2].file_name = name;
    gridinfo[2].label = fq::labels::kElevationModel;
    FindSection("[standard_grids]", true);
    int n = 0;
    ReadValue(control_file, n, "Anzahl der Grids fuer ", line_buffer);
    // Checked before any listed entry is filled, because grid j goes straight to gridinfo[j + 2].
    // With a table of 500, n = 497 ends at entry 499, the last one.
    if (n > kMaxStandardGrids) {
        *out << "[standard_grids] in " << control_file_path << " lists " << n << " grids, but only "
             << kMaxStandardGrids << " fit into the grid table (max. " << gridmaxanzahl << ")\n";
        throw fq::kGridTableFull;
    }
    // Indexed like gridinfo, so n + 3 elements are needed: n = 4 gives indices 0 to 6, with the
    // fourth grid at 6. Entries 0 to 2 keep fill code 0. The max keeps a negative count from
    // turning into a huge unsigned size; the loop then does not run.
    fill_codes.assign(static_cast<std::size_t>(std::max(n, 0)) + 3, 0);
    for (int j = 1; j <= n; ++j) {
        std::string file, label;
        int fill = 0;
        const bool complete = fq::ScanWord(control_file, file) == 1 && fq::ScanWord(control_file, label) == 1 &&
                              fq::ScanInt(control_file, fill) == 1;
        if (!complete)
            ControlFileError(with_number("\nFehler beim Lesen des Standard-Gridnamens oder des Groessenbezeichners ",
                                         j, " in\n"),
                             object_name);
        fq::ReadRestOfLine(control_file, line_buffer);
        gridinfo_entry& e = gridinfo[j + 2];
        e.file_name = file;
        e.label = label;
        fill_codes[static_cast<std::size_t>(j) + 2] = fill;
        ++grid_count;
    }
}

// Unlike the other grids, this one is read before the model size is known: its own header supplies
// rows and columns, which the caller gets through the references. They, grid_header and the matrix
// are set only once the header has passed its check, so a failure while reading the cells throws
// after they have changed.
void defaultini::ReadZoneGrid(int& columns, int& rows, float& x, float& y, float& size, float& nodata_value) {
    fq::IgnoreCtrlC();
    const std::string path = gridinfo[1].file_name;
    grid_file_reader in(path);
    if (!in.Open()) {
        *out << "error opening " << path << "\n";
        throw fq::kGridFileNotOpened;
    }
    in.DetectFormat();
    float h[fq::kGridHeaderValues];
    std::string problem;
    if (!in.ReadHeader(h)) {
        // Two kinds of trouble end up in problem: a header that could not be read, and one that
        // was read but holds unusable values. An empty text from the reader is taken as an early
        // end of the file.
        problem = in.Problem().empty() ? std::string("the file ends within the header") : in.Problem();
    } else {
        problem = fq::ZoneGridHeaderProblem(h, in.IsAscii(), in.FileSize());
    }
    if (!problem.empty()) {
        *out << "error reading " << path << "\n" << path << ": " << problem << "\n";
        throw fq::kGridFileUnreadable;
    }
    columns = static_cast<int>(std::floor(h[fq::kHeaderNcols]));
    rows = static_cast<int>(std::floor(h[fq::kHeaderNrows]));
    x = h[fq::kHeaderXll];
    y = h[fq::kHeaderYll];
    size = h[fq::kHeaderCellsize];
    nodata_value = h[fq::kHeaderNodata];
    for (int i = 0; i < fq::kGridHeaderValues; ++i) grid_header[i] = h[i];
    gridinfo[1].grid = matrix<float>(1, rows, 1, columns);
    int bad_row = 0, bad_col = 0;
    if (!in.ReadRows(gridinfo[1].grid, rows, columns, bad_row, bad_col)) {
        *out << "error reading grid " << path << "\n"
             << path << " ends or holds no number in row " << bad_row << ", col " << bad_col << "\n";
        throw fq::kGridFileUnreadable;
    }
    if (!in.Close()) {
        *out << "error closing grid " << path << "\n";
        throw fq::kGridFileNotClosed;
    }
    ResetCtrlCHandler();
}

void defaultini::RankZones(gridinfo_entry* table, float** weights, int columns, int rows, float nodata_value) {
    const std::string& path = table[1].file_name;
    *out << "ranking zones from " << path << " for " << object_name << "\n";
    // The ranking is built in a local result, so a refused code or too many zones leaves the
    // members as they were.
    fq::zone_ranking z;
    fq::zone_ranking_fault fault;
    const fq::zone_ranking_status status =
        fq::RankZoneCells(table[1].grid, weights, rows, columns, nodata_value, cellsize, z, fault);
    switch (status) {
        case fq::zone_ranking_status::invalid_code:
            *out << "invalid zone code in " << path << "!\n (codes has to be between 0 and " << fq::kLargestZoneCode
                 << ")!\n"
                 << "(row " << fault.row << ", column " << fault.col << " holds " << fault.value
                 << "; codes are whole numbers)\n";
            throw fq::kZoneCodeRefused;
        case fq::zone_ranking_status::too_many_zones:
            *out << "too much zones in " << path << ", (max. " << fq::kMaxZones << ")!\n";
            throw fq::kTooManyZones;
        case fq::zone_ranking_status::no_zones:
            // The row extents are kept even here, unlike in the other two failures, and are in
            // place before the throw.
            row_extent_store_ = std::move(z.extents);
            row_extents = row_extent_store_.data();
            *out << "all cells in the zone grid " << path << " are NODATA!\n";
            throw fq::kEmptyZoneGrid;
        case fq::zone_ranking_status::ok:
            break;
    }
    // The raw pointers are taken from the member vectors after the moves, since these then own the
    // storage. They hold until a vector is assigned again; a second successful call makes copies
    // of the old pointers unusable.
    zone_table_store_ = std::move(z.table);
    zone_code_store_ = std::move(z.code_index);
    row_extent_store_ = std::move(z.extents);
    zone_table = zone_table_store_.data();
    zone_code_index = zone_code_store_.data();
    row_extents = row_extent_store_.data();
    number_of_zones = z.number_of_zones;
    largest_zone_code = z.largest_code;
}

void defaultini::ReadListedGrids() {
    // Starts at 2 because ReadZoneGrid has filled entry 1. With three standard grids it covers
    // entries 2 to 5. The count also grows with variable and derived grids, so this belongs before
    // they are registered; otherwise they would be read here too.
    for (int i = 2; i <= grid_count + 2; ++i) {
        const int fill = static_cast<std::size_t>(i) < fill_codes.size() ? fill_codes[static_cast<std::size_t>(i)] : 0;
        ReadGrid(gridinfo[i].file_name, &gridinfo[i].grid, fill, true, true);
        // A grid with a range of its own is checked where it enters, so that
        // no submodel that takes it goes on with a value outside it (a
        // negative substance concentration); nodata is left to the
        // submodels, for which it has meanings of their own.
        if (!gridinfo[i].label || !fq::GridHasValueRule(*gridinfo[i].label)) continue;
        fq::CheckRegisteredGrid(*this, *gridinfo[i].label, fq::GridValueBounds(*gridinfo[i].label),
                                [&, g = gridinfo[i].grid](long r, long c) {
                                    // Limits the check to domain cells that hold a value. The null
                                    // test comes first, as InDomain needs the zone grid; without
                                    // one no cell qualifies.
                                    return zone_grid != nullptr &&
                                           fq::InDomain(zone_grid, static_cast<int>(r), static_cast<int>(c), nodata) &&
                                           g[r][c] != nodata;
                                });
    }
}

int defaultini::FirstFreeEntry(const std::string& full_message) {
    // The search starts at entry 1, so 0 is free to mean that no entry is left. The entry is not
    // reserved: until the caller names it, another call returns the same one.
    const int i = fq::FirstFreeGridEntry(gridinfo, 1, fq::taken_by::file_name);
    if (i == 0) {
        *out << full_message;
        throw fq::kGridTableFull;
    }
    return i;
}

// Each grid takes three reads: a line with file, label, fill code and default value, then the
// write code, then the read flag. All are parsed before the grid is registered. The zone grid must
// be there already, as it gives the size and the domain to fill.
void defaultini::ReadVariableGrids() {
    // Its close is not checked.
    fq::control_file_session file(*this, control_file_path, {}, "r", fq::kGridFileNotOpened);
    FindSection("[variable_grids]", true);
    int m = 0;
    ReadValue(control_file, m, " number of variable grids ", line_buffer);
    if (m > 0) {
        // Only the first entry is looked up; grid j goes to the one j - 1 places on. Starting at
        // 12, three grids take 12, 13 and 14. WriteVariableGrids relies on this unbroken run.
        first_variable_entry =
            FirstFreeEntry("no free grid found in memory (an Position " + std::to_string(gridmaxanzahl) + ")\n");
        variable_read_flags.assign(static_cast<std::size_t>(m) + 1, 0);
        for (int j = 1; j <= m; ++j) {
            std::string file, label;
            int fill = 0;
            float default_value = 0.0f;
            const bool complete =
                fq::ScanWord(control_file, file) == 1 && fq::ScanWord(control_file, label) == 1 &&
                fq::ScanInt(control_file, fill) == 1 && fq::ScanFloat(control_file, default_value) == 1;
            if (!complete)
                ControlFileError(with_number("\nfile for vargrid ", j,
                                             " or the identifier or the fillcode or the defaultvalue (which is "
                                             "new in version 7.7) in "),
                                 object_name);
            fq::ReadRestOfLine(control_file, line_buffer);
            int write_code = 0, read_flag = 0;
            ReadValue(control_file, write_code, "Writegrid for a variable grid ", line_buffer);
            ReadValue(control_file, read_flag, "Readgrid for a variable grid ", line_buffer);
            variable_read_flags[static_cast<std::size_t>(j)] = read_flag;
            // Entry 500 and beyond is refused by the registration.
            const int e = first_variable_entry + j - 1;
            RegisterGrid(e, file, nullptr, nullptr, 1, label, write_code);
            ++grid_count;
            variable_grid_count = j;
            // Only a flag of exactly 1 reads the file. Any other value allocates the grid here and
            // gives the domain cells the default value.
            if (read_flag == 1) {
                ReadGrid(file, &gridinfo[e].grid, fill, true, true);
            } else {
                gridinfo[e].grid = matrix<float>(1, nrows, 1, ncols);
                fq::FillDomain(gridinfo[e].grid, zone_grid, nrows, ncols, nodata, default_value);
            }
            if (label == fq::labels::kSoilStorage) soil_storage_grid = gridinfo[e].grid;
        }
    }
}

void defaultini::WriteVariableGrids(long hour, long day, long month, long year) {
    // WriteGridsByCode is given only an entry number, so the date goes into the members before the
    // loop.
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    for (int j = 0; j < variable_grid_count; ++j) WriteGridsByCode(first_variable_entry + j);
}

// Gives the maximum stored by the latest successful ComputeGridMaximum call, whichever grid that
// was for, and 0 before the first.
float defaultini::GetGridMaximum() { return max_elevation; }

float defaultini::ComputeGridMaximum(int index) {
    // With a position outside the table, no grid or no row extents, the earlier maximum is
    // returned unchanged and no error is raised.
    if (index < 1 || index >= gridmaxanzahl || gridinfo[index].grid == nullptr || row_extents == nullptr)
        return max_elevation;
    max_elevation = fq::DomainMaximum(gridinfo[index].grid, row_extents, nrows, ncols);
    return max_elevation;
}

void defaultini::CheckIceFirnGrid() {
    // The search ends at the first entry without a file name, so a grid behind such a gap is not
    // found. k stays at the place where the search stopped, which the message reports.
    int k = 1;
    for (; k < gridmaxanzahl && !gridinfo[k].file_name.empty(); ++k)
        if (gridinfo[k].label && *gridinfo[k].label == fq::labels::kIceFirn) break;
    // The bound is tested first so that the table is not read past its end. A missing grid is only
    // reported; the run goes on without the check.
    if (k >= gridmaxanzahl || gridinfo[k].file_name.empty()) {
        *out << "ice-grid not found in memory (at position " << k << ")\n";
        return;
    }
    ice_firn_grid = gridinfo[k].grid;
    if (ice_firn_grid == nullptr || zone_code_index == nullptr) return;
    int bad_row = 0, bad_col = 0;
    // True when each zone is either all glacier or free of it. A zone whose cells hold 1, 2 and 1
    // passes; one with 1, 2 and 5 is refused with the error below.
    if (fq::GlacierZonesAreWhole(zone_grid, ice_firn_grid, nrows, ncols, nodata, zone_code_index, number_of_zones,
                                 bad_row, bad_col))
        return;
    *out << "error in subbasin codes with respect to the codes in the ice_firn_grid:\n"
            "glaciers (which have the codes 1 for ice and 2 for firn) have to be defined \n"
            "as an own subbasin (each glacier may ba a single subbasin or several \n"
            "glaciers may form a subbasin, this is free). It is not allowed that a \n"
            "glacier-subbasin (defined within the zone-grid!) has codes in the \n"
            "ice_firn_grid which are different from 1 (for ice) or 2 (for firn).\n"
            "It is also not allowed, that ice or firn in the glacier grid are somewhere\n"
            "outside of a glacier-subbasin (e.g., the matching cells in the zone grid and\n"
            "in the ice_firn_grid have to coincide).\n";
    throw fq::kTracerOrGlacierRefused;
}

