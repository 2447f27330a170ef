// The parameter guide covers every key of the soil, land-use and subbasin
// tables that the control-file reference lists, and its ready tables run as
// they are, every entry of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/example_copy.h"

namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream f(std::filesystem::path(FQ_SOURCE_DIR) / relative, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The text of the reference from the heading on to the next heading of the
// same or a higher level.
std::string Section(const std::string& text, const std::string& heading) {
    const std::size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    const std::size_t end = text.find("\n### ", at + heading.size() + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The backticked keys of the first column of every table of a section
// whose first column is headed "key".
std::set<std::string> KeysOfTables(const std::string& section) {
    std::set<std::string> keys;
    std::istringstream lines(section);
    static const std::regex key("`([A-Za-z_][A-Za-z0-9_*]*)`");
    bool key_table = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("|", 0) != 0) {
            key_table = false;
            continue;
        }
        if (line.rfind("| key |", 0) == 0) key_table = true;
        if (!key_table || line.rfind("| `", 0) != 0) continue;
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator m(first.begin(), first.end(), key), e; m != e; ++m) keys.insert((*m)[1]);
    }
    return keys;
}

// The subbasin block's names: the words before the colon of its rows.
std::set<std::string> SubbasinKeys(const std::string& section) {
    std::set<std::string> keys;
    const std::size_t block = section.find("Subbasin block");
    std::istringstream lines(section.substr(block == std::string::npos ? section.size() : block));
    static const std::regex row("^\\| [2-7] \\| ([A-Za-z_0-9]+):");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, row)) keys.insert(m[1]);
    return keys;
}

TEST(ParameterGuide, EveryKeyOfTheSoilLandUseAndSubbasinTablesHasAnEntry) {
    const std::string reference = ReadSource("docs/control-file.md");
    const std::string guide = ReadSource("docs/parameters.md");
    ASSERT_FALSE(guide.empty()) << "docs/parameters.md is missing";
    const std::set<std::string> soil = KeysOfTables(Section(reference, "### [soil_table]"));
    const std::set<std::string> landuse = KeysOfTables(Section(reference, "### [landuse_table]"));
    const std::set<std::string> subbasin = SubbasinKeys(Section(reference, "### [unsatzon_model]"));
    // A reference whose tables changed shape must not let the check pass
    // on nothing.
    EXPECT_GE(soil.size(), 20u);
    EXPECT_GE(landuse.size(), 25u);
    EXPECT_EQ(subbasin.size(), 5u) << "kelsqd, kelsqi, kelsqlat, Q0 and SnowRunoff_fraction";
    for (const auto* keys : {&soil, &landuse, &subbasin}) {
        for (const std::string& k : *keys) {
            // A guide entry is a table row that names the key in its key column.
            const std::regex entry("\\n\\|( [0-9]+ \\|)? [^|\\n]*`" + std::regex_replace(k, std::regex("\\*"), "\\*") +
                                   "`[^|\\n]*\\|[^|\\n]+\\|[^|\\n]*\\|");
            EXPECT_TRUE(std::regex_search(guide, entry)) << "no entry for `" << k << "` in docs/parameters.md";
        }
    }
    // The channel network density has no key name of its own in the
    // reference: its row says what it is.
    EXPECT_NE(guide.find("| 4 | channel network density"), std::string::npos);
}

TEST(ParameterGuide, TheBaseflowLawAndItsWorkedExampleAgree) {
    const std::string guide = ReadSource("docs/parameters.md");
    // d = kelsqlat * ln(R / Q0) with R 0.5 mm/day, Q0 2 mm/day, kelsqlat 1 m.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(guide, m, std::regex("settles at d = 1 · ln\\(0\\.25\\)\\s+= (−?[0-9.]+) m")));
    EXPECT_NEAR(-std::stod(m[1].str().substr(m[1].str().find_first_of("0123456789"))), std::log(0.25), 0.005);
    ASSERT_TRUE(std::regex_search(guide, m, std::regex("need d = ln\\(25\\) = \\+([0-9.]+) m")));
    EXPECT_NEAR(std::stod(m[1]), std::log(0.5 / 0.02), 0.05);
}

// Every cell of the basin gets the codes of the ready tables in turn.
void SpreadCodes(const fqtest::ExampleCopy& demo, const std::string& grid, int codes) {
    std::istringstream in(demo.dir.Read(grid));
    std::ostringstream out;
    std::string line;
    for (int k = 0; k < 6 && std::getline(in, line); ++k) out << line << "\n";
    long cell = 0;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::string v;
        bool first = true;
        while (values >> v) {
            out << (first ? "" : " ") << (v == "-9999" ? v : std::to_string(cell++ % codes + 1));
            first = false;
        }
        out << "\n";
    }
    demo.dir.Write(grid, out.str());
}

TEST(ParameterGuide, TheReadyTablesRunAsTheyAreWithEveryEntryInTheBasin) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    std::string control = demo.dir.Read("demo.cntrl");
    const std::size_t from = control.find("[landuse_table]");
    const std::size_t to = control.find("[substance_transport]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    control.replace(from, to - from,
                    ReadSource("examples/tables/landuse_table_common.txt") +
                        ReadSource("examples/tables/soil_table_usda.txt"));
    demo.dir.Write("demo.cntrl", control);
    ASSERT_TRUE(demo.Replace("demo.cntrl", "\n10 end day", "\n2 end day"));
    SpreadCodes(demo, "landuse.asc", 7);
    SpreadCodes(demo, "soil_types.asc", 15);
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    // The soil water of every cell stays a number.
    const std::string stat = demo.dir.Read("etr.stat");
    EXPECT_FALSE(stat.empty());
    EXPECT_EQ(stat.find("nan"), std::string::npos);
    EXPECT_EQ(stat.find("inf"), std::string::npos);
}

}  // namespace
