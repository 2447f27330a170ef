#pragma once
// File names that the output engine derives from a registered grid's file
// name: the directory part, then the stem (the rest up to its first '.')
// with a suffix that names the date or the statistic.
#include <string>

namespace fq {

struct output_name_parts {
    std::string directory;  // up to and including the last '/' or '\\'
    std::string stem;       // the rest up to its first '.'
};

output_name_parts SplitOutputName(const std::string& name);

// stem_YYYYMMDD.HHH: a grid written at a date.
std::string StampedGridName(const std::string& name, long year, long month, long day, long hour);
// First four characters of the stem, then MMDD.HHH: a stack written at a date.
std::string StampedStackName(const std::string& name, long month, long day, long hour);
// stem + suffix, as for ".min" and ".max".
std::string SuffixedName(const std::string& name, const char* suffix);
// The sum (S = 1..4) or mean (S = 5..8) grid's name for the interval of S.
std::string SumGridName(const std::string& name, int S, long year, long month, long day);
// The vegetation-period sum (V != 2) or mean (V = 2) grid's name.
std::string VegetationGridName(const std::string& name, int V, long year);
// The layer number of a grid name: the text between "_Layer_" and the next
// '.', or "1" when the name has no "_Layer_".
std::string VegetationLayerOf(const std::string& name);

}  // namespace fq
