/*
 * Publishes a semaphore file in two moves, a complete temporary file and then a rename; every
 * failure is reported and thrown as the same code, with the temporary file removed if it had been
 * opened.
 */
#include "app/semaphore_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/error_codes.h"

namespace fq {

std::string TemporarySemaphorePath(const std::string& target) {
    // The slash stays with the folder: "out/ready" gives "out/", while a bare "ready" gives an
    // empty folder and so a path in the working directory.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return std::string(folder).append(kTemporarySemaphoreName);
}

void WriteSemaphoreFile(std::ostream& out, const std::string& target, const std::string& content) {
    const std::string temporary = TemporarySemaphorePath(target);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        out << "error creating semaphore file " << temporary << " (" << std::strerror(errno) << ")\n";
        throw kCouplingRenameFailed;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // Closed even after a short write, and its result counts: buffered bytes may reach the disk
    // only here, so a full disk can show up this late.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        out << "error writing semaphore file " << temporary << "\n";
        std::remove(temporary.c_str());
        throw kCouplingRenameFailed;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        out << "error renaming semaphore file " << temporary << " to " << target << " (" << std::strerror(errno)
            << ")\n";
        std::remove(temporary.c_str());
        throw kCouplingRenameFailed;
    }
}

}  // namespace fq
