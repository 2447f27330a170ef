/*
 * Sets up, wires and tears down a groundwater model. Construction reads the control file section,
 * looks up and registers the grids, sizes the scratch of the sweeps and finally reads the lake
 * section, with later steps relying on what the earlier ones left in the members. With method 0
 * the constructor stops before reading anything and the setters ignore their pointers. Bad input
 * is explained on the output stream and then thrown as an error code. Release writes the last
 * results before it frees what they are made from, and throws a failure only at the very end.
 */
#include "lateral/gwflow.h"

#include <climits>
#include <cstdio>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"

namespace {

const char* const kErrorRule = "\n\n=======================================\n";

}  // namespace

// The build line is printed while the base class's arguments are evaluated, so it appears before
// anything the base constructor does. The order in the body matters: the section gives the layer
// count and the control cell, which the grid steps and the control point file depend on. The
// control file is closed after the section because InitLakeModel opens it again through a session
// of its own.
gwflowclass::gwflowclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                         const std::string& name, const model_context& ctx, irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "gwflow"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        ReadSection();
        fq::CloseControlFile(*this, control_file_path, {"error opening ", "Fehler beim schliessen ", "\n"});
        LookUpGrids();
        RegisterGrids();
        sweep_rows_.Prepare(nrows, ncols);
        // Rows count from 1, so there is one entry more than rows and entry 0 stays spare.
        oscillation_rows_.assign(static_cast<std::size_t>(nrows) + 1, fq::gw_oscillations{});
        if (section.control_row > 0) CreateControlPointFile();
        SetState(0);
        InitLakeModel("[lake_model]");
    });
    fq::CloseControlFileQuietly(*this);
}

// ---- the section ----

void gwflowclass::ReadSection() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    gw_section& s = section;
    ReadValue(f, s.method_line, "method in ", rest);
    ReadCountInRange(f, s.maxiter, "maxiter in ", rest, 1, LONG_MAX);
    // 0 sweeps to the iteration limit: maxiter bounds them.
    ReadInRange(f, s.maxerror_allowed, "maxerror_allowed in ", rest, fq::kNonNegative);
    // The time weight of the new heads: 0 explicit .. 1 fully implicit.
    ReadInRange(f, s.alpha, "alpha in ", rest, fq::kFraction);
    // A value <= 0 selects the adaptive factor; a fixed one at 2 or above
    // makes the sweeps diverge.
    ReadInRange(f, s.sor, "sor-parameter in ", rest, {-fq::kNoBound, 2.0, false, true});
    ReadValue(f, readgrid, "grid read parameter in ", rest);
    // Each layer carries a dozen grids of the model's size.
    ReadCountInRange(f, s.layers, "number of layers in ", rest, 1, kMaxLayers);
    const char* const cell = "control_row/column for control point fluxes in ";
    if (fq::ScanInt(f, s.control_row) != 1 || fq::ScanInt(f, s.control_col) != 1) ControlFileError(cell, object_name);
    fq::ReadRestOfLine(f, rest);
    ReadValue(f, s.control_file, "name of the control point file  ", rest);
    CheckControlCell();
    ReadPondFlag();
    // Layers count from 1 and index 0 is left at its defaults; 3 layers give 4 entries. Using
    // assign also drops whatever an earlier read had left.
    const auto n = static_cast<std::size_t>(s.layers) + 1;
    layer_output.assign(n, gw_layer_output{});
    for (int l = 1; l <= s.layers; ++l) {
        gw_layer_output& o = layer_output[static_cast<std::size_t>(l)];
        ReadValue(f, o.head_file, "name of grid with hydraulic heads in ", rest);
        ReadValue(f, o.head_code, "Writegrid (hydraulic heads) in ", rest);
        ReadValue(f, o.x_file, "name of grid with x-transmissivities in ", rest);
        ReadValue(f, o.x_code, "Writegrid x-transmissivities in ", rest);
        ReadValue(f, o.y_file, "name of grid with y-transmissivities in ", rest);
        ReadValue(f, o.y_code, "Writegrid y-transmissivities in ", rest);
    }
    // Optional, after the layers: only by its keyword, any other text stays.
    if (fq::TakeKeywordLine(f, kBoundaryStatisticKeyword))
        ReadPair(f, boundary_file, boundary_code, "name of the statistics for the outflow across the fixed heads in ",
                 rest);
}

// Row 0 means that no control point is wanted, and the column must then be 0 as well, since first
// and last both stay 0: row 0 with column 3 is refused. For a real row the column must lie within
// the row's extent, say 12 to 40, or within 1 to ncols when no extents are kept. The row is
// checked first because it indexes row_extents.
void gwflowclass::CheckControlCell() {
    const int row = section.control_row;
    const int col = section.control_col;
    if (row > nrows || row < 0) {
        *out << "in modul " << object_name << "\n"
             << "row index (" << row << ") for output-cell must be between " << 1 << " and " << nrows << " \n";
        throw fq::kControlCellRowOutside;
    }
    int first = 0, last = 0;
    if (row > 0) {
        first = row_extents != nullptr ? row_extents[row].first : 1;
        last = row_extents != nullptr ? row_extents[row].last : ncols;
    }
    if (col < first || col > last) {
        *out << "in modul " << object_name << ":\n"
             << "column index (" << col << ") for output-cell must be between " << first << " and " << last
             << " \n"
             << "all other cells in this row are nodata!\n";
        throw fq::kControlCellColumnOutside;
    }
}

void gwflowclass::ReadPondFlag() {
    // The flag line is optional: any other first character leaves the line
    // to the first layer's heads.
    std::FILE* f = control_file;
    // Remembered before any character is taken, so that a line without a flag can be handed back
    // whole, leading blanks included. If the first layer's file name starts with g, for example,
    // the seek returns to the line's start and ReadSection reads the name complete.
    const long at = std::ftell(f);
    // Blanks or a tab before the flag are no other text: the flag is read.
    int ch = std::fgetc(f);
    while (ch == ' ' || ch == '\t') ch = std::fgetc(f);
    if (ch == '1') {
        fq::ReadRestOfLine(f, line_buffer);
        section.pond_flag = 1;
        // The flag and the grid are recorded separately: pond_flag keeps the request even when the
        // grid is absent, and ponds_in_use is set only when it was found. InitLakeModel tests the
        // flag and looks the grid up for itself.
        const int pond = FindGridIndex(fq::labels::kPondingStorage);
        *out << "in modul " << object_name << ": Use-Pond-Flag is " << 1;
        if (pond > 0) {
            shared.ponding = gridinfo[pond].grid;
            ponds_in_use = 1;
            *out << "\n POND-Grid was found --> PONDs will be used in GW-Model\n";
        } else {
            *out << "\n POND-Grid was not found --> no PONDs will be used in GW-Model\n";
        }
    } else if (ch == '0') {
        fq::ReadRestOfLine(f, line_buffer);
        section.pond_flag = 0;
        *out << "in modul " << object_name << ": Use-Pond-Flag is " << 0
             << "; --> no PONDs will be used in GW-Model\n";
    } else {
        section.pond_flag = 0;
        // ftell returns -1 when the position cannot be told, and there is then nothing to seek
        // back to.
        if (at >= 0) std::fseek(f, at, SEEK_SET);
        *out << "in modul " << object_name << ": no POND-Grid will be used because Use-Pond-Flag is not present\n";
    }
}

// ---- lakes ----

void gwflowclass::InitLakeModel(const std::string& section_name) {
    if (FindGridIndex(fq::labels::kLakeCodes) <= 0) {
        *out << "WARNING --> no LAKE-grid was found in " << object_name << "\n"
             << "Lake modelling is switched off for " << object_name << ".\n";
        return;
    }
    const std::string closing_end = "after reading initialization method for " + section_name + "\n";
    fq::control_file_session file(*this, control_file_path, {"error opening ", "error closing ", closing_end.c_str()});
    FindSection(section_name, true);
    ReadValue(control_file, lake_method, "flow control parameter for ", line_buffer);
    if (lake_method != 0) {
        if (section.pond_flag == 0) {
            *out << kErrorRule << "!!!! ERROR !!!! \n\n"
                 << "Error in initialization method for " << section_name << ".\n"
                 << "pond_use must be set in " << object_name << "\n"
                 << "for using the " << section_name << kErrorRule << "\n";
            throw fq::kLakesWithoutPonds;
        }
        ReadValue(control_file, lake_initialization, "initialization method for ", line_buffer);
        const int pond = FindGridIndex(fq::labels::kPondingStorage);
        if (pond <= 0) {
            *out << kErrorRule << "!!!! ERROR !!!! \n\n"
                 << "\nLAKE-grid was found, but no POND-Grid. For using lakes,"
                 << "\nboth grids as well as the MAXPOND-grid must be present." << kErrorRule << "\n";
            throw fq::kControlFileNotOpened;
        }
        shared.ponding = gridinfo[pond].grid;
        if (lake_initialization != 1 && lake_initialization != 2) {
            *out << kErrorRule << "!!!! ERROR !!!! \n\n \n"
                 << "Error in initialization method for " << section_name << ".\n"
                 << "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"
                 << "In either case, theta_soil will be set to saturation,\n"
                 << "if the cell is marked as lake and POND is > 0. Also, the groudwater level\n"
                 << "will be set to 0." << kErrorRule << "\n";
            throw fq::kLakeInitMethod;
        }
    }
    file.Close();
}

// ---- wiring, tracers, flush, release ----

void gwflowclass::SetQg(runoff_array qg) {
    // Only the reference is kept, and Release sets it back to null.
    if (method != 0) Qg = qg;
}

void gwflowclass::SetRiverflowTable(riverflow_record* table) {
    if (method != 0) riverflow = table;
}

void gwflowclass::WriteControlPointFile() {
    if (!control_points) return;
    // The qualifier is needed: without it the name would find this member function instead of the
    // free one. The last index grows with the layers, 18 for 3 layers.
    fq::WriteControlPointFile(*out, section.control_file, *control_points, 1, 6 * section.layers, false);
}

void gwflowclass::FlushStatistics() {
    if (method != 0 && section.control_row > 0) WriteControlPointFile();
    if (boundary_statistic) boundary_statistic->Flush();
    for (gw_tracer& tr : tracers_)
        for (gw_tracer_layer& tl : tr.layers)
            if (tl.statistics) tl.statistics->Flush();
}

// Each of the two writes has its own try block, so a failure in the first neither skips the second
// nor stops the freeing. Only one code survives: if both fail, the second replaces the first. A
// repeated call writes neither again, because layers is empty and control_points null by then.
void gwflowclass::Release() {
    // A control point file that cannot be written is reported after
    // everything else has been freed.
    int failed = 0;
    // The end of a good run: what a restart needs besides the heads.
    if (method > 0 && state != 0 && !layers.empty()) {
        try {
            WriteHeldBack();
        } catch (int code) {
            failed = code;
        }
    }
    if (method > 0 && control_points && state != 0) {
        try {
            WriteControlPointFile();
        } catch (int code) {
            failed = code;
        }
    }
    control_points.reset();
    // Must come before the reset, which would leave no object to write the pending lines.
    if (boundary_statistic) boundary_statistic->Destroy();  // writes its pending lines
    boundary_statistic.reset();
    ReleaseTracers();
    owned_.Release(*this);
    layers.clear();
    layer_output.clear();
    entries.clear();
    // Drops the pointers to grids, such as the ponding grid taken from gridinfo, so that none is
    // left dangling after the release.
    shared = gw_shared_grids{};
    Qg = nullptr;
    riverflow = nullptr;
    teilmodellklasse::Release();
    // Thrown after the base class has released its part too; 0 stands for no failure.
    if (failed != 0) throw failed;
}
