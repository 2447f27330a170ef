#include "control/irrigation_table_reader.h"

#include <memory>
#include <string>

#include "control/irrigation_phrases.h"
#include "control/irrigation_type_class.h"
#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/modelobject.h"
#include "framework/value_checks.h"

namespace fq {
namespace {

// mm a day: negative amounts would take water out of the cells, and none
// that a field is given comes near a metre (nor, then, beyond a float).
constexpr value_bounds kIrrigationAmount = Between(0.0, 1000.0);

constexpr std::size_t kMaxNameLength = 50;

// The head of type k: code, name, method, origin, psi_dry and psi_wet.
// Returns the entry's name for the messages of its values.
std::string read_type_head(std::ostream& out, std::FILE* f, int k, irrigation_type_class& t) {
    int code = 0, method = 0, origin = 0;
    std::string name;
    double dry = 0.0, wet = 0.0;
    const bool complete = ScanInt(f, code) == 1 && ScanWord(f, name) == 1 && name.size() <= kMaxNameLength &&
                          ScanInt(f, method) == 1 && ScanInt(f, origin) == 1 && ScanDouble(f, dry) == 1 &&
                          ScanDouble(f, wet) == 1;
    if (!complete) {
        out << "for irrigation code " << k
            << ": code, name, method, origin, psi_dry, psi_wet\ncould not be read correctly\n";
        throw fq::kParameterTableError;
    }
    t.code = code;
    t.name = name;
    t.method = method;
    t.origin = origin;
    const std::string entry = "[irrigation_table], irrigation type " + std::to_string(code);
    t.psi_dry = CheckValue(out, dry, kAnyFinite, {"", 0, entry, "psi_dry"}, kParameterTableError);
    t.psi_wet = CheckValue(out, wet, kAnyFinite, {"", 0, entry, "psi_wet"}, kParameterTableError);
    return entry;
}

// The schedule of a dates type: the count, then month, day and amount of
// each date.
void read_dates(std::ostream& out, std::FILE* f, int k, const std::string& entry, irrigation_type_class& t) {
    int count = 0;
    // Reading on without the count would take the dates for the
    // next types.
    if (ScanInt(f, count) != 1 || count < 0) {
        out << "for irrigation code " << k << ": tabcnt could not be read correctly\n";
        throw fq::kParameterTableError;
    }
    t.month.assign(1, 0);
    t.day.assign(1, 0);
    t.amount.assign(1, 0.0);
    for (int j = 1; j <= count; ++j) {
        long m = 0, d = 0;
        double mm = 0.0;
        if (ScanLong(f, m) != 1 || ScanLong(f, d) != 1 || ScanDouble(f, mm) != 1) {
            out << "for irrigation code " << k << " month[" << j << "] or day[" << j << "] or amount[" << j
                << "] could not be read\n";
            throw fq::kParameterTableError;
        }
        const value_place at{"", 0, entry, "date " + std::to_string(j)};
        CheckDate(out, 2000, m, d, -1, at, kParameterTableError);  // any year: 29 February exists
        t.AddDate(m, d, CheckValue(out, mm, kIrrigationAmount,
                                   {"", 0, entry, "amount of date " + std::to_string(j)}, kParameterTableError));
    }
}

// The schedule of a phrases type, from the rest of its line.
void read_phrases(modelobject& reader, int k, const std::string& entry, irrigation_type_class& t,
                  const std::function<void(int)>& description_error) {
    std::ostream& out = *reader.out;
    std::string line;
    ReadRestOfLine(reader.control_file, line);
    const phrase_result r = ParseSchedulePhrases(line, reader.days_per_month, t);
    if (!r.ok) {
        out << r.note;
        description_error(k);
        throw fq::kParameterTableError;
    }
    for (std::size_t j = 1; j < t.amount.size(); ++j)
        CheckValue(out, t.amount[j], kIrrigationAmount, {"", 0, entry, "amount of date " + std::to_string(j)},
                   kParameterTableError);
}

}  // namespace

void PrintIrrigationDescriptionError(std::ostream& out, int k) {
    out << "irrigation description for irrigation type " << k << " is wrong \n" << kIrrigationPhraseHelp;
}

irrigation_type_class* ReadIrrigationTable(modelobject& reader, const std::function<void(int)>& description_error) {
    std::ostream& out = *reader.out;
    std::FILE* f = reader.control_file;
    reader.FindSection("[irrigation_table]", true);
    std::string rest;
    int n = 0;
    reader.ReadValue(f, n, "number of irrigation types in [irrigation_table] of ", rest);
    if (n < 0) {
        out << "irrigation table: the number of irrigation types must not be negative (here " << n << ")\n";
        throw fq::kParameterTableError;
    }
    // Every type takes a line at least: a count beyond the lines left must
    // not size the table.
    if (const long left = LinesLeft(f); n > left) {
        out << "irrigation table: " << n << " irrigation types, but the control file ends after " << left
            << " more lines\n";
        throw fq::kParameterTableError;
    }
    std::unique_ptr<irrigation_type_class[]> table(new irrigation_type_class[static_cast<std::size_t>(n) + 1]);
    table[0].code = n;
    for (int k = 1; k <= n; ++k) table[k].code = k;

    for (int k = 1; k <= n; ++k) {
        irrigation_type_class& t = table[k];
        const std::string entry = read_type_head(out, f, k, t);
        if (t.method == kIrrigationDates) read_dates(out, f, k, entry, t);
        else if (t.method == kIrrigationPhrases) read_phrases(reader, k, entry, t, description_error);
    }
    return table.release();
}

void DeleteIrrigationTable(irrigation_type_class*& table) {
    delete[] table;
    table = nullptr;
}

}  // namespace fq
