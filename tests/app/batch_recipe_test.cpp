// The README's GNU parallel line for many runs, as printed there, on two
// copies of the demo basin cut to one day, with the program's path in FQ.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

// Finds the section heading first, so an indented parallel line further up in the README is not
// taken. An empty result means the heading or the line is missing.
std::string ParallelLine() {
    std::ifstream f(fs::path(FQ_SOURCE_DIR) / "README.md");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string readme = ss.str();
    const auto section = readme.find("\n## Many runs\n");
    if (section == std::string::npos) return {};
    const auto at = readme.find("\n    parallel ", section);
    if (at == std::string::npos) return {};
    // The match starts at the newline before the line, so at + 5 skips that newline and the four
    // spaces of indent, and the search from at + 1 finds the line's own end.
    return readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);
}

TEST(BatchRecipe, TheGnuParallelLineRunsEveryFolder) {
    const std::string line = ParallelLine();
    ASSERT_FALSE(line.empty()) << "README.md's section \"Many runs\" has no indented parallel line";
    // Checked after the README, so a lost recipe fails even where the tool is missing.
    if (fqtest::RunCommand("command -v parallel").status != 0)
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel; .ci/run installs it)";
    const fqtest::ScratchDir root;
    for (const char* run : {"1", "2"}) {
        const fqtest::ExampleCopy demo("demo", "demo.cntrl");
        ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
        const fs::path folder = root / ("runs/" + std::string(run));
        fs::create_directories(folder);
        for (const auto& e : fs::directory_iterator(demo.dir.path())) fs::copy_file(e.path(), folder / e.path().filename());
        // Both folders get the same control file name, so one command can serve each of them.
        fs::rename(folder / "demo.cntrl", folder / "run.cntrl");
    }
    // FQ is exported because the shells that parallel starts must inherit it.
    const fqtest::ProgramResult r = fqtest::RunCommand("cd '" + root.path().string() + "' && export FQ='" +
                                                       DARUDIZI_PATH "' && " + line);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.output;
    // The job log: a header and one line per run, whose seventh column is
    // the exit value.
    std::istringstream log(root.Read("runs.log"));
    std::string header, entry;
    std::getline(log, header);
    int runs = 0;
    while (std::getline(log, entry)) {
        ++runs;
        std::istringstream fields(entry);
        std::string field;
        // Each read overwrites the field, so the seventh column is what remains.
        for (int i = 0; i < 7; ++i) std::getline(fields, field, '\t');
        EXPECT_EQ(field, "0") << entry;
    }
    // An empty log would pass the loop above without a single check.
    EXPECT_EQ(runs, 2) << root.Read("runs.log");
    for (const char* run : {"1", "2"}) {
        const fs::path folder = root / ("runs/" + std::string(run));
        EXPECT_TRUE(fs::exists(folder / "discharge.stat")) << run;
        // A missing run.out leaves the text empty, which fails the search below.
        std::ifstream out(folder / "run.out");
        std::stringstream text;
        text << out.rdbuf();
        EXPECT_NE(text.str().find("exitcode 0\n"), std::string::npos) << run;
    }
}

}  // namespace
