/*
 * Turns the text of one routing description into channel entries, reservoir texts and keyword
 * counts. JoinDescription first gathers the lines into one string and leaves the following line
 * with the caller; ParseDescription then counts the keywords and runs a cursor over the string
 * once for each kind of channel. The counts steer these loops, and both rest on FindKeyword, so
 * they agree on what an entry is. Values are found by their order behind the keyword, not by their
 * labels. A failure is written to the stream and thrown as an error code.
 */
#include "routing/routing_description.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace fq {

namespace {

// Path characters belong to names, so the AL in "data/AL.txt" is no keyword. The cast is needed
// because isalnum is undefined for negative char values.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '/' || c == '\\' ||
           c == '-';
}

// Both neighbours must be foreign to names; the start and end of the text count as borders. A
// digit is a name character, so "OL 5" holds the keyword and "OL5" does not.
bool IsToken(const std::string& text, std::size_t at, std::size_t length) {
    if (at > 0 && IsNameCharacter(text[at - 1])) return false;
    const std::size_t end = at + length;
    return end >= text.size() || !IsNameCharacter(text[end]);
}

// Counts the characters before the '\n'; a '\r' counts as one of them.
constexpr std::size_t kMaxLine = 1198;

// "&" is missing here, so a line that holds only further SUMTRIB members does not continue a
// description.
const char* const kKeywords[] = {"TG", "OL", "SUMTRIB", "ZL", "AL", "SP"};

// A cursor over the joined text: each read starts where the previous ended.
class cursor {
public:
    cursor(const std::string& text, int number, std::ostream& os) : text_(text), number_(number), os_(os) {}

    // Without a further keyword the cursor goes to the end of the text, where the next read finds
    // nothing and ends in Missing instead of reading an old value again.
    void MoveAfterKeyword(const std::string& keyword) {
        const std::size_t at = FindKeyword(text_, keyword, pos_);
        pos_ = at == std::string::npos ? text_.size() : at + keyword.size();
    }
    void MoveTo(std::size_t p) { pos_ = p; }
    std::size_t Position() const { return pos_; }

    // strtol skips leading blanks and stops at the first character that is no digit, so "12abc"
    // gives 12 and leaves the cursor on "abc". errno is cleared first because strtol sets it only
    // on overflow; the explicit limits matter where long is wider than int.
    int Int(const char* what) {
        const char* start = text_.c_str() + pos_;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(start, &end, 10);
        if (end == start || errno == ERANGE || v < -2147483647L || v > 2147483647L) Missing(what);
        pos_ += static_cast<std::size_t>(end - start);
        return static_cast<int>(v);
    }
    // An overflowing number comes back as infinity without an error here; the range is left to
    // CheckValues, which sees each value read this way.
    float Float(const char* what) {
        const char* start = text_.c_str() + pos_;
        char* end = nullptr;
        const float v = std::strtof(start, &end);
        if (end == start) Missing(what);
        pos_ += static_cast<std::size_t>(end - start);
        return v;
    }
    // The value after the next "=".
    float ValueAfterEquals(const char* what) {
        // Label and unit before the "=" are skipped unread, so only the order of the values
        // counts.
        const std::size_t at = text_.find('=', pos_);
        if (at == std::string::npos) Missing(what);
        pos_ = at + 1;
        return Float(what);
    }
    std::string WordAfterEquals(const char* what) {
        const std::size_t at = text_.find('=', pos_);
        if (at == std::string::npos) Missing(what);
        pos_ = at + 1;
        return Word(what);
    }
    // A word ends at white space, so a file name with a blank in it would be cut there.
    std::string Word(const char* what) {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == start) Missing(what);
        return text_.substr(start, pos_ - start);
    }

    // Being noreturn, it lets the callers use the position or number after their test without a
    // further branch.
    [[noreturn]] void Missing(const char* what) {
        os_ << "routing description " << number_ << ": no " << what << " found in\n" << text_ << "\n";
        throw fq::kControlFileError;
    }

private:
    // A reference, not a copy: the text must outlive the cursor.
    const std::string& text_;
    int number_;
    std::ostream& os_;
    std::size_t pos_ = 0;
};

// Each call moves the cursor behind the value it read, so these statements must keep the order in
// which the values stand in the control file.
channel_values TenValues(cursor& c) {
    channel_values v;
    v.kh = c.ValueAfterEquals("storage constant kh");
    v.kv = c.ValueAfterEquals("storage constant kv");
    v.width_main = c.ValueAfterEquals("width of the main channel");
    v.width_flood = c.ValueAfterEquals("width of the flood plains");
    v.depth_main = c.ValueAfterEquals("depth of the main channel");
    v.manning_main = c.ValueAfterEquals("roughness of the main channel");
    v.manning_flood = c.ValueAfterEquals("roughness of the flood plains");
    v.slope = c.ValueAfterEquals("slope");
    v.length = c.ValueAfterEquals("channel length");
    v.area = c.ValueAfterEquals("catchment area of the channel");
    return v;
}

// Values that are not positive take their defaults when the table is
// built; what no default can mend is refused here.
void CheckValues(const routing_description& d, std::ostream& os) {
    const std::string where = "[routing_model], routing description " + std::to_string(d.number);
    CheckValue(os, d.tg_area, kAnyFinite, {"", 0, where, "catchment area of the TG (AE)"}, kControlFileError);
    // The TG's reference area is its area divided by this factor.
    CheckValue(os, d.rel_factor, kPositive, {"", 0, where, "relative area factor of the TG (AE2)"},
               kControlFileError);
    for (const channel_entry& e : d.channels) {
        const char* kind = e.kind == channel_kind::zl ? "ZL " : e.kind == channel_kind::sumtrib ? "SUMTRIB " : "OL ";
        const std::string channel = where + ", " + kind + std::to_string(e.code);
        const channel_values& v = e.values;
        const std::pair<const char*, float> values[] = {
            {"kh", v.kh},       {"kv", v.kv},          {"width of the main channel", v.width_main},
            {"width of the flood plains", v.width_flood}, {"depth of the main channel", v.depth_main},
            {"roughness of the main channel", v.manning_main},
            {"roughness of the flood plains", v.manning_flood}, {"slope", v.slope},
            {"channel length", v.length}, {"catchment area of the channel", v.area}};
        for (const auto& [name, value] : values) CheckValue(os, value, kAnyFinite, {"", 0, channel, name}, kControlFileError);
        if (e.inflow_mode == kInflowConstant)
            CheckValue(os, e.inflow_value, kNonNegative, {"", 0, channel, "constant inflow [m3/s]"}, kControlFileError);
    }
}

}  // namespace

// "&" may touch its numbers, as in "3&4", where the token test would reject it. After a rejected
// hit the search goes on one character further.
std::size_t FindKeyword(const std::string& text, const std::string& keyword, std::size_t from) {
    const bool whole = keyword != "&";
    for (std::size_t at = text.find(keyword, from); at != std::string::npos; at = text.find(keyword, at + 1))
        if (!whole || IsToken(text, at, keyword.size())) return at;
    return std::string::npos;
}

int CountKeyword(const std::string& text, const std::string& keyword) {
    int n = 0;
    for (std::size_t at = FindKeyword(text, keyword, 0); at != std::string::npos;
         at = FindKeyword(text, keyword, at + 1))
        ++n;
    return n;
}

// Adds to what is there, so one object can sum up several texts; a fresh count needs a fresh
// object.
void keyword_counts::Add(const std::string& text) {
    ol += CountKeyword(text, "OL");
    amp += CountKeyword(text, "&");
    sumtrib += CountKeyword(text, "SUMTRIB");
    zl += CountKeyword(text, "ZL");
    al += CountKeyword(text, "AL");
    sp += CountKeyword(text, "SP");
}

bool IsDescriptionLine(const std::string& line) {
    for (const char* k : kKeywords)
        if (FindKeyword(line, k, 0) != std::string::npos) return true;
    return false;
}

// ch is an int because EOF must differ from every character value. A last line without a line end
// still returns true, with ended false.
bool ReadLine(std::FILE* f, std::string& line, bool& ended) {
    line.clear();
    ended = false;
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
        line.push_back(static_cast<char>(ch));
        if (ch == '\n') {
            ended = true;
            return true;
        }
    }
    return !line.empty();
}

// The lines "TG 5", "OL 3" and "[next]" give the text " TG 5 OL 3" and leave "[next]" with its
// line end in line. The first line is taken without a keyword test, so the caller must have
// checked it.
std::string JoinDescription(std::FILE* f, std::string& line, std::ostream& os) {
    std::string text;
    for (;;) {
        // Lines keep to 1198 characters and their line end.
        if (line.empty() || line.back() != '\n' || line.size() > kMaxLine + 1) {
            os << "string is too long (max. " << 1200 << " chars):\n" << line << "\n";
            throw fq::kRoutingLineTooLong;
        }
        // The '\n' goes first and then a '\r' before it, so both kinds of line end give the same
        // text.
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The blank keeps the lines apart; without it a line ending in 5 and a following OL would
        // join to "5OL", which is no token.
        text.append(" ").append(line);
        bool ended = false;
        if (!ReadLine(f, line, ended)) {
            os << "unexpected end of control file reached reading routing descriptions\n";
            throw fq::kSeriesStartMissing;
        }
        // TG is asked for first because it is a description keyword too; otherwise the next
        // subbasin would be joined to this one.
        if (FindKeyword(line, "TG", 0) != std::string::npos || !IsDescriptionLine(line)) return text;
    }
}

routing_description ParseDescription(const std::string& text, int number, std::ostream& os) {
    routing_description d;
    d.number = number;
    d.text = text;
    d.counts.Add(text);
    cursor c(text, number, os);
    c.MoveAfterKeyword("TG");
    d.tg_code = c.Int("subbasin code after TG");
    d.tg_area = c.ValueAfterEquals("catchment area of the TG");
    d.rel_factor = c.ValueAfterEquals("relative area factor of the TG");

    // Every kind starts again at the front, since entries of different kinds may be mixed in the
    // text.
    c.MoveTo(0);
    for (int k = 0; k < d.counts.ol; ++k) {
        channel_entry e;
        c.MoveAfterKeyword("OL");
        e.code = c.Int("subbasin code after OL");
        e.values = TenValues(c);
        d.channels.push_back(e);
    }
    c.MoveTo(0);
    for (int k = 0; k < d.counts.sumtrib; ++k) {
        channel_entry e;
        e.kind = channel_kind::sumtrib;
        c.MoveAfterKeyword("SUMTRIB");
        e.code = c.Int("subbasin code after SUMTRIB");
        const std::size_t open = text.find('(', c.Position());
        if (open == std::string::npos) c.Missing("\"(\" after the members of SUMTRIB");
        const std::size_t resume = c.Position();
        // Only an "&" before the bracket separates members: "SUMTRIB 3 & 4 & 5 (" gives code 3 and
        // members 4 and 5.
        for (std::size_t amp = text.find('&', resume); amp != std::string::npos && amp < open;
             amp = text.find('&', amp + 1)) {
            c.MoveTo(amp + 1);
            e.members.push_back(c.Int("subbasin code after &"));
        }
        c.MoveTo(resume);
        e.values = TenValues(c);
        d.channels.push_back(e);
    }
    c.MoveTo(0);
    for (int k = 0; k < d.counts.zl; ++k) {
        channel_entry e;
        e.kind = channel_kind::zl;
        c.MoveAfterKeyword("ZL");
        e.code = c.Int("inflow number after ZL");
        // The mode decides how much follows it: a number for constant, file name, start row and
        // column for extern, nothing for intern. All of it must be consumed before TenValues looks
        // for the next "=". The comparison is case-sensitive.
        e.inflow_word = c.WordAfterEquals("mode of the inflow");
        if (e.inflow_word == "constant") {
            e.inflow_mode = kInflowConstant;
            e.inflow_value = c.Float("constant inflow");
        } else if (e.inflow_word == "extern") {
            e.inflow_mode = kInflowExtern;
            e.inflow_file = c.Word("file name of the extern inflow");
            const int row = c.Int("start row of the extern inflow");
            e.start_row = row;
            e.column = c.Int("column of the extern inflow");
        } else if (e.inflow_word == "intern") {
            e.inflow_mode = kInflowIntern;
        } else {
            os << "the modus \"" << e.inflow_word << "\" is not supported for inflow " << e.code << "\n";
            throw fq::kRoutingModeUnknown;
        }
        e.values = TenValues(c);
        d.channels.push_back(e);
    }
    c.MoveTo(0);
    for (int k = 0; k < d.counts.sp; ++k) {
        c.MoveAfterKeyword("SP");
        // The piece runs to the end of the whole text, so with two SP entries the first piece
        // contains the second as well.
        d.reservoirs.push_back(text.substr(c.Position()));
    }
    CheckValues(d, os);
    return d;
}

}  // namespace fq
