/*
 * Turns a failed open into advice by testing the folder first and the error code second; the first
 * test that matches decides the line. The file system is queried after the failure, so the caller
 * must pass the errno it saved from the open.
 */
#include "framework/output_open_failure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fq {

std::string OutputOpenFailure(const std::string& path, int error) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    // A bare file name has no parent path and stands for the current folder.
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    const std::string of = " of the output file \"" + path + "\"";
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return "the folder \"" + folder + "\"" + of +
               " does not exist: create it, or change the path in the control file\n";
    if (!fs::is_directory(folder, ec))
        return "\"" + folder + "\"" + of + " is not a folder: change the path in the control file\n";
    if (error == EACCES || error == EPERM || error == EROFS) {
        // An existing file that is no directory is itself what refused the write; otherwise
        // creating it in the folder was refused.
        if (fs::exists(file, ec) && !fs::is_directory(file, ec))
            return "the output file \"" + path +
                   "\" exists and is not writable: change its permissions, or the path in the control file\n";
        return "the folder \"" + folder + "\"" + of +
               " is not writable: change its permissions, or the path in the control file\n";
    }
    return "the output file \"" + path + "\" could not be created: " + std::strerror(error) + "\n";
}

}  // namespace fq
