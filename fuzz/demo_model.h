#pragma once
// The example basin, built once per fuzz program in its scratch folder: the
// readers under test then run against the subbasins, channels and soil
// columns of a real model instead of a hand-made one.
#include <filesystem>
#include <string>

#include "app/modapuzr.h"
#include "fuzz/fuzz_support.h"

namespace fqfuzz {

inline ModellApplication& DemoModel() {
    static ModellApplication* app = [] {
        EnterScratchFolder();
        const std::filesystem::path demo = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "demo";
        for (const auto& e : std::filesystem::directory_iterator(demo)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".cntrl" || ext == ".asc" || ext == ".txt")
                std::filesystem::copy_file(e.path(), e.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        static char program[] = "darudizi";
        static char control[] = "demo.cntrl";
        static char* argv[] = {program, control, nullptr};
        try {
            return new ModellApplication(Null(), 2, argv, 1);
        } catch (int code) {
            std::fprintf(stderr, "the example basin does not build (error %d)\n", code);
            std::abort();
        }
    }();
    return *app;
}

}  // namespace fqfuzz
