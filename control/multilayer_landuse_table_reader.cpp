/*
 * Builds the table of multilayer land-use types from the control file. The count is checked before
 * anything is allocated; then the lines of each type are gathered up to its closing brace and
 * handed to ParseBlock, and the layer count is compared with that of the type before. A unique_ptr
 * holds the table until the end, so a throw on the way frees it. Afterwards the caller owns the
 * array and gives it back through DeleteMultilayerLanduseTable.
 */
#include "control/multilayer_landuse_table_reader.h"

#include <memory>
#include <string>

#include "control/multilayer_landuse_class.h"
#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {

multilayer_landuse_class* ReadMultilayerLanduseTable(modelobject& reader) {
    std::ostream& out = *reader.out;
    if (!reader.FindSection("[multilayer_landuse]", false)) return nullptr;
    std::string rest;
    int n = 0;
    reader.ReadValue(reader.control_file, n, "number of types in [multilayer_landuse] of ", rest);
    // The model takes its number of land-use layers from type 1.
    if (n < 1) {
        out << "multilayer landuse table: the number of multilayer-landuse types must be at least 1 (here " << n
            << ")\n";
        throw fq::kMultilayerEntryError;
    }
    // Every type takes a line at least: a count beyond the lines left must
    // not size the table.
    if (const long left = LinesLeft(reader.control_file); n > left) {
        out << "multilayer landuse table: the control file ends before type " << left + 1 << " of " << n << "\n";
        throw fq::kMultilayerEntryError;
    }
    // Types stand at 1..n, so n = 3 needs four entries.
    std::unique_ptr<multilayer_landuse_class[]> table(new multilayer_landuse_class[static_cast<std::size_t>(n) + 1]);
    table[0].code = n;
    // Provisional codes; ParseBlock replaces each with the number read from its block.
    for (int k = 1; k <= n; ++k) table[k].code = k;

    std::string line, text;
    for (int k = 1; k <= n; ++k) {
        ReadRestOfLine(reader.control_file, line);
        // An empty string is taken as the end of the file.
        if (line.empty()) {
            out << "multilayer landuse table: the control file ends before type " << k << " of " << n << "\n";
            throw fq::kMultilayerEntryError;
        }
        text = line;
        // More lines are read only if the first one holds Landuse_Layers and no "}" yet; a block
        // written on one line is complete at once.
        if (text.find("Landuse_Layers") != std::string::npos) {
            while (text.find('}') == std::string::npos) {
                ReadRestOfLine(reader.control_file, line);
                if (line.empty()) {
                    out << "multilayer landuse table: the control file ends inside the block of type " << k
                        << " of " << n << " (no closing \"}\")\n"
                        << text;
                    if (text.back() != '\n') out << '\n';
                    throw fq::kMultilayerEntryError;
                }
                text += line;
            }
        }
        // A first line without Landuse_Layers is reported by the parser.
        table[k].ParseBlock(out, text);
        // Comparing neighbours is enough, since the first difference ends the reading: layer
        // counts 3, 3, 2 stop at the third type.
        if (k >= 2 && table[k].layer_count != table[k - 1].layer_count) {
            out << "ERROR: \nThe numbers of landuse layers has to be equal for all multilayer-landuse types\n"
                   "(here: multilayer-landuse type "
                << table[k].code << ": " << table[k].layer_count << " layers, but multilayer-landuse type "
                << table[k - 1].code << ": " << table[k - 1].layer_count << " layers)\n\n";
            throw fq::kMultilayerLayersDiffer;
        }
    }
    return table.release();
}

// Must be delete[], to match the array new of the reader. A null table is accepted, and the reset
// pointer makes a second call harmless.
void DeleteMultilayerLanduseTable(multilayer_landuse_class*& table) {
    delete[] table;
    table = nullptr;
}

}  // namespace fq
