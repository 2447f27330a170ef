/*
 * Turns the text of one multilayer land-use block into the fields of its object. The layer key is
 * looked for first; then the leading code and name, the layer list and the two optional canopy
 * numbers are taken in that order. A failure is reported together with the block's text and leaves
 * as kMultilayerEntryError.
 */
#include "control/multilayer_landuse_class.h"

#include <cstdlib>
#include <sstream>

#include "control/table_block_syntax.h"
#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace {

void print_text(std::ostream& out, const std::string& text) {
    out << text;
    if (text.empty() || text.back() != '\n') out << '\n';
}

// The value of absent is returned only when the key is missing from the block.
double optional_number(const std::string& block, const std::string& key, double absent) {
    if (!fq::HasKey(block, key)) return absent;
    return std::strtod(fq::FindKeyValue(block, key).c_str(), nullptr);
}

}  // namespace

void multilayer_landuse_class::ParseBlock(std::ostream& out, const std::string& block) {
    if (!fq::HasKey(block, "Landuse_Layers")) {
        out << "multiple landuse table: parameter Landuse_Layers not found ";
        print_text(out, block);
        throw fq::kMultilayerEntryError;
    }
    try {
        // The block must open with a whole number and a word: "3 forest {" gives code 3 and name
        // "forest". The local kEntryUnreadableHere does not leave this method, because the handler
        // below replaces it.
        std::istringstream head(block);
        int c = 0;
        std::string word;
        if (!(head >> c >> word)) throw fq::kEntryUnreadableHere;
        code = c;
        name = word;
        code_as_read = code;
        int count = 0;
        fq::ReadKeyIntList(block, "Landuse_Layers", layer_codes, count);
        // Every later step reads the layers; a type without one is no type.
        if (count < 1) throw fq::kEntryUnreadableHere;
        layer_count = count;
        // Kept apart because layer_codes is later renumbered to table positions.
        layer_codes_as_read = layer_codes;
        k_extinct = optional_number(block, "k_extinct", 0.3);
        LAI_scale = optional_number(block, "LAI_scale", 10.0);
        const std::string entry = "[multilayer_landuse], multilayer land use " + std::to_string(code);
        fq::CheckValue(out, k_extinct, fq::kNonNegative, {"", 0, entry, "k_extinct"}, fq::kMultilayerEntryError);
        fq::CheckValue(out, LAI_scale, fq::kNonNegative, {"", 0, entry, "LAI_scale"}, fq::kMultilayerEntryError);
    } catch (...) {
        out << "multilayer_landuse_table code " << code << ": some parameters couldn't be read\n";
        print_text(out, block);
        throw fq::kMultilayerEntryError;
    }
}
