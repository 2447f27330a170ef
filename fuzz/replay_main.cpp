// Replays a fuzz target's corpus without the fuzzer: every file of the
// folders on the command line is fed once through the target's entry point,
// so that the inputs of earlier findings stay fixed in every test run. A
// crash, a sanitizer report or a hang fails the run; so does a folder that
// holds no input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>...\n", argv[0]);
        return 2;
    }
    // Makes the folders absolute and enters the target's scratch folder.
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path folder = argv[i];
        std::error_code ec;
        std::vector<std::filesystem::path> inputs;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.is_regular_file()) inputs.push_back(e.path());
        if (ec || inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", folder.c_str());
            ++failures;
            continue;
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& p : inputs) {
            std::ifstream in(p, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot be opened\n", p.c_str());
                ++failures;
                continue;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // Named before the run, so that a crash shows its input.
            std::fprintf(stderr, "%s (%zu bytes)\n", p.c_str(), bytes.size());
            // A buffer of exactly the input's size, as the fuzzer gives it,
            // so that the sanitizers see a read past its end.
            const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
            std::copy(bytes.begin(), bytes.end(), data.get());
            LLVMFuzzerTestOneInput(data.get(), bytes.size());
        }
    }
    return failures == 0 ? 0 : 1;
}
