/*
 * Composes the note as a single line, with the names joined as in prose and dates written like
 * "31.12.2020, hour 24".
 */
#include "app/data_end_note.h"

namespace fq {

namespace {

std::string Text(const calendar_date& d) {
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year) + ", hour " +
           std::to_string(d.hour);
}

}  // namespace

std::string DataEndNote(const std::vector<std::string>& names, const calendar_date& last, const calendar_date& end) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name takes " and " in place of the comma: two names give "a and b", three "a, b
        // and c".
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return "the data of " + list + " end on " + Text(last) + ", before the end date " + Text(end) +
           " of [model_time]: the run ended after that step; add the records up to the end date, or set the end "
           "date to " + Text(last) + "\n";
}

}  // namespace fq
