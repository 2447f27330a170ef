#include "framework/section_files.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>

#include "framework/whole_file.h"

namespace fq {
namespace {

struct gathered {
    std::unique_ptr<whole_file> file;
    bool failed = false;
};

// The end of a run releases its submodels on the main thread, one after
// the other.
bool held = false;
std::map<std::string, gathered> files;

bool CopyInto(const std::string& path, std::FILE* to) {
    std::FILE* from = std::fopen(path.c_str(), "rb");
    if (from == nullptr) return true;  // nothing held before
    char buffer[65536];
    bool ok = true;
    for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;)
        ok = std::fwrite(buffer, 1, n, to) == n;
    ok = ok && std::ferror(from) == 0;
    std::fclose(from);
    return ok;
}

const char* Cause(whole_file::status s) {
    switch (s) {
        case whole_file::status::write_failed: return "a write failed (check disk space)";
        case whole_file::status::close_failed: return "it could not be closed (check disk space)";
        case whole_file::status::rename_failed: return "the whole new file could not be renamed over it";
        case whole_file::status::ok: break;
    }
    return "";
}

}  // namespace

std::FILE* BeginSection(const std::string& path, bool anew) {
    auto at = files.find(path);
    if (at != files.end() && !anew) return at->second.failed ? nullptr : at->second.file->get();
    gathered& g = files[path];
    g.file = std::make_unique<whole_file>();
    g.failed = !g.file->Open(path) || (!anew && !CopyInto(path, g.file->get()));
    if (g.failed) g.file->Discard();
    return g.failed ? nullptr : g.file->get();
}

bool EndSection(const std::string& path) {
    auto at = files.find(path);
    if (at == files.end() || at->second.failed) return false;
    whole_file& f = *at->second.file;
    // A full disk shows here already, so that the section's writer names it.
    if (std::fflush(f.get()) != 0 || std::ferror(f.get()) != 0) {
        f.Discard();
        at->second.failed = true;
        return false;
    }
    if (held) return true;
    const bool ok = f.Commit() == whole_file::status::ok;
    files.erase(at);
    return ok;
}

void HoldSectionFiles() {
    DropSectionFiles();
    held = true;
}

bool CommitSectionFiles(std::ostream& os) {
    bool ok = true;
    for (auto& [path, g] : files) {
        if (g.failed) continue;  // reported by the section's writer
        const whole_file::status s = g.file->Commit();
        if (s == whole_file::status::ok) continue;
        const int error = errno;
        os << "error writing " << path << ": " << Cause(s) << " (" << std::strerror(error)
           << "); the file stays as it was\n";
        ok = false;
    }
    files.clear();
    held = false;
    return ok;
}

void DropSectionFiles() {
    files.clear();
    held = false;
}

}  // namespace fq
