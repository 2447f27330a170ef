// Every code the program can end with has its row in the README's table of
// exit codes: the codes thrown in the sources, the shared named codes and
// the exit paths of the program entry, each looked for in the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The codes of the first column of the table under "## Exit codes": "8, 9",
// "300 to 303" and single codes.
std::set<int> TableCodes(const std::string& readme) {
    std::set<int> codes;
    const auto start = readme.find("\n## Exit codes\n");
    if (start == std::string::npos) return codes;
    const auto end = readme.find("\n## ", start + 1);
    std::istringstream in(readme.substr(start, end - start));
    static const std::regex range(R"((\d+) to (\d+))");
    static const std::regex number(R"(\d+)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::smatch m;
        if (std::regex_match(cell, m, range)) {
            for (int c = std::stoi(m[1]); c <= std::stoi(m[2]); ++c) codes.insert(c);
            continue;
        }
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), number); it != std::sregex_iterator(); ++it)
            codes.insert(std::stoi(it->str()));
    }
    return codes;
}

// The program's sources without their line comments, by file name.
std::map<std::string, std::string> Sources() {
    std::map<std::string, std::string> files;
    static const std::regex comment(R"(//[^\n]*)");
    for (const char* folder : {"framework", "control", "meteo", "surface", "soil", "lateral", "routing", "app"})
        for (const auto& e : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            files[e.path().lexically_relative(FQ_SOURCE_DIR).string()] =
                std::regex_replace(ReadFile(e.path()), comment, "");
        }
    return files;
}

// Where each code is thrown or the program exits with it.
std::map<int, std::set<std::string>> SourceCodes() {
    const std::map<std::string, std::string> files = Sources();
    std::map<std::string, std::set<int>> constants;
    static const std::regex constant(R"(\b(?:constexpr|const)\s+int\s+(k\w+)\s*=\s*(\d+)\s*;)");
    for (const auto& [name, text] : files)
        for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
            constants[(*it)[1]].insert(std::stoi((*it)[2]));
    std::map<int, std::set<std::string>> codes;
    const auto add = [&](const std::string& token, const std::string& where) {
        if (std::isdigit(static_cast<unsigned char>(token[0])) != 0) {
            codes[std::stoi(token)].insert(where);
            return;
        }
        const std::string bare = token.rfind("fq::", 0) == 0 ? token.substr(4) : token;
        for (int v : constants[bare]) codes[v].insert(where);
    };
    // A code thrown, a code handed to a helper that throws it, an exit.
    static const std::regex thrown(R"(\bthrow\s+((?:fq::)?k\w+|\d+)\s*;)");
    static const std::regex handed(
        R"(\b(?:RefuseValue|CheckValue|CheckGridCell|WriteError|ReadError|OpenControlFile|AllocationError|CallocOrFail|fail)\(([^;]*?),\s*((?:fq::)?k\w+|\d+)\)\s*;)");
    static const std::regex exits(R"(\b(?:std::)?_?exit\(((?:fq::)?k\w+|\d+)\)|run_state = (\d+);)");
    for (const auto& [name, text] : files) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), thrown); it != std::sregex_iterator(); ++it)
            add((*it)[1], name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), handed); it != std::sregex_iterator(); ++it)
            add((*it)[2], name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), exits); it != std::sregex_iterator(); ++it)
            add((*it)[1].matched ? (*it)[1].str() : (*it)[2].str(), name);
        // Signals that end a run, and codes beyond an exit status.
        if (text.find("TerminationStatus(") != std::string::npos) {
            codes[128 + 1].insert(name);
            codes[128 + 15].insert(name);
        }
        if (text.find("int ExitStatusFor(") != std::string::npos) codes[255].insert(name);
    }
    for (const auto& [name, values] : constants)
        if (ReadFile(fs::path(FQ_SOURCE_DIR) / "framework" / "error_codes.h").find(" " + name + " =") !=
            std::string::npos)
            for (int v : values) codes[v].insert("framework/error_codes.h");
    return codes;
}

TEST(ReadmeExitCodes, EveryCodeOfTheSourcesHasItsRow) {
    const std::set<int> table = TableCodes(ReadFile(fs::path(FQ_SOURCE_DIR) / "README.md"));
    ASSERT_FALSE(table.empty()) << "README.md has no table under \"## Exit codes\"";
    const std::map<int, std::set<std::string>> codes = SourceCodes();
    // The scan must see what it is meant to: a thrown literal, a named
    // shared code, a constant thrown by name and an exit path.
    for (int known : {17, 46, 51, 98, 136, 143}) EXPECT_TRUE(codes.contains(known)) << known;
    for (const auto& [code, where] : codes) {
        // 0, thrown inside a reader and caught there, ends no run (and 0
        // has its row as the normal end).
        std::string files;
        for (const std::string& f : where) files += " " + f;
        EXPECT_TRUE(table.contains(code)) << "exit code " << code << " (from" << files
                                          << ") has no row in README.md's table of exit codes";
    }
}

}  // namespace
