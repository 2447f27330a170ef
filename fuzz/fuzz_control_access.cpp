// Positional reading of a compiled control file. The first line says what
// to do: its first word is the section key to find, each following letter
// one read in that section (d int, l long, f float, g double, s word,
// p word and int, c a cut of the last line rest by the last int and long).
#include <cstdio>
#include <string>

#include "framework/control_file_access.h"
#include "framework/modelobject.h"
#include "fuzz/fuzz_support.h"

namespace {

void Run(modelobject& mo, const std::string& key, const std::string& plan) {
    if (!mo.FindSection(key, plan.empty() || plan[0] != '?')) return;
    std::string rest, word;
    int i = 0, second = 0;
    long l = 0;
    float f = 0.0f;
    double g = 0.0;
    for (char step : plan) {
        switch (step) {
            case 'd': mo.ReadValue(mo.control_file, i, "int ", rest); break;
            case 'l': mo.ReadValue(mo.control_file, l, "long ", rest); break;
            case 'f': mo.ReadValue(mo.control_file, f, "float ", rest); break;
            case 'g': mo.ReadValue(mo.control_file, g, "double ", rest); break;
            case 's': mo.ReadValue(mo.control_file, word, "word ", rest, 64); break;
            case 'p': mo.ReadPair(mo.control_file, word, second, "pair ", rest, 64); break;
            case 'c': {
                std::string cut = rest;
                CutSubstring(cut, i, static_cast<int>(l));
                FindSubstring(rest, cut);
                break;
            }
            default: break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first = text.substr(0, text.find('\n'));
    const std::size_t blank = first.find_first_of(" \t");
    const std::string key = first.substr(0, blank);
    const std::string plan = blank == std::string::npos ? std::string() : first.substr(blank + 1, 64);

    fqfuzz::memory_file file(data, size);
    modelobject mo(fqfuzz::Null(), "run.$$$");
    mo.object_name = "fuzz";
    mo.control_file = file.get();
    try {
        Run(mo, key, plan);
    } catch (int) {
    }
    mo.control_file = nullptr;
    return 0;
}
