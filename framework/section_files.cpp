#include "framework/section_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "framework/end_write_hook.h"
#include "framework/restart_set.h"
#include "framework/whole_file.h"

namespace fq {
namespace {

struct gathered {
    std::unique_ptr<whole_file> file;
    bool failed = false;
    // Begun anew at the end of a run: it opens with the restart set's head
    // and ends with its list. Each section is then written to memory first
    // (section), so that the sections it holds are known without reading
    // the temporary file back.
    bool set = false;
    std::FILE* section = nullptr;
    char* text = nullptr;
    std::size_t size = 0;
    std::vector<std::string> sections;

    gathered() = default;
    gathered(const gathered&) = delete;
    gathered& operator=(const gathered&) = delete;
    ~gathered() { DropSection(); }

    void DropSection() {
        if (section != nullptr) std::fclose(section);
        std::free(text);
        section = nullptr;
        text = nullptr;
        size = 0;
    }
    // The section written to memory goes to the file; false when it
    // cannot be written.
    bool TakeSection() {
        if (section == nullptr) return true;
        bool ok = std::fflush(section) == 0;
        if (ok) {
            SectionsIn(text, size, sections);
            ok = std::fwrite(text, 1, size, file->get()) == size;
        }
        DropSection();
        return ok;
    }
    std::FILE* OpenSection() {
        if (section == nullptr) section = open_memstream(&text, &size);
        return section;
    }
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

std::FILE* Writer(gathered& g) {
    if (g.failed) return nullptr;
    return g.set ? g.OpenSection() : g.file->get();
}

void Fail(gathered& g) {
    g.DropSection();
    g.file->Discard();
    g.failed = true;
}

// The list of the restart set behind the sections; false when the last
// section or the list cannot be written.
bool EndWithList(gathered& g, const std::vector<end_file>& set) {
    if (!g.TakeSection()) return false;
    WriteRestartSetList(g.file->get(), g.sections, set);
    EndWriteEvent();
    return true;
}

}  // namespace

std::FILE* BeginSection(const std::string& path, bool anew) {
    if (held) EndWriteEvent();
    auto at = files.find(path);
    if (at != files.end() && !anew) return Writer(at->second);
    files.erase(path);
    gathered& g = files[path];
    g.file = std::make_unique<whole_file>();
    g.failed = !g.file->Open(path) || (!anew && !CopyInto(path, g.file->get()));
    if (g.failed) g.file->Discard();
    g.set = held && anew && !g.failed;
    if (g.set) {
        WriteRestartSetHead(g.file->get());
        g.sections.push_back(kRestartSetHead);
    }
    std::FILE* f = Writer(g);
    if (f == nullptr && !g.failed) Fail(g);
    return f;
}

bool EndSection(const std::string& path) {
    auto at = files.find(path);
    if (at == files.end() || at->second.failed) return false;
    gathered& g = at->second;
    whole_file& f = *g.file;
    // A full disk shows here already, so that the section's writer names it.
    if (!g.TakeSection() || std::fflush(f.get()) != 0 || std::ferror(f.get()) != 0) {
        Fail(g);
        return false;
    }
    if (held) return true;
    const bool ok = f.Commit() == whole_file::status::ok;
    files.erase(at);
    return ok;
}

void HoldSectionFiles() {
    files.clear();
    held = true;
    // Begun at the last step, unless the run ended without one.
    if (!EndWritingBegun()) BeginEndWriting();
}

bool CommitSectionFiles(std::ostream& os) {
    // What the submodels wrote is final: the list goes behind the
    // sections, and the file that holds it is renamed last of all.
    const std::vector<end_file> set = EndRestartSet();
    bool ok = true;
    for (auto& [path, g] : files) {
        if (g.failed) continue;  // reported by the section's writer
        if (g.set && !EndWithList(g, set)) {
            os << "error writing " << path << ": " << Cause(whole_file::status::write_failed)
               << "; the file stays as it was\n";
            Fail(g);
            ok = false;
            continue;
        }
        EndWriteEvent();
        const whole_file::status s = g.file->Commit();
        if (s == whole_file::status::ok) continue;
        const int error = errno;
        os << "error writing " << path << ": " << Cause(s) << " (" << std::strerror(error)
           << "); the file stays as it was\n";
        ok = false;
    }
    files.clear();
    held = false;
    ArmEndWriteEvents(false);
    return ok;
}

void DropSectionFiles() {
    files.clear();
    held = false;
    EndRestartSet();
    ArmEndWriteEvents(false);
}

}  // namespace fq
