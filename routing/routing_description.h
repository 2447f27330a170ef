#pragma once
// The routing descriptions of "[routing_model]": one per routed subbasin
// (TG), joined from its TG line and the entry lines after it, and the
// entries read out of the joined text.
//
// Keywords count only as whole tokens, so that names in free text ("POOL.dat",
// "SPRING") add no entries; "&" (the SUMTRIB separator) counts wherever it
// stands. Values follow the next "=" of the text.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "routing/wq_table.h"

namespace fq {

// Whole-token occurrences of keyword in text; for "&" every occurrence.
int CountKeyword(const std::string& text, const std::string& keyword);
// Offset of the next whole-token occurrence at or after from; npos when none.
std::size_t FindKeyword(const std::string& text, const std::string& keyword, std::size_t from);

struct keyword_counts {
    int ol = 0, zl = 0, al = 0, sp = 0, sumtrib = 0, amp = 0;
    void Add(const std::string& text);
};

// Whether a line takes part in the routing descriptions: any of TG, OL,
// SUMTRIB, ZL, AL, SP as a token.
bool IsDescriptionLine(const std::string& line);

enum class channel_kind { ol, sumtrib, zl };

enum inflow_mode : int { kInflowConstant = 1, kInflowIntern = 3, kInflowExtern = 4 };

struct channel_entry {
    channel_kind kind = channel_kind::ol;
    int code = 0;              // source subbasin code (SUMTRIB: first member; ZL: the inflow number)
    std::vector<int> members;  // SUMTRIB: the further members
    int inflow_mode = 0;       // ZL only
    std::string inflow_word;   // ZL only: the mode as written
    float inflow_value = 0.0f; // ZL constant [m3/s]
    std::string inflow_file;   // ZL extern: the series, its start row and discharge column
    long start_row = 0;
    int column = 0;
    channel_values values;
};

struct routing_description {
    int number = 0;  // 1-based in the control file
    int tg_code = 0;
    float tg_area = 0.0f;    // [km2]
    float rel_factor = 0.0f;
    keyword_counts counts;
    std::vector<channel_entry> channels;  // OL, then SUMTRIB, then ZL, each in text order
    std::vector<std::string> reservoirs;  // per SP entry in text order, the text after its "SP"
    std::string text;
};

// Reads one description from f: line holds its TG line (read before) and
// receives the line after the description, which the caller tests for the
// next TG. A line without line end is error 40, the end of the file after a
// line error 38. The rest of a line after a read is kept by the caller.
std::string JoinDescription(std::FILE* f, std::string& line, std::ostream& os);

// The TG and the channels of a joined text. A missing number or "=" is
// error 17 naming the description; an unknown inflow mode is 42.
routing_description ParseDescription(const std::string& text, int number, std::ostream& os);

// A line of any length with its line end; false at the end of the file
// before any character. ended tells whether the line end was there.
bool ReadLine(std::FILE* f, std::string& line, bool& ended);

}  // namespace fq
