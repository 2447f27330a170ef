#pragma once
// Code grids (land use, soil types, irrigation types) hold the codes of
// their table entries; every component addresses an entry by its position.
// Set-up checks the codes of the domain and replaces each code by the
// position of its entry (1..n in table order).
#include <ostream>
#include <vector>

class multilayer_landuse_class;

namespace fq {

// The integer part of a cell value; false for values beyond the int range
// (and NaN), which match no code.
bool CodeOfValue(float value, int& code);

enum class checked_cells { domain, domain_above_zero };

struct code_fault {
    int row = 0;
    int col = 0;
    float value = 0.0f;
};

// True when the code of every checked cell is one of codes[1..n] (element 0
// unused); a domain cell is one whose zone value is greater than nodata.
// Otherwise the first failing cell, row by row, is in fault.
bool AllCodesKnown(float** grid, float** zones, int nrows, int ncols, float nodata, const std::vector<int>& codes,
                   checked_cells which, code_fault& fault);

// Every cell (inside or outside the domain) whose code is that of entry k,
// for each k whose code differs from k, becomes k; a code given twice goes
// to the later such entry. Each cell is looked at once, so replacements
// never act on each other (codes 2, 1 swap the values 1 and 2).
void ReplaceCodesByPositions(float** grid, int nrows, int ncols, const std::vector<int>& codes);

// Checks the layer codes of a multilayer table (entries 1..n) against the
// land-use codes; prints the message and throws 311 for a layer code
// missing from the land-use table or an empty first layer.
void CheckMultilayerCodes(std::ostream& out, const multilayer_landuse_class* table, const std::vector<int>& codes,
                          float nodata);
// Replaces the layer codes by land-use positions, from the codes as read;
// empty layers keep their value.
void RenumberMultilayerCodes(std::ostream& out, multilayer_landuse_class* table, const std::vector<int>& codes,
                             float nodata);

}  // namespace fq
