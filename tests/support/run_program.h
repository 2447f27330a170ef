#pragma once
// Helpers for end-to-end tests: a scratch folder and running a command.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fqtest {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string output;
};

// Runs a shell command, capturing its standard output and error.
inline ProgramResult RunCommand(const std::string& command) {
    ProgramResult r;
    std::FILE* p = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A fresh folder below the system's temporary folder, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("fq_test_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path path_;
};

// Runs the built program in a folder with the given arguments.
inline ProgramResult RunDarudizi(const std::filesystem::path& dir, const std::string& args) {
    return RunCommand("cd '" + dir.string() + "' && '" DARUDIZI_PATH "' " + args);
}

}  // namespace fqtest
