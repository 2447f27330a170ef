#pragma once
// A shipped example basin copied into a scratch folder, so that its relative
// paths hold and its output lands there, with helpers to break it.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace fqtest {

class ExampleCopy {
public:
    // example: a folder below examples/; control: its control file.
    // The outputs of a run of the example in its own folder (the README's
    // run command) are left behind.
    ExampleCopy(const std::string& example, std::string control) : control_(std::move(control)) {
        const std::filesystem::path source = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / example;
        const std::set<std::string> outputs = NamedOutputs(source);
        for (const auto& e : std::filesystem::directory_iterator(source)) {
            const std::string ext = e.path().extension().string();
            if ((ext == ".cntrl" || ext == ".asc" || ext == ".txt") && !outputs.count(e.path().filename().string()))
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
    // The outputs that the example's .gitignore names one by one, as they
    // share their endings with inputs.
    static std::set<std::string> NamedOutputs(const std::filesystem::path& source) {
        std::set<std::string> names;
        std::ifstream f(source / ".gitignore");
        for (std::string line; std::getline(f, line);)
            if (!line.empty() && line[0] != '#' && line[0] != '!' && line.find_first_of("*?[/ ") == std::string::npos)
                names.insert(line);
        return names;
    }

    std::string control_;
};

}  // namespace fqtest
