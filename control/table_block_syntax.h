#pragma once
// Key = value blocks of the parameter tables: an entry's code and name, "{",
// assignments "key = value;" over one or more lines, "}". The table readers
// join the lines of an entry (line ends kept) into one block text and take
// every parameter out of it with these operations.
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fq {

// Thrown when a key is not in the block; the table readers turn it into
// their own message and error code.
struct table_key_missing : std::runtime_error {
    explicit table_key_missing(const std::string& key) : std::runtime_error(key) {}
};

// Thrown when a key's value does not hold the numbers it must: its index-th
// value (from 1) of count is missing, no number, not finite or too large.
struct table_value_unreadable : std::runtime_error {
    table_value_unreadable(const std::string& key, int index, int count, const std::string& found);
};

// Called from a handler: the reason of a table_value_unreadable being
// handled, after head, as a line of out; nothing for other exceptions.
void PrintUnreadableValue(std::ostream& out, const std::string& head);

// Separators of the day and horizon lists.
inline constexpr const char* kListDelimiters = "\t ;,";
// Separators of integer lists.
inline constexpr const char* kIntListDelimiters = ",;";

enum class key_occurrence { first, last };

// Position of the key as a whole key: preceded by "{", ";", white space or
// the start of the text and followed by white space, "=" or the end of the
// text, so that "ksat" is never found inside "ksat_topmodel". npos when
// absent.
std::size_t FindKey(const std::string& block, const std::string& key,
                    key_occurrence which = key_occurrence::first);
bool HasKey(const std::string& block, const std::string& key);

// The text between the first "=" after the key and the first ";" after the
// key. Without a ";" after the key, or with the ";" before the "=", it runs
// to the end of the block; without an "=" it is the text from the key up to
// the ";". Throws table_key_missing.
std::string FindKeyValue(const std::string& block, const std::string& key,
                         key_occurrence which = key_occurrence::first);

// Appends the tokens of text to tokens and returns how many tokens the list
// then holds. Leading delimiters are skipped before the first token only;
// two delimiters in a row give an empty token, a final delimiter none. A
// token that opens with a double quote (not itself a delimiter) runs to the
// closing unescaped quote, both quotes kept. Line ends count as white space:
// a delimiter set holding a blank or a tab also splits at "\n" and "\r".
int SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens);

// The optionally signed integer that token begins with (after white space);
// false when it begins with none or the number leaves the int range.
bool ParseLeadingInt(const std::string& token, int& value);

// The key's value read as one number; the rest of the value is a comment.
// Throws table_value_unreadable when it begins with no finite number.
void ReadKeyDouble(const std::string& block, const std::string& key, double& value);

// n numbers separated by white space into list[1..n], list[0] = list[n].
// list must hold n + 1 elements. A value that cannot be read, or fewer than
// n values (a comma ends the numbers), throws table_value_unreadable:
// taken as 0 it would pass unseen into the parameters.
void ReadKeyFloatList(const std::string& block, const std::string& key, float* list, int n);

// The integers of the key's value split at ",;": list[0] = count,
// list[1..count] the values; tokens that are no integer are skipped.
void ReadKeyIntList(const std::string& block, const std::string& key, std::vector<int>& list, int& count);

// The integers among the tokens of the key's value split at "\t ;," (and
// line ends), in order; tokens that begin with no integer are not counted.
std::vector<int> ReadKeyIntTokens(const std::string& block, const std::string& key);

}  // namespace fq
