// The generated benchmark basins run end to end on 1 and on 8 threads: every
// file they write is the same, byte for byte, whatever the number of
// threads (the zone statistics add their blocks of rows in a fixed order),
// and whether the soil columns go through the vector lanes or each alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "bench/whole_step_basin.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every match of pattern in text with its first group replaced.
std::string ReplaceGroup(const std::string& text, const std::regex& pattern, const std::string& replacement) {
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), stop; it != stop; ++it) {
        out.append(from, (*it)[1].first);
        out += replacement;
        from = (*it)[1].second;
    }
    out.append(from, text.cend());
    return out;
}

// The run ends at hour h of day d of month m; every statistics series writes
// a line per step, the soil's that are off included.
void ShortenRun(const fs::path& control, int h, int d, int m) {
    std::string text = ReadAll(control);
    const std::regex end(R"(\[model_time\]\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n)");
    std::smatch at;
    ASSERT_TRUE(std::regex_search(text, at, end));
    std::string rest = at.suffix().str();
    for (int line = 0; line < 3; ++line) rest.erase(0, rest.find('\n') + 1);
    text = at.prefix().str() + at.str() + std::to_string(h) + "\n" + std::to_string(d) + "\n" + std::to_string(m) +
           "\n" + rest;
    // Codes of 24 steps a line (hourly) or of 1 (daily) become 1.
    text = ReplaceGroup(text, std::regex(R"([ =][1-9]0(24|01)\b)"), "01");
    text = ReplaceGroup(text, std::regex(R"(\.stat (0) statistics \(off\))"), "2001");
    std::ofstream(control, std::ios::binary) << text;
}

struct Case {
    const char* name;
    bool daily;
    int end_hour, end_day, end_month;
    // Rivers that also lose water to the soil: the cells of a low reach
    // share what it carries.
    bool reinfiltration = false;
};

TEST(GeneratedBasins, WriteTheSameFilesOnOneAndOnEightThreadsWithAndWithoutTheSoilLanes) {
    const Case cases[] = {{"hourly, 3 April 06:00 to 13:00", false, 13, 3, 4},
                          {"daily, 1 to 4 March", true, 0, 4, 3},
                          {"hourly with re-infiltration from the rivers, 3 April 06:00 to 10:00", false, 10, 3, 4, true}};
    const fs::path example = fs::path(FQ_SOURCE_DIR) / "examples/demo/demo.cntrl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fqtest::ScratchDir one, eight, alone;
        // 300 x 300 cells: about 64,000 in the domain, enough for several
        // threads in every parallel loop.
        const fqbench::whole_step_basin::start_date start = c.daily ? fqbench::whole_step_basin::start_date{1, 0}
                                                                    : fqbench::whole_step_basin::start_date{3, 6};
        const auto make = [&](const fs::path& dir) {
            if (c.daily) fqbench::whole_step_basin(dir, 300, example, start, fqbench::whole_step_basin::daily_steps{});
            else fqbench::whole_step_basin(dir, 300, example, start);
            ShortenRun(dir / "demo.cntrl", c.end_hour, c.end_day, c.end_month);
            if (c.reinfiltration) {
                std::string text = ReadAll(dir / "demo.cntrl");
                const std::size_t at = text.find("\n1 surface water interaction");
                ASSERT_NE(at, std::string::npos);
                text[at + 1] = '2';
                std::ofstream(dir / "demo.cntrl", std::ios::binary) << text;
            }
        };
        make(one.path());
        make(eight.path());
        make(alone.path());
        const fqtest::ProgramResult r1 = fqtest::RunCommand("cd '" + one.path().string() +
                                                            "' && OMP_NUM_THREADS=1 '" DARUDIZI_PATH "' demo.cntrl");
        ASSERT_EQ(r1.status, 0) << r1.output;
        const fqtest::ProgramResult r8 = fqtest::RunCommand("cd '" + eight.path().string() +
                                                            "' && OMP_NUM_THREADS=8 '" DARUDIZI_PATH "' demo.cntrl");
        ASSERT_EQ(r8.status, 0) << r8.output;
        const fqtest::ProgramResult ra = fqtest::RunCommand("cd '" + alone.path().string() +
                                                            "' && OMP_NUM_THREADS=8 FQ_SOIL_LANES=0 '" DARUDIZI_PATH
                                                            "' demo.cntrl");
        ASSERT_EQ(ra.status, 0) << ra.output;

        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(one.path())) names.insert(e.path().filename().string());
        for (const fqtest::ScratchDir* d : {&eight, &alone})
            for (const auto& e : fs::directory_iterator(d->path())) EXPECT_TRUE(names.count(e.path().filename().string()));
        std::size_t statistics = 0;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::string a = ReadAll(one / name), b = ReadAll(eight / name), c = ReadAll(alone / name);
            EXPECT_EQ(a.size(), b.size());
            EXPECT_TRUE(a == b);
            EXPECT_TRUE(a == c) << "without the soil lanes";
            if (fs::path(name).extension() == ".stat" && a.find("\n2000\t") != std::string::npos) ++statistics;
        }
        // The statistics of every submodel wrote lines, and the restart file its states.
        EXPECT_GE(statistics, 30u);
        EXPECT_TRUE(names.count("storage.ftz"));
    }
}

}  // namespace
