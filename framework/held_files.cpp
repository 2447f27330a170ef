#include "framework/held_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/error_codes.h"
#include "framework/folder_locks.h"
#include "framework/run_log.h"
#include "framework/whole_file.h"

namespace fq {
namespace {

struct held_creation {
    const void* owner;
    std::string path;
    std::function<void()> create;
};

// A file read (input) or written after the set-up (output); state: what the
// read filled or the write writes, when it is a start state.
struct noted_file {
    std::string path;
    std::string what;
    const void* state = nullptr;
};

// One application is set up at a time, on the main thread.
bool held = false;
std::vector<held_creation> queue;
std::vector<noted_file> inputs;
std::vector<noted_file> outputs;
std::size_t last_read = static_cast<std::size_t>(-1);  // the input the last note added

struct dated_output {
    dated_name name;
    std::string what;
};
std::vector<dated_output> dated;
long period[6] = {};  // start year, month, day, end year, month, day
std::string compiled_control_file;  // written before any check, read by the set-up

std::filesystem::path Normal(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec) return std::filesystem::path(name).lexically_normal();
    const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

// A file by its normalised absolute path and, when it exists, its device
// and inode (another name of the same file: a link, another spelling).
struct file_identity {
    std::filesystem::path normal;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

file_identity IdentityOf(const std::string& name) {
    file_identity id;
    id.normal = Normal(name);
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

bool Same(const file_identity& a, const file_identity& b) {
    return a.normal == b.normal || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
}

std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether name could be one of the dated output's names: a and b are two of
// them whose dates differ in every digit.
bool MayBeDated(const std::string& a, const std::string& b, const std::string& name) {
    if (a.size() != b.size() || name.size() != a.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i] ? name[i] != a[i] : (name[i] < '0' || name[i] > '9')) return false;
    }
    return true;
}

bool LeapYear(long y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Calls f(year, month, day) for every day of the run period.
template <class F>
void ForEachDay(F&& f) {
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long y = period[0], m = period[1], d = period[2];
    if (m < 1 || m > 12 || d < 1) return;
    const auto within = [&] {
        return y < period[3] || (y == period[3] && (m < period[4] || (m == period[4] && d <= period[5])));
    };
    // A bound on the days, whatever the period holds.
    for (long n = 0; n < 400L * 366 && within(); ++n) {
        f(y, m, d);
        if (++d > kDays[m] + (m == 2 && LeapYear(y) ? 1 : 0)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
}

void Clear() {
    queue.clear();
    inputs.clear();
    outputs.clear();
    dated.clear();
    compiled_control_file.clear();
    last_read = static_cast<std::size_t>(-1);
}

[[noreturn]] void Refuse(std::ostream& os, const std::string& out_path, const std::string& out_what,
                         const noted_file& in) {
    os << "the output file \"" << out_path << "\" (" << out_what << ") is the input file \"" << in.path << "\" ("
       << in.what << ") of this run: writing it would destroy the input; choose another name for the output\n";
    throw kControlFileError;
}

// Before the first file is written: every folder the run writes into is
// held, so that a run that another run writes into is refused first.
void LockOutputFolders(std::ostream& os) {
    for (const held_creation& c : queue) LockFolderOf(os, c.path, "a file the run creates at its start");
    for (const noted_file& o : outputs) LockFolderOf(os, o.path, o.what);
    // A dated name keeps its folder whatever the date.
    for (const dated_output& o : dated) LockFolderOf(os, o.name(1111, 11, 11, 111), o.what);
}

// The files that are the run's own: its log and compiled control file are
// no input (the readers of the compiled file aside), no input has the name
// of a temporary file, and no file the run replaces is one nobody may write.
void CheckOwnFiles(std::ostream& os, const std::vector<file_identity>& read) {
    const noted_file log{kRunLogName, "the run's log, appended to", nullptr};
    const noted_file compiled{compiled_control_file, "the compiled control file, written at the start", nullptr};
    const file_identity log_id = IdentityOf(log.path);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const noted_file& in = inputs[i];
        if (Same(log_id, read[i])) Refuse(os, log.path, log.what, in);
        if (!compiled.path.empty() && in.what != "the compiled control file" && SameFile(compiled.path, in.path))
            Refuse(os, compiled.path, compiled.what, in);
        if (whole_file::IsTemporaryName(FileNamePart(in.path))) {
            os << "the input file \"" << in.path << "\" (" << in.what
               << ") has the name of a temporary file of the run, which a later run removes; rename it\n";
            throw kControlFileError;
        }
    }
    std::vector<std::string> replaced;
    for (const held_creation& c : queue) replaced.push_back(c.path);
    for (const noted_file& o : outputs) replaced.push_back(o.path);
    for (const std::string& path : replaced)
        if (whole_file::IsReadOnly(path)) {
            os << "the output file \"" << path
               << "\" is read-only: the run would replace it; make it writable, remove it or choose another name\n";
            throw kResultFileFailed;
        }
}

// A kill leaves whole files' temporary files in the folders written to:
// those of the log, the compiled control file and the planned outputs.
void SweepOwnFolders(std::ostream& os) {
    std::vector<std::filesystem::path> folders = {Normal(kRunLogName).parent_path()};
    if (!compiled_control_file.empty()) folders.push_back(Normal(compiled_control_file).parent_path());
    for (const noted_file& o : outputs) folders.push_back(Normal(o.path).parent_path());
    for (const dated_output& o : dated) folders.push_back(Normal(o.name(2000, 1, 1, 0)).parent_path());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::string> notes;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    for (const std::filesystem::path& f : folders) {
        // Named as the user would: relative to the working folder within it.
        const std::filesystem::path within = ec ? std::filesystem::path() : f.lexically_relative(here);
        const bool inside = !within.empty() && *within.begin() != "..";
        whole_file::SweepLeftovers(inside ? within.string() : f.string(), notes);
    }
    std::string text;
    for (const std::string& n : notes) text += n + "\n";
    if (text.empty()) return;
    os << text;
    AppendToRunLog(text, os);
}

}  // namespace

void NoteCompiledControlFile(const std::string& path) { compiled_control_file = path; }

bool SameFile(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && Same(IdentityOf(a), IdentityOf(b));
}

void HoldNewFiles() {
    Clear();
    held = true;
}

void CreateHeldFiles(std::ostream& os) {
    std::vector<file_identity> read;
    read.reserve(inputs.size());
    for (const noted_file& in : inputs) read.push_back(IdentityOf(in.path));
    for (const held_creation& c : queue) {
        const file_identity id = IdentityOf(c.path);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (Same(id, read[i])) Refuse(os, c.path, "a file the run creates at its start", inputs[i]);
    }
    // A start state may be rewritten by what was read from it, and by
    // nothing else.
    for (const noted_file& o : outputs) {
        const file_identity id = IdentityOf(o.path);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if ((o.state == nullptr || o.state != inputs[i].state) && Same(id, read[i]))
                Refuse(os, o.path, o.what, inputs[i]);
    }
    for (const dated_output& o : dated) {
        const std::string a = FileNamePart(o.name(1111, 11, 11, 111));
        const std::string b = FileNamePart(o.name(2222, 2, 22, 222));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!MayBeDated(a, b, FileNamePart(inputs[i].path))) continue;
            ForEachDay([&](long y, long m, long d) {
                for (long h = 0; h <= 24; ++h) {
                    const std::string name = o.name(y, m, d, h);
                    if (Same(IdentityOf(name), read[i])) Refuse(os, name, o.what, inputs[i]);
                }
            });
        }
    }
    CheckOwnFiles(os, read);
    // Held before the sweep: no other run writes into a folder swept.
    LockOutputFolders(os);
    SweepOwnFolders(os);
    held = false;
    std::vector<held_creation> waiting;
    waiting.swap(queue);
    Clear();
    for (held_creation& c : waiting) c.create();
}

void DropHeldFiles() {
    held = false;
    Clear();
}

void CreateWhenSetUp(const void* owner, const std::string& path, std::function<void()> create) {
    if (!held) {
        create();
        return;
    }
    queue.push_back({owner, path, std::move(create)});
}

void WithdrawHeldFiles(const void* owner) {
    if (queue.empty()) return;
    std::erase_if(queue, [owner](const held_creation& c) { return c.owner == owner; });
}

void NoteInputFile(const std::string& path, const std::string& what) {
    if (!held) return;
    last_read = static_cast<std::size_t>(-1);
    if (path.empty()) return;
    for (const noted_file& p : inputs)
        if (p.path == path && p.state == nullptr) return;
    last_read = inputs.size();
    inputs.push_back({path, what, nullptr});
}

void NoteInputReadInto(const std::string& path, const void* state) {
    if (!held || path.empty()) return;
    // A file read before as something else stays noted as that.
    if (last_read < inputs.size() && inputs[last_read].path == path) {
        inputs[last_read].state = state;
        return;
    }
    for (const noted_file& p : inputs)
        if (p.path == path && p.state == state) return;
    last_read = inputs.size();
    inputs.push_back({path, "a start state", state});
}

void NoteOutputFile(const std::string& path, const std::string& what, const void* state) {
    if (!held || path.empty()) return;
    outputs.push_back({path, what, state});
}

void NoteDatedOutputFile(dated_name name, const std::string& what) {
    if (!held || !name) return;
    dated.push_back({std::move(name), what});
}

void NoteRunPeriod(long start_year, long start_month, long start_day, long end_year, long end_month, long end_day) {
    const long p[6] = {start_year, start_month, start_day, end_year, end_month, end_day};
    std::copy(p, p + 6, period);
}

std::vector<std::string> StartStatesRead() {
    std::vector<std::string> read;
    for (const noted_file& in : inputs)
        if (in.state != nullptr) read.push_back(in.path);
    return read;
}

bool FilesHeld() { return held; }

}  // namespace fq
