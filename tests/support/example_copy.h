#pragma once
// A shipped example basin copied into a scratch folder, so that its relative
// paths hold and its output lands there, with helpers to break it.
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace fqtest {

class ExampleCopy {
public:
    // example: a folder below examples/; control: its control file.
    // What a run of the example in its own folder left there (the README's
    // run command) is not copied.
    ExampleCopy(const std::string& example, std::string control) : control_(std::move(control)) {
        const std::filesystem::path source = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / example;
        const std::vector<std::string> rules = IgnoreRules(source);
        for (const auto& e : std::filesystem::directory_iterator(source)) {
            const std::string ext = e.path().extension().string();
            if ((ext == ".cntrl" || ext == ".asc" || ext == ".txt") && !IsOutput(rules, e.path().filename().string()))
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

    // As git reads an example's .gitignore, which keeps a run's outputs out
    // of the repository: the last rule that matches decides, and "!" takes a
    // file back in. The examples use "*", "*.ext" and plain names.
    static bool IsOutput(const std::vector<std::string>& rules, const std::string& name) {
        bool ignored = false;
        for (const std::string& rule : rules) {
            const bool back = rule[0] == '!';
            const std::string pattern = back ? rule.substr(1) : rule;
            const bool match = pattern == "*" || pattern == name ||
                               (pattern.size() > 1 && pattern[0] == '*' &&
                                pattern.find_first_of("*?[", 1) == std::string::npos &&
                                name.ends_with(pattern.substr(1)));
            if (match) ignored = !back;
        }
        return ignored;
    }

    ScratchDir dir;

private:
    // The rules of the example's .gitignore, without comments and blanks.
    static std::vector<std::string> IgnoreRules(const std::filesystem::path& source) {
        std::vector<std::string> rules;
        std::ifstream f(source / ".gitignore");
        for (std::string line; std::getline(f, line);) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
            if (!line.empty() && line[0] != '#') rules.push_back(line);
        }
        return rules;
    }

    std::string control_;
};

// Per step the two zones' values of a statistics file of the example (its
// year 2000) written every step.
inline std::vector<std::vector<double>> ZoneSteps(const ExampleCopy& demo, const char* file) {
    std::vector<std::vector<double>> steps;
    std::istringstream lines(demo.dir.Read(file));
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("2000", 0) != 0) continue;
        std::istringstream v(l);
        double skip = 0.0, z1 = 0.0, z2 = 0.0;
        v >> skip >> skip >> skip >> skip >> z1 >> z2;
        steps.push_back({z1, z2});
    }
    return steps;
}

// A control text with every line "0 readgrid" at 1: each submodel starts
// from the files its section names, the restart set of the run before.
// switched: how many lines were set.
inline std::string Restarting(std::string text, int* switched = nullptr) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find("\n0 readgrid", at)) != std::string::npos; at += 2, ++n) text[at + 1] = '1';
    if (switched != nullptr) *switched = n;
    return text;
}

// The demo basin cut to its first days.
inline std::unique_ptr<ExampleCopy> DemoOfDays(int days) {
    auto demo = std::make_unique<ExampleCopy>("demo", "demo.cntrl");
    EXPECT_TRUE(demo->Replace("demo.cntrl", "10 end day", std::to_string(days) + " end day"));
    return demo;
}

}  // namespace fqtest
