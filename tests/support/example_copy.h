#pragma once
// A shipped example basin copied into a scratch folder, so that its relative
// paths hold and its output lands there, with helpers to break it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace fqtest {

class ExampleCopy {
public:
    // example: a folder below examples/; control: its control file.
    ExampleCopy(const std::string& example, std::string control) : control_(std::move(control)) {
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(FQ_SOURCE_DIR) / "examples" /
                                                                 example)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".cntrl" || ext == ".asc" || ext == ".txt")
                std::filesystem::copy_file(e.path(), dir / e.path().filename());
        }
    }

    // Replaces the first occurrence of from in a file; false when absent.
    bool Replace(const std::string& file, const std::string& from, const std::string& to) const {
        std::string text = dir.Read(file);
        const auto at = text.find(from);
        if (at == std::string::npos) return false;
        dir.Write(file, text.replace(at, from.size(), to));
        return true;
    }

    ProgramResult Run() const { return RunDarudizi(dir.path(), control_); }

    ScratchDir dir;

private:
    std::string control_;
};

}  // namespace fqtest
