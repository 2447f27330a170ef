/*
 * Cuts a routing description into the texts of its AL entries and turns such a text into a checked
 * abstraction_entry. AbstractionEntryTexts finds the bounds by keyword. ParseAbstractionEntry then
 * reads from left to right with one position, which Word, AfterKey and Number move past what they
 * consumed, so the reads must keep the order of the text. A fault is reported on the stream and
 * then thrown as an error code, so no half-filled entry is returned.
 */
#include "routing/abstraction_entry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "framework/error_codes.h"
#include "framework/value_checks.h"
#include "routing/routing_description.h"

namespace fq {

namespace {

// The cast matters for letters outside ASCII: isspace is undefined for a negative char.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next word at or after pos, ended by a blank or a ")".
std::string Word(const std::string& t, std::size_t& pos) {
    while (pos < t.size() && IsBlank(t[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < t.size() && !IsBlank(t[pos]) && t[pos] != ')') ++pos;
    // At the end of the text, or directly before a ")", the word is empty; callers use that to
    // detect a missing value.
    const std::string w = t.substr(start, pos - start);
    // Stepping over the ")" keeps the next call from stopping at once with an empty word.
    if (pos < t.size() && t[pos] == ')') ++pos;
    return w;
}

// Holds references to the text and the stream, so a reader must not outlive either.
struct entry_reader {
    const std::string& text;
    int number;
    std::ostream& os;

    [[noreturn]] void Missing(const std::string& what) const {
        os << "abstraction " << number << ": no " << what << " found in\n AL" << text << "\n";
        throw fq::kMethodNotPossible;
    }
    // The word after key and the next "=" from pos on.
    std::string AfterKey(const char* key, std::size_t& pos) const {
        // The search only runs forward, so keys must stand in the order they are asked for; a key
        // placed earlier counts as missing. A failed search leaves k at npos, which passes on to
        // eq and needs just one test.
        const std::size_t k = text.find(key, pos);
        const std::size_t eq = k == std::string::npos ? k : text.find('=', k);
        if (eq == std::string::npos) Missing(std::string("\"") + key + " =\"");
        pos = eq + 1;
        const std::string w = Word(text, pos);
        if (w.empty()) Missing(std::string("value after \"") + key + " =\"");
        return w;
    }
    double Number(std::size_t& pos, const char* what) const {
        while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == ',')) ++pos;
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        // strtod stops at the first character that is no part of the number, so "0.5,2" yields 0.5
        // and the next call skips the comma.
        const double v = std::strtod(start, &end);
        if (end == start) Missing(what);
        pos += static_cast<std::size_t>(end - start);
        return v;
    }
};

bool IsM3s(const std::string& unit) {
    return unit.find("m^3/s") != std::string::npos || unit.find("m3/s") != std::string::npos ||
           unit.find("m3s") != std::string::npos;
}

}  // namespace

std::vector<std::string> AbstractionEntryTexts(const std::string& description) {
    std::vector<std::string> texts;
    for (std::size_t at = FindKeyword(description, "AL", 0); at != std::string::npos;
         at = FindKeyword(description, "AL", at + 2)) {
        const std::size_t from = at + 2;
        std::size_t to = description.size();
        // A keyword that does not occur gives npos, the largest size_t, so min leaves the bound
        // alone. The nearest keyword wins, and the last entry runs to the end of the description.
        for (const char* k : {"TG", "OL", "SUMTRIB", "ZL", "AL", "SP"}) to = std::min(to, FindKeyword(description, k, from));
        texts.push_back(description.substr(from, to - from));
    }
    return texts;
}

abstraction_entry ParseAbstractionEntry(const std::string& text, std::ostream& os) {
    abstraction_entry e;
    const char* start = text.c_str();
    char* end = nullptr;
    // Only the leading digits count here; what stands between the number and the "=" is not
    // checked.
    const long n = std::strtol(start, &end, 10);
    const std::size_t eq = text.find('=');
    if (end == start || eq == std::string::npos) {
        os << "no abstraction number and \"=\" found in the entry\n AL" << text << "\n";
        throw fq::kControlFileError;
    }
    e.number = static_cast<int>(n);
    const entry_reader r{text, e.number, os};
    std::size_t pos = eq + 1;
    // The mode must match as a whole word in lower case; a missing word is empty and ends in the
    // unsupported branch.
    const std::string mode = Word(text, pos);
    if (mode == "intern") {
        e.mode = kAbstractionIntern;
    } else if (mode == "extern") {
        e.mode = kAbstractionExtern;
    } else if (mode == "from_file") {
        e.mode = kAbstractionFromFile;
    } else if (mode == "intern_with_rule") {
        e.mode = kAbstractionInternRule;
    } else if (mode == "extern_with_rule") {
        e.mode = kAbstractionExternRule;
    } else {
        os << "the modus \"" << mode << "\" is not supported for abstraction " << e.number << "\n";
        throw fq::kMethodNotPossible;
    }
    // The file name stands before the three numbers, so it has to be consumed first, or Number
    // would try to read it as the residual.
    if (e.mode == kAbstractionExtern || e.mode == kAbstractionExternRule) {
        e.output_file = Word(text, pos);
        if (e.output_file.empty()) r.Missing("output file");
    }
    if (e.mode == kAbstractionFromFile) {
        e.input_file = r.AfterKey("input_file", pos);
        const std::string column = r.AfterKey("column", pos);
        char* cend = nullptr;
        const long c = std::strtol(column.c_str(), &cend, 10);
        if (cend == column.c_str()) r.Missing("column number after \"column =\"");
        // Testing the long before the cast to int keeps an oversized number from being cut to a
        // valid-looking column.
        if (c < 0 || c > 100000) {
            // A number that is read but no column: say so, not that none was found.
            value_place p;
            p.section = "abstraction " + std::to_string(e.number) + " (AL" + text + ")";
            p.name = "column";
            CheckCount(os, c, 0, 100000, p, kMethodNotPossible);
        }
        e.column = static_cast<int>(c);
        e.output_file = r.AfterKey("output_file", pos);
    }
    if (e.mode == kAbstractionIntern || e.mode == kAbstractionExtern) {
        e.residual = r.Number(pos, "residual flow");
        e.fraction = r.Number(pos, "abstraction fraction");
        e.maximum = r.Number(pos, "maximum abstraction");
        // The unit is optional: at the end of the text Word returns an empty string and the
        // amounts count as mm per step.
        e.in_m3s = IsM3s(Word(text, pos));
        // A negative residual or maximum, or a share beyond 1, would take
        // more than the river holds or give water back.
        const std::string entry = "[routing_model], abstraction " + std::to_string(e.number);
        CheckValue(os, e.residual, kNonNegative, {"", 0, entry, "residual flow"}, kMethodNotPossible);
        CheckValue(os, e.fraction, kFraction, {"", 0, entry, "abstraction fraction"}, kMethodNotPossible);
        CheckValue(os, e.maximum, kNonNegative, {"", 0, entry, "maximum abstraction"}, kMethodNotPossible);
    }
    return e;
}

}  // namespace fq
