#pragma once
// Shared pieces of the fuzz targets: a private scratch folder that is also
// the working folder (modell.log lands there), input written to a file, a
// control file held in memory, and a stream that swallows every message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace fqfuzz {

class null_buffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Messages are the readers' business; the fuzzer looks only for crashes,
// hangs and sanitizer reports.
inline std::ostream& Null() {
    static null_buffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

// Makes a scratch folder below /dev/shm (or TMPDIR, or /tmp), enters it and
// silences std::cout, which the read dump of the control-file access uses.
inline void EnterScratchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string tmpl = base + "/fq_fuzz_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
        std::perror("fuzz scratch folder");
        std::abort();
    }
    static std::streambuf* const console = std::cout.rdbuf(Null().rdbuf());
    static std::string folder = tmpl;
    // Registered after the silent buffer was made, so run before it goes:
    // std::cout must not flush into a destroyed buffer at exit.
    std::atexit([] {
        std::cout.rdbuf(console);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

// Writes the input to name in the scratch folder.
inline void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// The input as an open control file, read from memory.
class memory_file {
public:
    memory_file(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size),
          f_(text_.empty() ? std::fopen("/dev/null", "r") : fmemopen(text_.data(), text_.size(), "r")) {
        if (f_ == nullptr) std::abort();
    }
    ~memory_file() { std::fclose(f_); }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::string text_;
    std::FILE* f_;
};

}  // namespace fqfuzz

// Each target program includes this header once. Before the first input the
// target moves into its scratch folder; relative corpus and artifact paths
// of the command line are made absolute first, as the fuzzer reads and
// writes them later.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return 0;
    auto absolute = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : std::string(here) + "/" + p; };
    kept.reserve(static_cast<std::size_t>(*argc));
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0 && a[0] != '-') {
            a = absolute(a);
        } else {
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
                const std::string f(flag);
                if (a.rfind(f, 0) == 0) a = f + absolute(a.substr(f.size()));
            }
        }
        kept.push_back(a);
    }
    for (std::string& a : kept) args.push_back(a.data());
    args.push_back(nullptr);
    *argv = args.data();
    fqfuzz::EnterScratchFolder();
    return 0;
}
