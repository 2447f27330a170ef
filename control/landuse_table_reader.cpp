/*
 * Turns the land-use section of the control file into an array whose entries 1 to count are the
 * land uses, while element 0 carries values for the whole table. The count is checked before the
 * array is sized, then each entry is read in file order, either as one old-format line or as a
 * block gathered up to its closing brace. The vegetation days for element 0 are chosen last, since
 * they come from the parsed entries.
 */
#include "control/landuse_table_reader.h"

#include <memory>
#include <sstream>
#include <string>

#include "control/landuse_class.h"
#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {
namespace {

// The next line through its line end; false at the end of the file.
bool next_line(std::FILE* f, std::string& line) {
    ReadRestOfLine(f, line);
    // A blank line still holds its line end, so it counts as a line and would be taken as an
    // entry; only the end of the file leaves the string empty.
    return !line.empty();
}

// Names an entry for a message: its place and, when its first word is one,
// its code.
std::string entry_name(int i, int count, const std::string& text) {
    std::ostringstream s;
    s << "landuse table entry " << i << " of " << count;
    std::istringstream in(text);
    int code = 0;
    if (in >> code) s << " (code " << code << ")";
    return s.str();
}

// The method word that makes a line the first line of a block, or null.
const char* block_method(const std::string& line) {
    static const char* const kWords[] = {"VariableDayCount", "DynamicPhenology_1", "DynamicPhenology_2",
                                         "DynamicPhenology_3", "DynamicPhenology_4"};
    // Both marks must stand on this one line; otherwise the entry is parsed as an old-format line.
    if (line.find("method") == std::string::npos || line.find('{') == std::string::npos) return nullptr;
    for (const char* w : kWords)
        if (line.find(w) != std::string::npos) return w;
    return nullptr;
}

}  // namespace

landuse_class* ReadLanduseTable(modelobject& reader, int model_variant) {
    std::ostream& out = *reader.out;
    reader.FindSection("[landuse_table]", true);
    std::string rest;
    int count = 0;
    reader.ReadValue(reader.control_file, count, "number of land uses in [landuse_table] of ", rest);
    if (count < 0) {
        out << "landuse table: the number of land uses must not be negative (here " << count << ")\n";
        throw fq::kParameterTableError;
    }
    // Every entry takes a line at least: a count beyond the lines left must
    // not size the table.
    if (const long left = LinesLeft(reader.control_file); count > left) {
        // With 5 land uses announced and 3 lines left, the message names entry 4 of 5.
        out << entry_name(static_cast<int>(left) + 1, count, "") << ": the control file ends before this entry\n";
        throw fq::kParameterTableError;
    }
    // Held by a smart pointer so that a throw while an entry is parsed frees the whole table.
    std::unique_ptr<landuse_class[]> table(new landuse_class[static_cast<std::size_t>(count) + 1]);
    table[0].SetCode(count);
    for (int i = 1; i <= count; ++i) table[i].SetCode(i);

    std::string line, text;
    for (int i = 1; i <= count; ++i) {
        if (!next_line(reader.control_file, line)) {
            out << entry_name(i, count, "") << ": the control file ends before this entry\n";
            throw fq::kParameterTableError;
        }
        const char* method = block_method(line);
        if (method == nullptr) {
            table[i].ParseOldLine(out, line, model_variant);
            continue;
        }
        text = line;
        // A block closed on its first line skips this loop; text behind the brace on the same line
        // stays with this block.
        while (text.find('}') == std::string::npos) {
            if (!next_line(reader.control_file, line)) {
                out << entry_name(i, count, text) << ": the control file ends inside its block (no closing \"}\")\n"
                    << text;
                if (text.back() != '\n') out << '\n';
                throw fq::kParameterTableError;
            }
            text += line;
        }
        table[i].ParseBlock(out, text, method);
    }

    // The first entry with a day above 0 decides, so reset days 0, 90 and 120 give 90; with none,
    // these defaults stay.
    int reset_day = 1, write_day = 365;
    for (int i = 1; i <= count; ++i)
        if (table[i].GetVegetationResetDay() > 0) {
            reset_day = table[i].GetVegetationResetDay();
            break;
        }
    for (int i = 1; i <= count; ++i)
        if (table[i].GetVegetationWriteDay() > 0) {
            write_day = table[i].GetVegetationWriteDay();
            break;
        }
    table[0].SetVegetationResetDay(reset_day);
    table[0].SetVegetationWriteDay(write_day);
    // From here the caller owns the array and gives it back through DeleteLanduseTable.
    return table.release();
}

void DeleteLanduseTable(landuse_class*& table) { DeleteArrayAndNull(table); }

}  // namespace fq
