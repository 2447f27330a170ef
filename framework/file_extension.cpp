/*
 * Compares the last dot with the start of the file name: a.b/c gets the suffix appended, a/c.d has
 * .d replaced.
 */
#include "framework/file_extension.h"

namespace fq {

std::string ReplaceExtension(const std::string& path, const std::string& suffix) {
    const std::size_t sep = path.find_last_of("/\\");
    const std::size_t name = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > name) return path.substr(0, dot) + suffix;
    return path + suffix;
}

}  // namespace fq
