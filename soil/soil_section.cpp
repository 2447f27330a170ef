/*
 * Reads the soil model's control section in two parts, with the subbasin block between them left
 * to the caller. Values are taken strictly in file order, so the sequence of the read calls is the
 * file format: moving, adding or dropping one shifts what the later ones receive. The label tables
 * supply the text passed with each read, and the enums of the header fix both the table sizes and
 * the slots the values go to.
 */
#include "soil/soil_section.h"

#include "framework/control_file_access.h"
#include "framework/modelobject.h"

namespace fq {

namespace {

// Indexed by soil_statistic, so the order has to follow that enum. An entry too many does not
// compile, but one too few leaves a null label at the end.
const char* const kStatisticsLabels[kSoilStatisticLines] = {
    "name of the QDRAINstatfiles in ", "name of the GWSTANDstatfiles in ", "name of the GWNstatfiles in ",
    "name of the SB_1_statfiles in ",  "name of the SB_2_statfiles in ",   "name of the ROOTstatfiles in ",
    "name of the INFEXstatfiles in ",  "name of the PONDstatfiles in ",    "name of the QDstatfiles in ",
    "name of the QIstatfiles in ",     "name of the QBstatfiles in ",      "name of the Qgstatfiles in ",
    "name of the GWINstatfiles in ",   "name of the GWEXstatfiles in ",    "name of the MACROstatfiles in ",
    "name of the INFILTstatfiles in "};

struct grid_labels {
    const char* name;
    const char* code;
};

// Indexed by soil_grid, one entry per pair of lines. A new grid needs its enum value and its
// labels at the same position, otherwise the labels from there on name the wrong grid.
const grid_labels kGridLabels[kSoilGridLines] = {
    {"name of the SB05-Grids in ", "Writegrid SB05-Grid in   "},
    {"name of the SB1_-Grids in ", "Writegrid SB1_-Grid in   "},
    {"name of the WURZ-Grids in ", "Writegrid WURZ-Grid in   "},
    {"name of the Theta_stacks in ", "Writecode Theta in "},
    {"name of the hh-stacks in ", "Writecode hh in "},
    {"name of the hgeo-stacks in ", "Writecode hgeo  in "},
    {"name of the q_unten-stacks in ", "Writecode qunten in "},
    {"name of the GWSTAND-Grids in ", "Writegrid GWSTAND-Grid in   "},
    {"name of the GWtheta-Grids in ", "Writegrid GWtheta-Grid in   "},
    {"name of the GWN-Grids in ", "Writegrid GWN-Grid in   "},
    {"name of the GWLEVEL-Grids in ", "Writegrid GWLEVEL-Grid in   "},
    {"name of the QDRAIN-Grids in ", "Writegrid QDRAIN-Grid in   "},
    {"name of the Saettigungs-Merker-Grids in ", "Writegrid Satt-Merker in "},
    {"name of the Infiltrations-Ueberschuss-Grids in ", "Writegrid INFEX in "},
    {"name of the QD-Grids in ", "Writegrid QD-Grid in   "},
    {"name of the QI-Grids in ", "Writegrid QI-Grid in   "},
    {"name of the DELTAGW-Grids in ", "Writegrid DELTAGW-Grid in   "},
    {"name of the GWIN-Grids in ", "Writegrid GWIN-Grid in   "},
    {"name of the GWEX-Grids in ", "Writegrid GWEX-Grid in   "},
    {"name of the POND-Grids in ", "Writegrid POND-Grid in   "},
    {"name of the GWN-Uprise-Grids in ", "Writegrid GWN-Uprise-Grid in   "},
    {"name of the GWN-PERCOL-Grids in ", "Writegrid GWN-PERCOL-Grid in   "},
    {"name of MACROPORE-Infiltration-Grids for ", "Writegrid MACROPORE-Infiltration-Grid in   "},
    {"name of the IRRIG-Grids in ", "Writegrid IRRIG-Grid in   "},
};

const char* const kControlFileLabels[kControlCellFiles] = {
    "Name der Qbottom-Dateiin ",     "Name der Theta-Datei in ",       "Name der hhyd-Datei in ",
    "Name der Otherdata-Datei in ",  "Name der etr-detail-Datei in ",  "Name der interflow-Datei in "};

}  // namespace

// Leaves the file at the subbasin block. The methode read first here is the value to hand to
// ReadSoilSectionTail later.
void ReadSoilSectionLines(modelobject& m, soil_section& s) {
    std::FILE* f = m.control_file;
    std::string& rest = m.line_buffer;
    m.ReadValue(f, s.methode, " methode of ", rest);
    m.ReadValue(f, s.surface_water_interaction, " surface water interaction parameter of ", rest);
    m.ReadValue(f, s.pond, " pond parameter of ", rest);
    m.ReadValue(f, s.drainage, " drainage parameter of ", rest);
    m.ReadValue(f, s.clay, " clay parameter ", rest);
    m.ReadInRange(f, s.k_sat_clay, " k_sat. for clay  ", rest, kNonNegative);
    // Below 1 the start table would lie under the profile's last layer.
    m.ReadInRange(f, s.ini_gw_level, " ini_gw_level  ", rest, AtLeast(1.0));
    for (int k = 0; k < kSoilStatisticLines; ++k)
        m.ReadPair(f, s.statistics[k].file_name, s.statistics[k].code, kStatisticsLabels[k], rest);
    // A grid takes two lines, the file name and then the write code, where a statistic takes one.
    // With k = 3, for example, the seventh and eighth grid lines fill kThetaStack.
    for (int k = 0; k < kSoilGridLines; ++k) {
        m.ReadValue(f, s.grids[k].file_name, kGridLabels[k].name, rest);
        m.ReadValue(f, s.grids[k].write_code, kGridLabels[k].code, rest);
    }
    // Row and column share a line.
    const char* const cell_label = "control_raw/column for control point in ";
    // The row is scanned by itself so that the column is still there for the next read. The null
    // test comes first, so ScanInt is not called without a file, and both failures are reported
    // under the same label.
    if (f == nullptr || ScanInt(f, s.control_row) != 1) m.ControlFileError(cell_label, m.object_name);
    m.ReadValue(f, s.control_column, cell_label, rest);
    for (int k = 0; k < kControlCellFiles; ++k) m.ReadValue(f, s.control_files[k], kControlFileLabels[k], rest);
}

void ReadSoilSectionTail(modelobject& m, int methode, soil_section_tail& t) {
    std::FILE* f = m.control_file;
    std::string& rest = m.line_buffer;
    m.ReadValue(f, t.readgrid, "read control parameter for storage grids for ", rest);
    m.ReadValue(f, t.storage_file_name, "name of the storage content file ", rest);
    // With another methode the sub-step lines are not consumed and their fields keep the defaults:
    // a minimum time step of 0, empty names and zero codes.
    if (methode != kDynamicSubsteps) return;
    // The sub-steps of a step are counted by it.
    m.ReadInRange(f, t.min_dynamic_time_step, "minimum dynamic time step in secounds ", rest, kPositive);
    m.ReadPair(f, t.substeps.file_name, t.substeps.code, "name of the SUBSTEPSstatfiles in ", rest);
    m.ReadValue(f, t.substeps_grid.file_name, "name of SUBSTEPS-Grids for ", rest);
    m.ReadValue(f, t.substeps_grid.write_code, "Writegrid SUBSTEPS-Grid in   ", rest);
}

}  // namespace fq
