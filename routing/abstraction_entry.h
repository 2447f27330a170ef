#pragma once
// The text of an AL entry: its number, the mode word and what follows it.
//   AL n = intern   residual fraction maximum [unit]
//   AL n = extern   output-file residual fraction maximum [unit]
//   AL n = from_file input_file = name column = c output_file = name
//   AL n = intern_with_rule
//   AL n = extern_with_rule output-file
// A ")" right after a word ends it. A unit with "m^3/s", "m3/s" or "m3s"
// gives residual and maximum in m3/s, else in mm per step.
#include <ostream>
#include <string>
#include <vector>

namespace fq {

enum abstraction_mode : int {
    kAbstractionIntern = 3,
    kAbstractionExtern = 4,
    kAbstractionFromFile = 5,
    kAbstractionInternRule = 6,
    kAbstractionExternRule = 7,
};

struct abstraction_entry {
    int number = 0;
    int mode = 0;
    std::string output_file;  // modes 4, 5, 7
    std::string input_file;   // mode 5
    int column = 0;           // mode 5: 0 is the first value after the date
    double residual = 0.0, fraction = 0.0, maximum = 0.0;  // modes 3, 4
    bool in_m3s = false;      // residual and maximum given in m3/s
};

// The text of each AL entry of a routing description, from just after its
// "AL" to the next entry keyword.
std::vector<std::string> AbstractionEntryTexts(const std::string& description);

// text: the entry from just after "AL". A mode word outside the five, a
// missing key of from_file or a missing value of intern or extern is error
// 44; a missing number or "=" is 17.
abstraction_entry ParseAbstractionEntry(const std::string& text, std::ostream& os);

inline bool IsInternalAbstraction(int mode) { return mode == kAbstractionIntern || mode == kAbstractionInternRule; }
inline bool WritesAbstractionFile(int mode) {
    return mode == kAbstractionExtern || mode == kAbstractionFromFile || mode == kAbstractionExternRule;
}

}  // namespace fq
