/*
 * Reads the soil table section into a new array, passing each entry to the one-line or the block
 * parser of soil_class. The first line of an entry decides its format, and a block is gathered up
 * to its closing brace before it is parsed. The parsers report faults as int codes; the reader
 * adds where the entry stands in the file and throws the code on. A table that is returned belongs
 * to the caller and is released with DeleteSoilTable.
 */
#include "control/soil_table_reader.h"

#include <memory>
#include <string>

#include "control/soil_class.h"
#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {
namespace {

// An empty line buffer is taken as the end of the file.
bool next_line(std::FILE* f, std::string& line) {
    ReadRestOfLine(f, line);
    return !line.empty();
}

bool starts_block(const std::string& line) {
    return line.find("MultipleHorizons") != std::string::npos || line.find("method") != std::string::npos ||
           line.find('{') != std::string::npos;
}

}  // namespace

soil_class* ReadSoilTable(modelobject& reader, int model_variant) {
    std::ostream& out = *reader.out;
    reader.FindSection("[soil_table]", true);
    std::string rest;
    int count = 0;
    reader.ReadValue(reader.control_file, count, "number of soil types in [soil_table] of ", rest);
    if (count < 0) {
        out << "soil table: the number of soil types must not be negative (here " << count << ")\n";
        throw fq::kParameterTableError;
    }
    // Every entry takes a line at least: a count beyond the lines left must
    // not size the table.
    if (const long left = LinesLeft(reader.control_file); count > left) {
        // With 3 lines left and a count of 5, the message names soil type 4 as the first one
        // missing.
        out << "soil table: the control file ends before soil type " << left + 1 << " of " << count << "\n";
        throw fq::kParameterTableError;
    }
    // The smart pointer frees the table when an entry throws; release at the end hands it over.
    std::unique_ptr<soil_class[]> table(new soil_class[static_cast<std::size_t>(count) + 1]);
    table[0].code = count;
    // The position serves as the code until the entry's own is read, so messages can name an entry
    // whose code is unreadable.
    for (int i = 1; i <= count; ++i) table[i].code = i;

    std::string line, text;
    for (int i = 1; i <= count; ++i) {
        // Must be taken before the entry is read, as reading moves the current line on.
        const long first_line = CurrentLine(reader.control_file);
        // The entry's own message names the soil type; this names where it stands.
        auto where = [&] {
            const long last_line = modelobject::LineOfLastEntry(reader.control_file, line);
            out << "soil type " << i << " of " << count << " of [soil_table] stands in " << reader.control_file_path
                << (last_line > first_line ? ", lines " + std::to_string(first_line) + " to " + std::to_string(last_line)
                                           : ", line " + std::to_string(first_line))
                << "\n";
        };
        if (!next_line(reader.control_file, line)) {
            out << "soil table: the control file ends before soil type " << i << " of " << count << "\n";
            throw fq::kParameterTableError;
        }
        if (!starts_block(line)) {
            try {
                table[i].ParseOldLine(out, line, model_variant);
            } catch (int) {
                where();
                throw;
            }
        } else {
            text = line;
            // A block that opens and closes on its first line needs no further reading. The line
            // with the brace is kept whole.
            while (text.find('}') == std::string::npos) {
                if (!next_line(reader.control_file, line)) {
                    out << "soil table: the control file ends inside the block of soil type " << i << " of "
                        << count << " (no closing \"}\")\n"
                        << text;
                    if (text.back() != '\n') out << '\n';
                    throw fq::kParameterTableError;
                }
                text += line;
            }
            try {
                table[i].ParseBlock(out, text, "MultipleHorizons");
            } catch (int) {
                where();
                throw;
            }
        }
        // Comparing neighbours is enough: if each entry matches the one before, all have the same
        // number of layers.
        if (i >= 2 && table[i].layer_count != table[i - 1].layer_count) {
            out << "the numbers of soil layers has to be equal for all soil types\n(here: soil type "
                << table[i].code << ": " << table[i].layer_count << " layers, but soil type " << table[i - 1].code
                << ": " << table[i - 1].layer_count << " layers)\n\n";
            throw fq::kSoilLayerCountsDiffer;
        }
    }
    return table.release();
}

void DeleteSoilTable(soil_class*& table) {
    delete[] table;
    table = nullptr;
}

}  // namespace fq
