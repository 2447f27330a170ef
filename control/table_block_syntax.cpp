/*
 * Takes parameters out of an entry's block text, scanning the text afresh on each request, so no
 * state is kept between calls. FindKey locates a whole key, FindKeyValue cuts out the text of its
 * assignment, and the ReadKey functions turn that text into numbers. The floating-point readers
 * use a string stream and throw at the first value they cannot use, while the integer readers
 * split the text into tokens and pass over those that begin with no integer. A missing key leaves
 * each of these readers as table_key_missing, thrown by FindKeyValue.
 */
#include "control/table_block_syntax.h"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace fq {
namespace {

// The cast is needed because std::isspace is undefined for negative values, which bytes above 127
// have where char is signed.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Expects the key's text to stand at p already, so p + length is at most the block's size and only
// the two neighbouring characters need a look.
bool whole_key_at(const std::string& block, std::size_t p, std::size_t length) {
    if (p > 0) {
        const char before = block[p - 1];
        if (before != '{' && before != ';' && !is_space(before)) return false;
    }
    const std::size_t end = p + length;
    return end == block.size() || block[end] == '=' || is_space(block[end]);
}

}  // namespace

std::size_t FindKey(const std::string& block, const std::string& key, key_occurrence which) {
    // std::string::find matches an empty string at any position, so an empty key is answered as
    // absent before the search.
    if (key.empty()) return std::string::npos;
    std::size_t found = std::string::npos;
    // Hits inside longer words are stepped over: for key "n" in "min = 1; n = 2" the hit at 2 is
    // refused because "i" stands before it, and the one at 9 is taken. Asking for the last
    // occurrence scans on to the end of the block.
    for (std::size_t p = block.find(key); p != std::string::npos; p = block.find(key, p + 1)) {
        if (!whole_key_at(block, p, key.size())) continue;
        found = p;
        if (which == key_occurrence::first) break;
    }
    return found;
}

bool HasKey(const std::string& block, const std::string& key) {
    return FindKey(block, key) != std::string::npos;
}

std::string FindKeyValue(const std::string& block, const std::string& key, key_occurrence which) {
    const std::size_t p = FindKey(block, key, which);
    if (p == std::string::npos) throw table_key_missing(key);
    const std::size_t e = block.find('=', p);
    const std::size_t s = block.find(';', p);
    if (e == std::string::npos) return block.substr(p, s == std::string::npos ? std::string::npos : s - p);
    if (s == std::string::npos || s < e) return block.substr(e + 1);
    return block.substr(e + 1, s - e - 1);
}

int SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens) {
    const bool line_ends = delimiters.find_first_of("\t ") != std::string::npos;
    auto is_delimiter = [&](char c) {
        return delimiters.find(c) != std::string::npos || (line_ends && (c == '\n' || c == '\r'));
    };
    const bool quotes = !is_delimiter('"');
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size && is_delimiter(text[pos])) ++pos;
    while (pos < size) {
        if (quotes && text[pos] == '"') {
            std::size_t close = pos + 1;
            for (; close < size; ++close) {
                if (text[close] != '"') continue;
                // A quote after a single backslash belongs to the token; after two backslashes it
                // closes the token, because the second backslash is the escaped character.
                const bool escaped = text[close - 1] == '\\' && !(close >= 2 && text[close - 2] == '\\');
                if (!escaped) break;
            }
            if (close >= size) {
                // Without a closing quote the rest of the text, opening quote included, becomes
                // the last token.
                tokens.push_back(text.substr(pos));
                break;
            }
            tokens.push_back(text.substr(pos, close - pos + 1));
            pos = close + 2;  // the character after the quote is its delimiter
            continue;
        }
        std::size_t end = pos;
        while (end < size && !is_delimiter(text[end])) ++end;
        tokens.push_back(text.substr(pos, end - pos));
        // Steps over exactly one delimiter, which is what keeps empty tokens: "a,,b" split at ","
        // gives "a", "" and "b", while "a," leaves pos at the size and ends the loop.
        pos = end + 1;
    }
    return static_cast<int>(tokens.size());
}

bool ParseLeadingInt(const std::string& token, int& value) {
    const char* begin = token.c_str();
    while (is_space(*begin)) ++begin;
    const char* digits = begin + ((*begin == '+' || *begin == '-') ? 1 : 0);
    // strtol returns 0 for text without digits, so this test keeps "abc" from passing as the
    // number 0. "12abc" is accepted as 12.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    // ERANGE catches what does not fit a long, the int limits what does not fit an int where long
    // is wider. On refusal value keeps its old content.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

namespace {

std::string UnreadableText(const std::string& key, int index, int count, const std::string& found) {
    std::string what = "value " + std::to_string(index);
    if (count > 1) what += " of " + std::to_string(count);
    what += " of \"" + key + "\" ";
    return what + (found.empty() ? "is missing" : "cannot be read as a number: \"" + found + "\"");
}

// The next number of in, or the throw that names the token found there.
template <class T>
T NextNumber(std::istringstream& in, const std::string& key, int index, int count) {
    T v{};
    if (in >> v && std::isfinite(v)) return v;
    // A failed extraction blocks further reads until the state is cleared; only then can the
    // offending token be fetched for the message.
    in.clear();
    std::string found;
    in >> found;
    if (found.empty() && std::isinf(v)) found = "too large";
    throw table_value_unreadable(key, index, count, found);
}

}  // namespace

table_value_unreadable::table_value_unreadable(const std::string& key, int index, int count, const std::string& found)
    : std::runtime_error(UnreadableText(key, index, count, found)) {}

void PrintUnreadableValue(std::ostream& out, const std::string& head) {
    try {
        // Rethrows the exception in flight to find out its type. With no exception being handled
        // this would end the program through std::terminate.
        throw;
    } catch (const table_value_unreadable& e) {
        out << head << e.what() << '\n';
    } catch (...) {
    }
}

void ReadKeyDouble(const std::string& block, const std::string& key, double& value) {
    std::istringstream in(FindKeyValue(block, key));
    value = NextNumber<double>(in, key, 1, 1);
}

void ReadKeyFloatList(const std::string& block, const std::string& key, float* list, int n) {
    std::istringstream in(FindKeyValue(block, key));
    // Clearing first means that a throw at value i leaves zeros from list[i] on, not values of an
    // earlier read.
    for (int i = 0; i <= n; ++i) list[i] = 0.0f;
    for (int i = 1; i <= n; ++i) list[i] = NextNumber<float>(in, key, i, n);
    // With n = 3 and the value "1 2 3" the list becomes 3, 1, 2, 3. With n = 0 only list[0] is
    // touched, and a negative n touches nothing.
    if (n >= 0) list[0] = list[n];
}

void ReadKeyIntList(const std::string& block, const std::string& key, std::vector<int>& list, int& count) {
    std::vector<std::string> tokens;
    SplitString(FindKeyValue(block, key), kIntListDelimiters, tokens);
    // Slot 0 is reserved for the count, so the values start at index 1: "3, x, 5" ends as 2, 3, 5
    // with count 2.
    list.assign(1, 0);
    for (const std::string& t : tokens) {
        int v = 0;
        if (ParseLeadingInt(t, v)) list.push_back(v);
    }
    count = static_cast<int>(list.size()) - 1;
    list[0] = count;
}

std::vector<int> ReadKeyIntTokens(const std::string& block, const std::string& key) {
    std::vector<std::string> tokens;
    SplitString(FindKeyValue(block, key), kListDelimiters, tokens);
    std::vector<int> values;
    for (const std::string& t : tokens) {
        int v = 0;
        if (ParseLeadingInt(t, v)) values.push_back(v);
    }
    return values;
}

}  // namespace fq
