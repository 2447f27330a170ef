#include "framework/restart_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "framework/content_hash.h"
#include "framework/end_write_hook.h"

namespace fq {
namespace {

// The last step writes grids from both parallel sections of the step (the
// evapotranspiration's and the groundwater's): the notes are locked. The
// beginning and the end of the end writing are on the main thread.
std::atomic<bool> recording{false};
std::mutex lock;
std::vector<end_file> noted;

end_file& Entry(const std::string& path) {
    auto at = std::find_if(noted.begin(), noted.end(), [&](const end_file& e) { return e.name == path; });
    if (at != noted.end()) return *at;
    noted.push_back({path});
    return noted.back();
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void BeginEndWriting() {
    {
        const std::lock_guard<std::mutex> held(lock);
        noted.clear();
    }
    recording = true;
    ArmEndWriteEvents(true);
}

bool EndWritingBegun() { return recording; }

std::vector<end_file> EndRestartSet() {
    recording = false;
    std::vector<end_file> files;
    {
        const std::lock_guard<std::mutex> held(lock);
        files.swap(noted);
    }
    // By name: the order in which two sections wrote their grids is the
    // threads' and must not change the file.
    std::sort(files.begin(), files.end(), [](const end_file& a, const end_file& b) { return a.name < b.name; });
    return files;
}

void NoteEndFileOpened(const std::string& path) {
    if (!recording) return;
    const std::lock_guard<std::mutex> held(lock);
    Entry(path).written = false;
}

void NoteEndFileWritten(const std::string& path) noexcept {
    if (!recording) return;
    end_file e{path};
    // Read back in a parallel section perhaps: nothing may leave it. A file
    // that cannot be read back stands as not written.
    try {
        e.written = HashFile(path, e.hash, e.bytes);
        const std::lock_guard<std::mutex> held(lock);
        Entry(path) = e;
    } catch (...) {
    }
}

void WriteRestartSetHead(std::FILE* f) {
    std::fprintf(f, "%s\nthe files written with this file and its sections are listed in its last section %s\n\n",
                 kRestartSetHead, kRestartSetList);
}

void WriteRestartSetList(std::FILE* f, const std::vector<std::string>& sections, const std::vector<end_file>& files) {
    std::fprintf(f, "%s\n%zu sections before this one:", kRestartSetList, sections.size());
    for (const std::string& s : sections) std::fprintf(f, " %s", s.c_str());
    std::fprintf(f, "\n%zu files written with this file (bytes, content hash, name):\n", files.size());
    for (const end_file& e : files) {
        if (e.written)
            std::fprintf(f, "%llu %s %s\n", static_cast<unsigned long long>(e.bytes), HashText(e.hash).c_str(),
                         e.name.c_str());
        else
            std::fprintf(f, "none none %s\n", e.name.c_str());
    }
    std::fputc('\n', f);
}

std::string SectionOfLine(const std::string& line) {
    const std::size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') return {};
    const std::size_t close = line.find(']', open);
    return close == std::string::npos ? std::string() : line.substr(open, close - open + 1);
}

void SectionsIn(const char* text, std::size_t size, std::vector<std::string>& sections) {
    for (std::size_t i = 0; i < size;) {
        const void* nl = std::memchr(text + i, '\n', size - i);
        const std::size_t end = nl == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nl) - text);
        // Only a line's start can open a section.
        const std::string s = SectionOfLine(std::string(text + i, std::min(end - i, std::size_t{512})));
        if (!s.empty()) sections.push_back(s);
        i = end + 1;
    }
}

bool ScanSections(const std::string& path, section_scan& scan) {
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    scan = section_scan{};
    // Only a line's start can open a section: the rest of a long row of
    // values is skipped, except in the list, which is kept whole.
    constexpr std::size_t kLineStart = 512;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::string line;
    bool in_list = false;
    const auto end_line = [&] {
        ++scan.lines;
        const std::string s = SectionOfLine(line);
        if (!s.empty()) {
            scan.sections.push_back({s, scan.lines});
            in_list = s == kRestartSetList;
            if (in_list) scan.list.clear();
        } else if (in_list) {
            scan.list.push_back(line);
        }
        line.clear();
    };
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f.get())) > 0;) {
        for (std::size_t i = 0; i < n;) {
            const char* from = buffer.data() + i;
            const void* nl = std::memchr(from, '\n', n - i);
            const std::size_t length =
                nl == nullptr ? n - i : static_cast<std::size_t>(static_cast<const char*>(nl) - from);
            const std::size_t room = in_list ? length : kLineStart - std::min(kLineStart, line.size());
            line.append(from, std::min(length, room));
            i += length;
            if (nl == nullptr) break;
            end_line();
            ++i;
        }
    }
    if (!line.empty()) end_line();
    return std::ferror(f.get()) == 0;
}

}  // namespace fq
