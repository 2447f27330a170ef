// The figures that README.md gives of the example basin and of the command
// line, read from README.md itself and compared with a fresh run, so that
// the text cannot drift from what the program does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "framework/grid_header.h"
#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

// README.md with every run of white space made one blank, as the text
// breaks its sentences anywhere.
std::string Readme() {
    // If the file cannot be opened, the stream yields nothing and the text is empty, so the
    // searches in Figures fail rather than pass unnoticed.
    std::ifstream f(std::filesystem::path(FQ_SOURCE_DIR) / "README.md");
    std::stringstream s;
    s << f.rdbuf();
    return std::regex_replace(s.str(), std::regex("\\s+"), " ");
}

// The groups of the first match of pattern in the README; a failure when
// the sentence is gone.
std::smatch Figures(const std::string& readme, const std::string& pattern) {
    // The groups are iterators into readme, not copies, so the caller's string must outlive the
    // result. Without a match the result is empty, which is why the callers test empty() before
    // they use a group.
    std::smatch m;
    const bool found = std::regex_search(readme, m, std::regex(pattern));
    EXPECT_TRUE(found) << "README.md no longer says: " << pattern;
    return m;
}

// A figure as printed in the README, with its decimals: the run's value
// must round to it.
void ExpectRoundsTo(const std::string& printed, double value, const std::string& what) {
    // The decimals printed set the tolerance: "12.34" has two, so the value may differ by 0.005;
    // "12" has none and allows 0.5. The added 1e-9 keeps a value lying exactly on the half from
    // failing through floating-point error.
    const auto dot = printed.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
    EXPECT_LE(std::fabs(std::stod(printed) - value), 0.5 * std::pow(10.0, -decimals) + 1e-9)
        << what << ": README.md says " << printed << ", the run gives " << value;
}

// Count and mean, and minimum and maximum, from a binary grid's header.
struct header_figures {
    // A count of -1 marks a header that was not read. The README pattern takes digits only, so no
    // printed cell count can come within 0.5 of it.
    double count = -1, minimum = 0, maximum = 0, mean = 0;
};
header_figures HeaderFigures(const std::filesystem::path& path) {
    header_figures r;
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) return r;
    float h[fq::kGridHeaderValues] = {};
    if (fq::ReadBinaryGridHeader(f, h))
        r = {h[fq::kHeaderCount], h[fq::kHeaderMin], h[fq::kHeaderMax], h[fq::kHeaderMean]};
    std::fclose(f);
    return r;
}

// The first value of the line of discharge.stat that starts with label.
std::string FitValue(const std::string& stat, const std::string& label) {
    // The leading newline ties the label to the start of a line, and the closing tab keeps it from
    // matching a longer field. A label may itself hold a tab, as "LIN. R-SQUARE\t0" does, to
    // choose a row by its first two columns.
    const auto at = stat.find("\n" + label + "\t");
    if (at == std::string::npos) return "missing";
    const auto start = at + label.size() + 2;
    // The 2 added to start skips the newline and the tab around the label. When the value ends the
    // file, find_first_of gives npos and substr is cut off at the end of the text.
    return stat.substr(start, stat.find_first_of("\t\n", start) - start);
}

// One run of the demo serves all the checks. A sentence lost from the README fails in Figures and
// its block is skipped, so the remaining figures are still compared; only the ASSERT lines end the
// test early.
TEST(ReadmeFigures, TheExampleBasinGivesWhatTheReadmeSays) {
    const std::string readme = Readme();
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    // The names must be collected before Run, since what the run wrote is found below as the
    // difference from this set. An input that the run overwrites is therefore not counted as
    // written.
    std::set<std::string> inputs;
    for (const auto& e : std::filesystem::directory_iterator(demo.dir.path()))
        inputs.insert(e.path().filename().string());
    const fqtest::ProgramResult r = demo.Run();

    const std::smatch exit = Figures(readme, "The run takes .{0,200}? and exits with code (\\d+)\\.");
    if (!exit.empty()) {
        EXPECT_EQ(r.status, std::stoi(exit[1])) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    }

    // The file list: its count, and every file it names.
    const std::smatch files = Figures(readme, "It writes these (\\d+) files");
    std::set<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(demo.dir.path()))
        if (!inputs.count(e.path().filename().string())) written.insert(e.path().filename().string());
    if (!files.empty()) {
        EXPECT_EQ(written.size(), std::stoul(files[1]));
    }
    // If the opening sentence is missing, list_start is npos and the search from there gives npos
    // too, so the one assertion on list_end covers both ends.
    const auto list_start = readme.find("It writes these ");
    const auto list_end = readme.find("`modell.log` is written only", list_start);
    ASSERT_NE(list_end, std::string::npos);
    const std::string list = readme.substr(list_start, list_end - list_start);
    // Takes a name in backticks only if it has a dot inside and no blank, which passes over quoted
    // words that are not file names.
    const std::regex name("`([^` ]+\\.[^` ]+)`");
    int named = 0;
    for (std::sregex_iterator i(list.begin(), list.end(), name), end; i != end; ++i, ++named)
        EXPECT_TRUE(std::filesystem::exists(demo.dir / (*i)[1].str())) << (*i)[1].str() << " is not written";
    // Keeps the loop from passing with little or nothing to check, should the list change its form
    // and the pattern stop matching.
    EXPECT_GT(named, 100);

    const std::smatch gdal = Figures(readme,
                                     "shows the grid's (\\d+) domain cells with a minimum of about (\\d+(?:\\.\\d+)?), a "
                                     "maximum of about (\\d+(?:\\.\\d+)?) and a mean of about (\\d+(?:\\.\\d+)?) mm");
    const header_figures p = HeaderFigures(demo.dir / "precipitation.sum");
    if (!gdal.empty()) {
        ExpectRoundsTo(gdal[1], p.count, "precipitation.sum cells");
        ExpectRoundsTo(gdal[2], p.minimum, "precipitation.sum minimum");
        ExpectRoundsTo(gdal[3], p.maximum, "precipitation.sum maximum");
        ExpectRoundsTo(gdal[4], p.mean, "precipitation.sum mean");
    }

    const std::smatch runoff = Figures(readme,
                                       "interflow \\(`qi.sum`\\) is (\\d+(?:\\.\\d+)?) mm on average over the cells, against "
                                       "(\\d+(?:\\.\\d+)?) mm of direct runoff \\(`qd.sum`\\)");
    if (!runoff.empty()) {
        ExpectRoundsTo(runoff[1], HeaderFigures(demo.dir / "qi.sum").mean, "qi.sum mean");
        ExpectRoundsTo(runoff[2], HeaderFigures(demo.dir / "qd.sum").mean, "qd.sum mean");
    }

    const std::smatch fit = Figures(readme,
                                    "shift 0 \\(row `LIN. R-SQUARE`, 0\\) reads (-?\\d+(?:\\.\\d+)?) and shift -1 \\(row "
                                    "`lin. R-square`, -1\\) (-?\\d+(?:\\.\\d+)?)");
    const std::string stat = demo.dir.Read("discharge.stat");
    if (!fit.empty()) {
        // Compared as text, so the README must give the value with the same decimals as
        // discharge.stat. A row not found comes back as "missing" and fails here.
        EXPECT_EQ(FitValue(stat, "LIN. R-SQUARE\t0"), fit[1].str());
        EXPECT_EQ(FitValue(stat, "lin. R-square\t-1"), fit[2].str());
    }

    // The output conventions: the third header line of discharge.stat,
    // the warm-up of its first days and the flows below the classes.
    const std::smatch shares = Figures(readme, "\\(the outlet reads (\\d\\.\\d+), the demo's upper valley (\\d\\.\\d+),");
    if (!shares.empty()) {
        EXPECT_NE(stat.find("\n--\t--\t--\t--\t" + shares[1].str() + "\t" + shares[2].str() + "\n"), std::string::npos);
    }
    const std::smatch warm = Figures(readme,
                                     "rises from (\\d+\\.\\d+) to (\\d+\\.\\d+) m3/s through the two dry days before the "
                                     "first rain, while the outlet's falls from (\\d+\\.\\d+) to (\\d+\\.\\d+) m3/s");
    if (!warm.empty()) {
        // The README gives the outlet second, as groups 3 and 4, while the file has its column
        // first; hence 3 before 1 here and 4 before 2 below. The rows are hour 0 of the first day
        // and hour 23 of the second.
        EXPECT_NE(stat.find("\n2000\t 4\t 1\t 0\t" + warm[3].str() + "\t" + warm[1].str() + "\n"), std::string::npos);
        EXPECT_NE(stat.find("\n2000\t 4\t 2\t23\t" + warm[4].str() + "\t" + warm[2].str() + "\n"), std::string::npos);
    }
    const std::smatch below = Figures(readme,
                                      "carries (\\d+(?:\\.\\d+)?) to (\\d+(?:\\.\\d+)?) l/s/km2 below its smallest "
                                      "class of (\\d+) l/s/km2 in all its (\\d+) steps");
    std::smatch note;
    // Groups: the smallest class, the steps outside the classes, all steps, the steps below, then
    // the lowest and highest flow. The flows may be printed with an exponent, so they are compared
    // as numbers.
    const std::regex noted("channel 1 \\(OL 2\\) of TG 1: the flow routed into it lay outside its discharge classes "
                           "\\((\\d+) to \\d+ l/s/km2\\) in (\\d+) of (\\d+) steps, (\\d+) below and 0 above, from "
                           "([0-9.e+-]+) to ([0-9.e+-]+) l/s/km2");
    if (!below.empty()) {
        ASSERT_TRUE(std::regex_search(r.output, note, noted)) << "no note on channel 1 (OL 2) of TG 1";
        ExpectRoundsTo(below[1], std::stod(note[5]), "lowest flow below the classes");
        ExpectRoundsTo(below[2], std::stod(note[6]), "highest flow below the classes");
        EXPECT_EQ(below[3].str(), note[1].str());
        EXPECT_EQ(below[4].str(), note[2].str());
        // The README says "in all its steps": the steps outside must equal the total, and those
        // below must equal the steps outside.
        EXPECT_EQ(note[2].str(), note[3].str());
        EXPECT_EQ(note[2].str(), note[4].str());
    }
}

TEST(ReadmeFigures, TheCommandLineEndsAsTheReadmeSays) {
    const std::string readme = Readme();
    fqtest::ScratchDir dir;
    const std::smatch usage = Figures(readme, "`Program aborted with exit code (\\d+)`, and exits with (\\d+):");
    const fqtest::ProgramResult bare = fqtest::RunDarudizi(dir.path(), "");
    if (!usage.empty()) {
        // The newline after the code keeps a 1 from matching a printed 10.
        EXPECT_NE(bare.output.find("Program aborted with exit code " + usage[1].str() + "\n"), std::string::npos);
        EXPECT_EQ(bare.status, std::stoi(usage[2]));
    }
    const std::smatch help = Figures(readme, "`darudizi --help`\\s+\\(or `-h`\\) prints the usage and the options and "
                                             "exits with (\\d+), `darudizi\\s+--version` prints the version and exits "
                                             "with (\\d+)");
    // An assertion, because the groups are used below without a guard and stoi throws on an empty
    // one.
    ASSERT_FALSE(help.empty()) << "the README no longer says how --help and --version end";
    // The last entry names a control file that is not in the empty folder: --help must be answered
    // before that file is needed.
    for (const char* word : {"--help", "-h", "x.cntrl --help"}) {
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), word);
        EXPECT_EQ(r.status, std::stoi(help[1])) << word;
        EXPECT_NE(r.output.find("usage: darudizi <1.cntrl-file>"), std::string::npos) << word;
        EXPECT_NE(r.output.find("--version"), std::string::npos) << word;
        // The program's top-level report of an exception contains this word, so help must not end
        // by way of one.
        EXPECT_EQ(r.output.find("caught"), std::string::npos) << word;
    }
    const fqtest::ProgramResult version = fqtest::RunDarudizi(dir.path(), "--version");
    EXPECT_EQ(version.status, std::stoi(help[2]));
    EXPECT_NE(version.output.find("Fluvo-QOR 0."), std::string::npos) << version.output;
    // No run: nothing is written into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
