/*
 * Turns the text of a schedule line into dates and amounts appended to an irrigation_type_class.
 * ParseSchedulePhrases finds each "starting from", reads the numbers at fixed distances behind the
 * keywords with int_at, double_at and date_at, and steps through the calendar with advance. The
 * "to" form adds its dates first and sets their amounts once their number is known; the "times"
 * form knows the amount from the start. A fault ends the parsing at once, with the dates of
 * earlier phrases still in the type, so the caller has to discard the type when ok is false.
 */
#include "control/irrigation_phrases.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "control/irrigation_type_class.h"

namespace fq {

const char* const kIrrigationPhraseHelp =
    "there are 2 possibilities:\n"
    "1.: \"starting from MM DD with XX mm to MM DD with YY mm every ZZ day\"\n"
    "2.: \"starting from MM DD with XX mm AA times every ZZ days\"\n"
    " where MM and DD are Month and day, XX is the first irrigation amount \n"
    " per irrigation event in mm/day, ZZ is the time step (e.g. every 4 days..),\n"
    " YY is the last irrigation amount in mm/day (it is linearly interpolated)\n"
    " and AA is a repeat counter (only in the secound format).\n"
    " The model recognises both formats by the different formats by analysing the\n"
    " key-words \"starting from\", \"to\" and \"times\"\n"
    " note: there may be defined multiple irrigation schemes in one row,\n"
    " but they have to be of the same type (1. or 2.) \n"
    " and they have to be seperated by a semicolon (;)\n";

namespace {

const std::string kStart = "starting from";

// An int read like the C library's "%d" from offset on; end receives the
// offset after it.
bool int_at(const std::string& s, std::size_t offset, long& value, std::size_t* end = nullptr) {
    // An offset equal to the size is allowed: it points at the terminating null, where strtol
    // finds no digits and the call fails in the normal way.
    if (offset > s.size()) return false;
    const char* begin = s.c_str() + offset;
    char* stop = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would spoil
    // a good number.
    errno = 0;
    const long v = std::strtol(begin, &stop, 10);
    if (stop == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = v;
    if (end != nullptr) *end = static_cast<std::size_t>(stop - s.c_str());
    return true;
}

bool double_at(const std::string& s, std::size_t offset, double& value) {
    if (offset > s.size()) return false;
    const char* begin = s.c_str() + offset;
    char* stop = nullptr;
    // No range is checked, and strtod also accepts "inf" and "nan"; ReadIrrigationTable checks the
    // amounts after parsing.
    const double v = std::strtod(begin, &stop);
    if (stop == begin) return false;
    value = v;
    return true;
}

// Month and day after offset, limited to a date of the calendar.
bool date_at(const std::string& s, std::size_t offset, const int days_per_month[13], long& month, long& day) {
    std::size_t next = 0;
    if (!int_at(s, offset, month, &next) || !int_at(s, next, day)) return false;
    // The month is limited before it serves as an index into days_per_month. With 28 days in
    // February, 2 31 becomes 2 28, and 13 5 becomes 12 5.
    month = month < 1 ? 1 : (month > 12 ? 12 : month);
    const long length = days_per_month[month];
    day = day < 1 ? 1 : (day > length ? length : day);
    return true;
}

// ZZ days on; a step may cross several months.
void advance(long& month, long& day, long step, const int days_per_month[13]) {
    day += step;
    // With a 31-day January, 30 January plus 5 gives day 35, which becomes 4 February; month 12 is
    // followed by 1.
    while (day > days_per_month[month]) {
        day -= days_per_month[month];
        month = month % 12 + 1;
    }
}

long day_of_year(long month, long day, const int days_per_month[13]) {
    long d = day;
    for (long m = 1; m < month; ++m) d += days_per_month[m];
    return d;
}

// Days from one date forward to the other, across the turn of the year
// when the second comes earlier in the year.
long days_forward(long m1, long d1, long m2, long d2, const int days_per_month[13]) {
    long span = day_of_year(m2, d2, days_per_month) - day_of_year(m1, d1, days_per_month);
    // 1 November to 1 February in a 365-day year is 32 - 305 = -273, hence 92 days. Equal dates
    // give 0, not a full year.
    if (span < 0) span += day_of_year(12, days_per_month[12], days_per_month);
    return span;
}

phrase_result fail(std::string note = {}) { return {false, std::move(note)}; }

phrase_result step_below_one(long step) {
    return fail("the step ZZ of \"every ZZ days\" must be at least 1 day (here " + std::to_string(step) + ")\n");
}

}  // namespace

phrase_result ParseSchedulePhrases(const std::string& text, const int days_per_month[13],
                                   irrigation_type_class& type) {
    std::size_t pos = text.find(kStart);
    if (pos == std::string::npos) return fail();
    // Phrases are told apart by this keyword alone; the semicolon between them is not looked for.
    for (; pos != std::string::npos; pos = text.find(kStart, pos + kStart.size())) {
        // rest runs to the end of the text, not of the phrase, so a keyword of a later phrase is
        // found too. This is why phrases of both forms cannot share a line: a "times" phrase
        // before a "to" phrase would be read as a "to" phrase.
        const std::string rest = text.substr(pos);
        if (rest.find("to") == std::string::npos && rest.find("times") == std::string::npos) return fail();
        long month = 0, day = 0;
        if (!date_at(rest, kStart.size() + 1, days_per_month, month, day)) return fail();
        const std::size_t with = rest.find("with");
        if (with == std::string::npos) return fail();
        const std::string from_with = rest.substr(with);
        double first_amount = 0.0;
        if (!double_at(from_with, 5, first_amount)) return fail();
        // Index of this phrase's first date; dates of earlier phrases lie below it and must keep
        // their amounts.
        const int s = type.tabcnt + 1;

        const std::size_t to = from_with.find("to");
        if (to != std::string::npos) {
            const std::string from_to = from_with.substr(to);
            long end_month = 0, end_day = 0;
            if (!date_at(from_to, 3, days_per_month, end_month, end_day)) return fail();
            const std::size_t with2 = from_to.find("with");
            double last_amount = 0.0;
            if (with2 == std::string::npos || !double_at(from_to, with2 + 5, last_amount)) return fail();
            const std::size_t every = from_to.find("every", with2);
            long step = 0;
            if (every == std::string::npos || !int_at(from_to, every + 6, step)) return fail();
            // A step of 0 would never carry offset past span, and the loop below would not end.
            if (step < 1) return step_below_one(step);

            type.AddDate(month, day, first_amount);
            // A step that jumps over the end date ends the phrase as well.
            const long span = days_forward(month, day, end_month, end_day, days_per_month);
            // A start later in the same month than the end, such as 20 May to 10 May, gives the
            // start date only and does not run round the year.
            bool ended = month == end_month && day > end_day;
            // 1 May to 10 May every 4 days has span 9: offsets 4 and 8 add 5 and 9 May, and 12
            // ends the loop. An offset equal to span is kept, so the end date itself can be a
            // date.
            for (long offset = step; !ended; offset += step) {
                advance(month, day, step, days_per_month);
                ended = (month == end_month && day > end_day) || offset > span;
                if (!ended) type.AddDate(month, day, 0.0);
            }
            const int e = type.tabcnt;
            // A single date takes the last amount; the weights below would divide by e - s = 0.
            if (e == s) {
                type.amount[static_cast<std::size_t>(s)] = last_amount;
            } else {
                // Replaces the 0.0 placeholders. Three dates from 10 to 30 mm get 10, 20 and 30,
                // so the last amount falls on the last date kept, even when that lies before the
                // end date.
                for (int p = s; p <= e; ++p)
                    type.amount[static_cast<std::size_t>(p)] =
                        static_cast<double>(p - s) / (e - s) * last_amount +
                        static_cast<double>(e - p) / (e - s) * first_amount;
            }
        } else if (from_with.find("times") != std::string::npos) {
            const std::size_t mm = from_with.find("mm");
            long count = 0;
            if (mm == std::string::npos || !int_at(from_with, mm + 3, count)) return fail();
            const std::size_t every = from_with.find("every", mm);
            long step = 0;
            if (every == std::string::npos || !int_at(from_with, every + 6, step)) return fail();
            if (count < 1)
                return fail("the count AA of \"AA times\" must be at least 1 (here " + std::to_string(count) + ")\n");
            if (step < 1) return step_below_one(step);
            // The dates recur every year, so past a year's days every
            // further date repeats one of the phrase that the schedule
            // meets first: a huge count must not size the table.
            const long kept = std::min(count, day_of_year(12, days_per_month[12], days_per_month));
            type.AddDate(month, day, first_amount);
            // Starts at 2 because the start date already counts as the first: 3 times every 10
            // days from 1 May gives 1, 11 and 21 May.
            for (long j = 2; j <= kept; ++j) {
                advance(month, day, step, days_per_month);
                type.AddDate(month, day, first_amount);
            }
        } else {
            // Reached when the keyword found by the first test stands only before "with".
            return fail("none of the keywords \"to\" or \"times\" could be found!\n");
        }
    }
    return {};
}

}  // namespace fq
