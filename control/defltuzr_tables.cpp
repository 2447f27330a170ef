// The parameter tables of the control file, the code grids renumbered to
// table positions and the soil parameter grids derived from them.
#include "control/defltuzr.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/code_renumbering.h"
#include "control/dynamic_phenology.h"
#include "control/irrigation_table_reader.h"
#include "control/irrigation_type_class.h"
#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "control/multilayer_landuse_class.h"
#include "control/multilayer_landuse_table_reader.h"
#include "control/soil_class.h"
#include "control/soil_parameter_grids.h"
#include "control/soil_table_reader.h"
#include "framework/error_codes.h"
#include "framework/file_extension.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/submodel_grids.h"
#include "framework/value_checks.h"

// ---- parameter tables ----

void defaultini::ReadMultilayerLanduseTable() {
    // A table from an earlier call is released first, so reading again replaces it.
    fq::DeleteMultilayerLanduseTable(multilayer_table);
    multilayer_table = fq::ReadMultilayerLanduseTable(*this);
}

void defaultini::ReadLanduseTable(int variant) {
    fq::DeleteLanduseTable(landuse_table);
    landuse_table = fq::ReadLanduseTable(*this, variant);
    // The check belongs directly after reading: leaf_fall passes DP4_SPSLF to GetJulDay before it
    // tests the range, so a negative value has to be refused before the first simulated day.
    fq::CheckPhenologyParameters(*out, landuse_table);
}

void defaultini::ReadSoilTable(int variant) {
    fq::DeleteSoilTable(soil_table);
    soil_table = fq::ReadSoilTable(*this, variant);
}

// ---- irrigation table ----

void defaultini::IrrigationDescriptionError(int k) {
    // Handed to the irrigation table reader as its callback. It always throws after printing, so
    // control does not return to the reader's normal path.
    fq::PrintIrrigationDescriptionError(*out, k);
    throw fq::kParameterTableError;
}

void defaultini::ReadIrrigationTable(int variant) {
    // Variants below kLayeredSoilModel leave the section unread, and both irrigation_method and
    // the table keep their values.
    if (variant < fq::kLayeredSoilModel) return;
    FindSection("[irrigation]", true);
    ReadValue(control_file, irrigation_method, "irrigation method in [irrigation] for ", line_buffer);
    if (irrigation_method == 0) return;
    fq::DeleteIrrigationTable(irrigation_table);
    irrigation_table = fq::ReadIrrigationTable(*this, [this](int k) { IrrigationDescriptionError(k); });
}

// ---- code grids and soil parameter grids ----

namespace {

// Message pieces for renumber_code_grid. The text in missing has to start with the bracket that
// closes the one opened before the grid label, and end with a line break, because the rule of
// dashes follows it directly.
struct code_grid_texts {
    const char* checking;
    const char* replacing;
    const char* kind;     // "land use", "soil type", ...
    const char* missing;  // the end of the message of an unknown code
};

const std::string kRule(71, '-');

// Checks the codes of the grid of entry index against codes[1..n], then
// replaces them by their positions.
// A code is a whole number: 1.5 would be taken as entry 1 without a word.
void refuse_fractional_codes(defaultini& d, const gridinfo_entry& e, fq::checked_cells which,
                             const code_grid_texts& t, int error) {
    float** grid = e.grid;
    float** zones = d.zone_grid;
    for (int r = 1; r <= d.nrows; ++r)
        for (int c = 1; c <= d.ncols; ++c) {
            const float v = grid[r][c];
            // Whole values such as 3.0 pass at once. A fractional value is ignored where the zone
            // grid is not above nodata; without a zone grid every cell is checked.
            if (v == std::trunc(v) || (zones != nullptr && !(zones[r][c] > d.nodata))) continue;
            // In this mode only values above zero count as codes, so -0.5 is passed over while 0.5
            // is refused.
            if (which == fq::checked_cells::domain_above_zero && !(v > 0.0f)) continue;
            fq::value_place p;
            p.file = e.file_name;
            p.name = e.label.value_or("");
            p.row = r;
            p.col = c;
            std::ostringstream text;
            // The default of six digits would print 1000.001 as 1000, which would look like a
            // whole number in a message that complains about a fraction.
            text.precision(7);
            text << v;
            fq::RefuseValue(*d.out, text.str(), std::string("a whole number, the code of a table entry (") + t.kind + ")", p,
                            error);
        }
}

// Works in place and returns the grid, or null if the entry holds none. codes[0] is a filler, so
// that an index equals a table position: with codes {0, 10, 25} a cell of 25 becomes 2. Both
// checks run before the first cell is changed. A grid may pass through here only once per reading,
// because a second pass would take positions for codes.
float** renumber_code_grid(defaultini& d, int index, const std::vector<int>& codes, fq::checked_cells which,
                           const code_grid_texts& t, int error) {
    gridinfo_entry& e = d.gridinfo[index];
    std::ostream& out = *d.out;
    float** grid = e.grid;
    if (grid == nullptr) return nullptr;
    out << t.checking;
    fq::code_fault fault;
    if (!fq::AllCodesKnown(grid, d.zone_grid, d.nrows, d.ncols, d.nodata, codes, which, fault)) {
        out << "\n\n" << kRule << "\n" << t.kind << " " << fault.value << " in grid " << e.file_name << " ("
            << e.label.value_or("") << t.missing << kRule << "\n\n";
        throw error;
    }
    // Has to precede the replacement, after which a fraction could no longer be recognised.
    refuse_fractional_codes(d, e, which, t, error);
    out << t.replacing << e.file_name << "\n";
    // Only codes that really change are reported: {0, 1, 7} prints a line for 7 and none for 1.
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] != static_cast<int>(k)) out << codes[k] << " replaced by " << k << " ...\n";
    fq::ReplaceCodesByPositions(grid, d.nrows, d.ncols, codes);
    return grid;
}

}  // namespace

// Element 0 of a table carries the number of entries in its code, and the entries start at 1.
// Without a multilayer table the grid holds land use codes. With one it holds multilayer codes,
// and the land use codes sit inside the multilayer entries, so grid and entries are renumbered
// against different lists.
void defaultini::RenumberLanduseCodes(int index) {
    if (index == 0) return;
    std::vector<int> landuse_codes(1, 0);
    // Without a land use table the list keeps only its filler, so there is no entry a cell could
    // match.
    const int n = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    for (int k = 1; k <= n; ++k) landuse_codes.push_back(landuse_table[k].GetCode());
    if (multilayer_table == nullptr) {
        landuse_grid = renumber_code_grid(
            *this, index, landuse_codes, fq::checked_cells::domain,
            {"1.: checking codes in land use grid\n", "2.:replacing codes in land use grid ", "land use",
             ")\nis not present in the land use table in the control file \n"},
            fq::kLanduseCodeUnknown);
        return;
    }
    std::vector<int> multilayer_codes(1, 0);
    for (int k = 1; k <= multilayer_table[0].code; ++k) multilayer_codes.push_back(multilayer_table[k].code);
    landuse_grid = renumber_code_grid(
        *this, index, multilayer_codes, fq::checked_cells::domain,
        {"1.: checking codes in land use grid\n", "2.:replacing codes in land use grid ", "land use",
         ")\nis not present in the multilayer-landuse-table in the control file \n"},
        fq::kMultilayerCodeUnknown);
    // The layers are checked against the land use codes before they are rewritten, using the same
    // list that defines the positions in landuse_table.
    fq::CheckMultilayerCodes(*out, multilayer_table, landuse_codes, nodata);
    fq::RenumberMultilayerCodes(*out, multilayer_table, landuse_codes, nodata);
}

void defaultini::RenumberSoilCodes(int index) {
    if (index == 0) return;
    std::vector<int> codes(1, 0);
    const int n = soil_table != nullptr ? soil_table[0].code : 0;
    for (int k = 1; k <= n; ++k) codes.push_back(soil_table[k].code);
    soil_grid = renumber_code_grid(*this, index, codes, fq::checked_cells::domain,
                                   {"1.: checking soil type codes\n", "2.:replacing soil type codes ", "soil type",
                                    ")\nis not present in the control file \n"},
                                   fq::kSoilCodeUnknown);
}

// Gives the rule for a code grid by its label, with the number of table entries as the upper
// bound, since renumbered cells hold positions from 1 to that number. A label whose table is not
// loaded falls through to the later branches, and if none matches, the default rule is returned.
coupling_code_rule defaultini::CodeGridRule(const std::string& label) const {
    coupling_code_rule rule;
    if (label == fq::labels::kSoilTypes && soil_table != nullptr) {
        rule = {soil_table[0].code, "soil", false, false, fq::kSoilCodeUnknown};
    } else if (label == fq::labels::kIrrigationCodes && irrigation_table != nullptr) {
        rule = {irrigation_table[0].code, "irrigation", true, false, fq::kLanduseCodeUnknown};
    } else if (label == fq::labels::kLanduse && multilayer_table != nullptr) {
        // Only the plain land use label refers to the multilayer table. The numbered labels, the
        // same text followed by 1 up to landuse_layers, go on to the land use table below.
        rule = {multilayer_table[0].code, "multilayer-landuse", false, false, fq::kMultilayerCodeUnknown};
    } else if (landuse_table != nullptr) {
        // A layer grid beyond the first holds nodata where a cell has
        // fewer layers.
        for (int layer = 1; layer <= landuse_layers; ++layer)
            if (label == fq::labels::kLanduse + std::to_string(layer))
                rule = {landuse_table[0].GetCode(), "land use", false, layer > 1, fq::kLanduseCodeUnknown};
    }
    return rule;
}

// Unlike land use and soil, cells of zero or less are allowed here and are not looked up as codes.
// The error code is the one land use also throws, so only the printed message tells the two apart.
void defaultini::RenumberIrrigationCodes(int index) {
    if (index == 0) return;
    std::vector<int> codes(1, 0);
    const int n = irrigation_table != nullptr ? irrigation_table[0].code : 0;
    for (int k = 1; k <= n; ++k) codes.push_back(irrigation_table[k].code);
    irrigation_grid = renumber_code_grid(
        *this, index, codes, fq::checked_cells::domain_above_zero,
        {"1.: checking codes in irrigation grid\n", "2.:replacing codes in irrigation grid ", "irrigation type",
         ")\nis not present in the irrigation table in the control file \n"},
        fq::kLanduseCodeUnknown);
}

// Expects RenumberSoilCodes to have run, because the soil grid is used together with soil_table,
// whose entries are found by position. Returns without doing anything if either the grid or the
// table is missing.
void defaultini::CreateSoilParameterGrids() {
    const int soil = FindGridIndex(fq::labels::kSoilTypes);
    if (soil == 0 || soil_table == nullptr) return;
    float** soil_types = gridinfo[soil].grid;
    float** root_depth = fq::OptionalGrid(*this, fq::labels::kRootDepth1);
    const std::string& name = gridinfo[soil].file_name;
    const std::string full_first = std::string("no free grid found in memory (at position ")
                                       .append(std::to_string(gridmaxanzahl))
                                       .append("\n");
    const std::string full = std::string("no free grid found in memeory (at position ")
                                 .append(std::to_string(gridmaxanzahl))
                                 .append(")\n");
    // One row per derived grid. The pointers lead to members of this object, so the loop below
    // sets the grid and entry members through them.
    struct derived {
        const char* label;
        const char* suffix;
        fq::soil_parameter which;
        float*** grid;
        int* entry;
        const std::string* full_message;
    } grids[] = {
        {fq::labels::kAvailableSoilMoisture, ".$fk", fq::soil_parameter::available_soil_moisture, &available_soil_moisture,
         &available_soil_moisture_entry, &full_first},
        {fq::labels::kHydraulicConductivity, ".$k", fq::soil_parameter::hydraulic_conductivity, &hydraulic_conductivity,
         &hydraulic_conductivity_entry, &full},
        {fq::labels::kFillablePorosity, ".$na", fq::soil_parameter::fillable_porosity, &fillable_porosity,
         &fillable_porosity_entry, &full},
    };
    for (const derived& g : grids) {
        *g.entry = FindGridIndex(g.label);
        // A grid already registered under the label is used as it is; it is neither recalculated
        // nor written.
        if (*g.entry != 0) {
            *g.grid = gridinfo[*g.entry].grid;
            continue;
        }
        // Only available soil moisture depends on root depth, and only when it has to be derived:
        // a supplied grid has already left the loop body above. The refusal comes before
        // registering, so no grid entry is taken up for it.
        if (g.which == fq::soil_parameter::available_soil_moisture && root_depth == nullptr) {
            *out << "available_soil_moisture cannot be derived from " << name
                 << ": the grid root_depth1 of the land-use layers is not registered\n";
            throw fq::kGridTableFull;
        }
        *g.entry = RegisterDerivedGrid(fq::ReplaceExtension(name, g.suffix), g.label, *g.full_message);
        *g.grid = gridinfo[*g.entry].grid;
        // Registering only provides the grid, so its cells must be filled before it is written.
        fq::FillSoilParameterGrid(g.which, *g.grid, soil_types, root_depth,
                                  fq::DomainOf({zone_grid, nrows, ncols, nodata}, row_extents), soil_table);
        WriteDerivedGrid(*g.entry);
    }
}

