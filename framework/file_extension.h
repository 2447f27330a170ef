#pragma once
// File names formed from another file's name by swapping its extension:
// the compiled control file and the grids derived from an input grid.
#include <string>

namespace fq {

// The path with the extension of its last component (from its last '.')
// replaced by suffix, or with suffix appended when it has none. '/' and '\'
// both separate folders, so a '.' in a folder name is no extension, and
// neither is a '.' that starts the file name.
std::string ReplaceExtension(const std::string& path, const std::string& suffix);

}  // namespace fq
