#pragma once
// The schedule phrases of an irrigation type, one or more per line:
//   "starting from MM DD with XX mm to MM DD with YY mm every ZZ day"
//   "starting from MM DD with XX mm AA times every ZZ days"
// The first gives dates every ZZ days up to the end date with amounts from
// XX to YY, the second AA dates every ZZ days with XX each.
#include <string>

class irrigation_type_class;

namespace fq {

struct phrase_result {
    bool ok = true;
    std::string note;  // printed before the description error, may be empty
};

// Appends the dates of every phrase of text to type. days_per_month[1..12]
// are the month lengths. A phrase that does not follow either form (or
// asks for a step or count below 1) gives ok = false.
phrase_result ParseSchedulePhrases(const std::string& text, const int days_per_month[13],
                                   irrigation_type_class& type);

// The text printed for a phrase that cannot be read: the two forms.
extern const char* const kIrrigationPhraseHelp;

}  // namespace fq
