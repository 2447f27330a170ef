#pragma once
// The semaphore file that tells the external model that the grids of an
// exchange are written.
#include <ostream>
#include <string>

namespace fq {

inline constexpr char kTemporarySemaphoreName[] = "Fluvo_QOR_temporary_semaphore.file";

// The temporary file in the target's own folder, so that the rename stays
// on one file system.
std::string TemporarySemaphorePath(const std::string& target);

// Writes content, unchanged and without a line end, to a temporary file and
// renames it to target (replacing it), so that the external model never
// sees the file without its content. A file that cannot be written or
// renamed is reported and ends the run with 1002: otherwise both models
// would wait for each other for ever.
void WriteSemaphoreFile(std::ostream& out, const std::string& target, const std::string& content);

}  // namespace fq
