/*
 * Derives output names by cutting a registered name into directory and stem, then appending a
 * suffix built from dates, a statistic or a caller's text. The name builders all go through
 * SplitOutputName, so the old extension is dropped and the directory kept. VegetationLayerOf
 * instead searches the whole name for its tag.
 */
#include "framework/output_file_names.h"

#include <cstdio>

namespace fq {

namespace {

template <class... Args>
std::string format(const char* fmt, const std::string& base, Args... args) {
    // Only the suffix has to fit in these 64 bytes; base is joined outside the buffer, so long
    // paths are not cut.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(base).append(buf);
}

}  // namespace

output_name_parts SplitOutputName(const std::string& name) {
    // Either separator: directory names may contain '.', which must not end
    // the stem.
    const std::size_t slash = name.find_last_of("/\\");
    output_name_parts p;
    std::string rest = name;
    if (slash != std::string::npos) {
        p.directory = name.substr(0, slash + 1);
        rest = name.substr(slash + 1);
    }
    // Without a '.', find gives npos and the whole rest is the stem; "run.1/et.a.grd" gives
    // "run.1/" and "et".
    p.stem = rest.substr(0, rest.find('.'));
    return p;
}

std::string StampedGridName(const std::string& name, long year, long month, long day, long hour) {
    const output_name_parts p = SplitOutputName(name);
    return format("_%04ld%02ld%02ld.%03ld", p.directory + p.stem, year, month, day, hour);
}

std::string StampedStackName(const std::string& name, long month, long day, long hour) {
    const output_name_parts p = SplitOutputName(name);
    return format("%02ld%02ld.%03ld", p.directory + p.stem.substr(0, 4), month, day, hour);
}

std::string SuffixedName(const std::string& name, const char* suffix) {
    const output_name_parts p = SplitOutputName(name);
    return p.directory + p.stem + suffix;
}

std::string SumGridName(const std::string& name, int S, long year, long month, long day) {
    const output_name_parts p = SplitOutputName(name);
    const std::string base = p.directory + p.stem;
    const bool mean = S >= 5;
    const long yy = year % 100;
    // Means reuse the interval cases of the sums: S = 7 becomes case 3, so March 2005 gives
    // "_0503.mit".
    switch (mean ? S - 4 : S) {
        case 1: return base + (mean ? ".mit" : ".sum");
        case 2: return format(mean ? "_%02ld00.mit" : "_%02ld00.sum", base, yy);
        case 3: return format(mean ? "_%02ld%02ld.mit" : "_%02ld%02ld.sum", base, yy, month);
        default: return format(mean ? "_%02ld%02ld.%02ldm" : "_%02ld%02ld.%02lds", base, yy, month, day);
    }
}

std::string VegetationGridName(const std::string& name, int V, long year) {
    const output_name_parts p = SplitOutputName(name);
    return format(V == 2 ? "_%04ld_vegper.mit" : "_%04ld_vegper.sum", p.directory + p.stem, year % 100);
}

std::string VegetationLayerOf(const std::string& name) {
    static const std::string kTag = "_Layer_";
    const std::size_t at = name.find(kTag);
    if (at == std::string::npos) return "1";
    const std::size_t from = at + kTag.size();
    // Without a later '.', the count stays huge and substr runs to the end of the name.
    return name.substr(from, name.find('.', from) - from);
}

}  // namespace fq
