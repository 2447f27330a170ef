#pragma once
// Reading the positional sections of a control file: one value per line,
// the value first and a description after it. The scanners follow the C
// library's formatted input (white space, blank lines included, is skipped;
// the longest possible prefix is taken, with one character of look-ahead)
// but read words of any length and never write past a buffer.
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>

namespace fq {

// Each scanner returns 1 when a value was converted, 0 when the input does
// not match and EOF when the file ended before anything but white space.
int ScanInt(std::FILE* f, int& value);    // also 0 when out of the int range
int ScanLong(std::FILE* f, long& value);  // also 0 when out of the long range
int ScanFloat(std::FILE* f, float& value);
int ScanDouble(std::FILE* f, double& value);
int ScanWord(std::FILE* f, std::string& word);

// The rest of the current line, through its line end (kept, as the C
// library's line reader keeps it); any length.
void ReadRestOfLine(std::FILE* f, std::string& rest);

// True when the next line that is not blank begins with the word keyword
// (compared exactly); the keyword is then consumed and the position stands
// after it. Otherwise the position is kept, so that any other text stays
// for whoever reads on. For the optional lines a section may end with.
bool TakeKeywordLine(std::FILE* f, const std::string& keyword);

// Lines from the current position to the end of the file (a last line
// without line end counts); the position is kept.
long LinesLeft(std::FILE* f);

// Rewinds and searches for a line whose first word equals key. True when
// found; the file then stands at the line after the key's line. A key on
// the last line of a file without a final line end counts as not found.
bool SeekSection(std::FILE* f, const std::string& key);

// The key of the last section header ("[name]" as a line's first word)
// that stands before the current line; "" when none. The position is kept.
std::string SectionBefore(std::FILE* f);

// The 1-based line of the current position; the position is kept.
long CurrentLine(std::FILE* f);

// The report written when a value cannot be read: the file and the line of
// the unreadable value, the read status, the format, the first character of
// the last line rest, the target's address and the next word of the file
// (which is consumed).
void WriteReadDump(std::ostream& dump, int status, const char* format, const std::string& line,
                   const void* target, std::FILE* f, const std::string& path);

}  // namespace fq

// Offset of the first occurrence of pattern in text, counted from 0; 0 when
// absent (a match at offset 0 gives 0 too).
int FindSubstring(const std::string& text, const std::string& pattern);

// Keeps the characters at positions start to start + n (fewer when the text
// ends earlier); unchanged when start or n is negative or start lies beyond
// the text.
std::string& CutSubstring(std::string& buffer, int start, int n);
