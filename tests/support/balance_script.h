#pragma once
// Runs examples/tools/balance.py on a run's folder and reads its table.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace fqtest {

inline std::string BalanceScript() {
    return (std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "tools" / "balance.py").string();
}

struct BalanceResult {
    int status = -1;
    std::string output;
    double residual = 1e30;
    // The value of a row of the table, mm; NaN when the row is absent.
    double term(const std::string& name) const {
        std::smatch m;
        const std::regex re("(^|\n)" + name + R"( +(-?[0-9.]+))");
        return std::regex_search(output, m, re) ? std::stod(m[2]) : std::nan("");
    }
};

// balance.py CONTROL [--start START] in the folder.
inline BalanceResult RunBalance(const ScratchDir& dir, const std::string& control, const std::string& start = "") {
    BalanceResult b;
    const ProgramResult r = RunCommand("cd '" + dir.path().string() + "' && /usr/bin/python3 '" + BalanceScript() +
                                       "' " + control + (start.empty() ? "" : " --start " + start));
    b.status = r.status;
    b.output = r.output;
    b.residual = b.term("residual");
    return b;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the first occurrence; false when absent.
inline bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// How many matches of a regular expression a text holds.
inline int CountMatches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

}  // namespace fqtest
