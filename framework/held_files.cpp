#include "framework/held_files.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/error_codes.h"

namespace fq {
namespace {

struct held_creation {
    const void* owner;
    std::string path;
    std::function<void()> create;
};

// One application is set up at a time, on the main thread.
bool held = false;
std::vector<held_creation> queue;
std::vector<std::string> inputs;

std::filesystem::path Normal(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec) return std::filesystem::path(name).lexically_normal();
    const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (Normal(a) == Normal(b)) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

void HoldNewFiles() {
    queue.clear();
    inputs.clear();
    held = true;
}

void CreateHeldFiles(std::ostream& os) {
    for (const held_creation& c : queue)
        for (const std::string& in : inputs)
            if (SameFile(c.path, in)) {
                os << "the output file \"" << c.path << "\" is the input file \"" << in
                   << "\" of this run: writing it would destroy the input; choose another name for the output\n";
                throw kControlFileError;
            }
    held = false;
    inputs.clear();
    std::vector<held_creation> waiting;
    waiting.swap(queue);
    for (held_creation& c : waiting) c.create();
}

void DropHeldFiles() {
    held = false;
    queue.clear();
    inputs.clear();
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

void NoteInputFile(const std::string& path) {
    if (!held || path.empty()) return;
    for (const std::string& p : inputs)
        if (p == path) return;
    inputs.push_back(path);
}

bool FilesHeld() { return held; }

}  // namespace fq
