#pragma once
// The compiled control file: a copy of the control file with every symbol
// replaced by its value, comments cut, every "//" removed and the symbol
// definitions left out. Every reader works on this copy.
//
// A definition is a line whose first words are "$set", a name beginning
// with '$' and "=", then the value (empty when missing); later definitions
// may use earlier symbols, and of two definitions of one name the first
// wins. A symbol is recognised as a whole blank-delimited word or as a word
// that ends at "//": with $DIR = /data, "$DIR//grid.asc" gives
// "/datagrid.asc". Everything from a '#' on is a comment.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct control_symbol {
    std::string name;
    std::string value;
};
using symbol_table = std::vector<control_symbol>;

namespace fq {

inline constexpr std::size_t kMaxSymbols = 999;
inline constexpr std::size_t kMaxSymbolLength = 299;

// The control-file path with the extension of its last component replaced
// by ".$$$" (appended when it has none); '/' and '\' both separate folders,
// and a leading '.' of the file name is no extension.
std::string CompiledControlFileName(const std::string& path);

// Cuts the comment, substitutes the symbols and removes every "//", in
// place. The line carries one blank in front, so that its own first
// character stands at position 1; a line that begins with '#' becomes a bare
// line end. A definition line comes back with only its comment cut. An
// undefined symbol prints its report and throws 17.
void SubstituteSymbols(std::ostream& log, std::string& line, long line_number, const symbol_table& symbols);

// The same for the value of a definition, which carries no blank and is
// never itself a definition.
void SubstituteValue(std::ostream& log, std::string& value, long line_number, const symbol_table& symbols);

// Whether the line's first word is "$set".
bool IsDefinitionLine(const std::string& line);

// Reads the definitions of the control file, then writes the compiled copy
// to compiled_path (which it sets). Throws 28 when a file cannot be opened
// or the control file is itself a compiled copy, 11 when closing fails and
// 17 for a bad definition or an undefined symbol.
void CompileSymbols(std::ostream& log, const std::string& control_path, std::string& compiled_path);

}  // namespace fq
