#pragma once
// Error codes shared by components of several folders; the program prints
// and exits with these numbers, so they never change.

namespace fq {
inline constexpr int kOutOfMemory = 1;
// A file could not be closed after reading or writing.
inline constexpr int kCloseFailed = 11;
// No free entry is left in the grid table.
inline constexpr int kGridTableFull = 12;
// A section or value of the control file is missing or cannot be used.
inline constexpr int kControlFileError = 17;
// A grid file cannot be opened, read or closed.
inline constexpr int kGridFileNotOpened = 21;
inline constexpr int kGridFileUnreadable = 22;
inline constexpr int kGridFileNotClosed = 23;
// The (compiled) control file cannot be opened.
inline constexpr int kControlFileNotOpened = 28;
// An entry of a parameter table (land use, soil, irrigation ...) cannot be read.
inline constexpr int kParameterTableError = 29;
// A grid a component needs is not registered, or not in the form it needs.
inline constexpr int kGridMissing = 33;
// Any failure that carries no code of its own.
inline constexpr int kUnexpectedFailure = 103;
// Another run holds the working folder: a second run would write over the
// first one's files.
inline constexpr int kFolderInUse = 104;
}  // namespace fq
