// The profile of the soil model's control cell, one line per step in six
// files, the flush of its buffers and statistics, and the lines its end of
// run leaves in "modell.log".
#include <cstdio>
#include <ostream>
#include <string>

#include "framework/error_codes.h"
#include "framework/held_files.h"
#include "soil/unsatzon.h"

namespace {

// What distinguishes one control-cell file from another: its ring and file index, its header and
// the error text. Header, ring size and written range must agree on first and on the number of
// values, or the columns shift against their titles.
struct control_file_form {
    fq::control_cell_file which;
    const char* stem;  // of the header, before "[row][column]"
    const char* error;
    // 0 only for "etr", whose level 0 carries the evaporation from the first layer; the other
    // files begin at 1 and leave slot 0 of their records unwritten.
    int first;  // value range written
    bool per_layer;
};

// In the order the files are created.
const control_file_form kForms[] = {
    {fq::kHhydFile, "hhyd", "error opening file for hydraulic head (single point) \n", 1, true},
    {fq::kOtherdataFile, "otherdata", "error opening file for other detail data (single point) \n", 1, false},
    {fq::kThetaFile, "theta", "error opening file for soil theta (single point) \n", 1, true},
    {fq::kQBottomFile, "q_bottom", "error opening file for hydraulic head (single point) \n", 1, true},
    {fq::kEtrFile, "etr", "error opening file for transpiration/evaporation per layer (single point) \n", 0, true},
    {fq::kInterflowFile, "interflow_per_layer", "error opening file for interflow (single point) \n", 1, true},
};

// Must equal both the number of titles in the "otherdata" header and the number of entries
// RecordControlCell fills, in the same order.
constexpr int kOtherValues = 16;
constexpr int kOtherdataCapacity = 2621;

// Searches by file index because the table is in creation order, which need not be index order. An
// index without an entry gets the first form.
const control_file_form& FormOf(int which) {
    for (const control_file_form& f : kForms)
        if (f.which == which) return f;
    return kForms[0];
}

// Writes the header only; the records follow through WriteControlPointFile. With row 12, column 7
// and n = 3, "theta" is headed "theta[12][7][1]", "[2]", "[3]" after the four date columns: the
// stem shares the first value's column, so no tab may follow it.
void CreateControlPointFile(std::ostream& os, const std::string& name, const control_file_form& form, int row,
                            int col, int n) {
    // Opening with "wt" empties a file left from an earlier run.
    std::FILE* f = std::fopen(name.c_str(), "wt");
    if (f == nullptr) {
        os << form.error << name << "\n-> check disk space or user rights\n";
        throw fq::kResultFileFailed;
    }
    std::fprintf(f, "YY\tMM\tDD\tHH\t%s[%d][%d]", form.stem, row, col);
    if (form.which == fq::kOtherdataFile)
        std::fputs("QD\tQI\tDELTAGW/QB\tQINF\tGWIN\tGWEX\tGWN\tUPRISE\tPERCOL\tMACR\tQDRAIN\tACT_POND\tINFEX\tGWST\t"
                   "GWLEVEL\tROOT\n",
                   f);
    else {
        if (form.which == fq::kEtrFile) std::fputs("(etr[0] is evaporation from first layer)", f);
        for (int k = form.first; k <= n; ++k) std::fprintf(f, "[%d]\t", k);
        std::fputs("\n", f);
    }
    // The error flag has to be read before fclose ends the stream; fclose is tested as well, since
    // buffered text may fail to reach the disk only then.
    const bool written = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !written) {
        os << form.error << name << "\n-> check disk space or user rights\n";
        throw fq::kResultFileFailed;
    }
}

}  // namespace

// Without a control cell the rings stay empty, which the writing functions rely on to do nothing.
void unsatzonmodellklasse::CreateControlCellFiles() {
    control_rings.clear();
    if (control_row <= 0) return;
    const int n = layers;
    const int report = n * 4 + 32;
    // Rings are added in index order, so that control_rings[which] and control_files[which] belong
    // to the same file.
    for (int k = 0; k < fq::kControlCellFiles; ++k) {
        const bool other = k == fq::kOtherdataFile;
        // One slot more than the last index, as records are addressed from 1: 17 for "otherdata",
        // and with n = 30 layers 31 for the others.
        const int values = other ? kOtherValues + 1 : n + 1;
        const int capacity = other ? kOtherdataCapacity : fq::ControlPointCapacity((n + 1) * 4 + 32);
        control_rings.emplace_back(capacity, values, report);
    }
    // Created anew once the set-up has succeeded.
    for (const control_file_form& form : kForms) {
        const std::string name = control_files[static_cast<std::size_t>(form.which)];
        // The action runs later, so name, cell and layer count are captured by value; form may be
        // a reference because kForms lives for the whole run.
        fq::CreateWhenSetUp(this, name, [os = out, name, row = control_row, col = control_column, n, &form] {
            CreateControlPointFile(*os, name, form, row, col, n);
        });
    }
}

// Fills three of the six rings, AppendControlCellRecords the other three; both must run once per
// step to keep the files' lines in step. It needs existing rings and reads the cell's grids, which
// must already hold this step's results.
void unsatzonmodellklasse::RecordControlCell(int r, int c, const fq::soil_column& col) {
    const int n = layers;
    const long y = current_year, m = current_month, d = current_day, h = current_hour;
    float* etr = control_rings[fq::kEtrFile].Append(y, m, d, h);
    for (int k = 0; k <= n; ++k) etr[k] = static_cast<float>(col.F * col.uptake_sum_per_layer[static_cast<std::size_t>(k)]);
    float* inter = control_rings[fq::kInterflowFile].Append(y, m, d, h);
    for (int k = 1; k <= n; ++k)
        inter[k] = static_cast<float>(col.F * col.interflow_per_layer[static_cast<std::size_t>(k)]);
    float* other = control_rings[fq::kOtherdataFile].Append(y, m, d, h);
    // A grid that was not set up yields nodata, so the later columns keep their places.
    const auto at = [&](float** g) { return g != nullptr ? g[r][c] : static_cast<float>(nodata); };
    const float values[kOtherValues] = {
        at(grids.directflow),           at(grids.interflow),
        at(grids.baseflow),             static_cast<float>(-col.q[0] * col.F),
        at(grids.river_infiltration),   at(grids.river_exfiltration),
        at(grids.groundwater_recharge), at(grids.capillar_uprise),
        at(grids.percolation),          at(grids.macropore_infiltration),
        at(grids.drainage_flow),        at(grids.ponding_storage),
        at(grids.infiltration_excess),  at(grids.groundwater_distance),
        at(grids.groundwater_level),    at(grids.root),
    };
    // Shifts the values by one, since the record is written from slot 1.
    for (int k = 1; k <= kOtherValues; ++k) other[k] = values[k - 1];
}

void unsatzonmodellklasse::AppendControlCellRecords() {
    if (control_row <= 0 || control_rings.empty()) return;
    const int r = control_row, c = control_column;
    const std::pair<fq::control_cell_file, float***> stacks_of[] = {
        {fq::kQBottomFile, stacks.q_down}, {fq::kThetaFile, stacks.theta}, {fq::kHhydFile, stacks.hydraulic_heads}};
    for (const auto& [which, stack] : stacks_of) {
        float* v = control_rings[which].Append(current_year, current_month, current_day, current_hour);
        for (int k = 1; k <= layers; ++k) v[k] = stack[r][c][k];
    }
    AppendTracerControlRecords();
    // Tested after the appends, so a ring filled by this step is written with this step's record
    // included.
    for (int k = 0; k < fq::kControlCellFiles; ++k)
        if (control_rings[static_cast<std::size_t>(k)].Full()) WriteControlRing(k);
    WriteTracerRings(true);
}

void unsatzonmodellklasse::WriteControlRing(int which) {
    const int last = which == fq::kOtherdataFile ? kOtherValues : layers;
    WriteControlPointFile(control_files[static_cast<std::size_t>(which)], control_rings[static_cast<std::size_t>(which)],
                          FormOf(which).first, last);
}

// Writes every ring, however few records it holds, unlike the per-step call that waits for full
// ones.
void unsatzonmodellklasse::WriteControlRings() {
    for (int k = 0; k < static_cast<int>(control_rings.size()); ++k) WriteControlRing(k);
}

// With method 0 nothing is written. Otherwise the partly filled rings go out first, the tracers'
// included, then the statistics; a series that was not created is skipped.
void unsatzonmodellklasse::FlushStatistics() {
    if (method == 0) return;
    WriteControlRings();
    WriteTracerRings(false);
    for (auto& s : statistics.series)
        if (s) s->Flush();
    FlushTracerStatistics();
}

// The two lines differ in unit: a mean of 0.35 m^3/m^2 is the same water depth as 350 mm at the
// control cell.
void unsatzonmodellklasse::WriteEndLines() {
    AppendSoilWaterLines("soil water content (control point r=%d c=%d) at model-end: %lf mm\n",
                         "mean soil water content for all cells at model-end: %lf m^3/m^2\n");
}
