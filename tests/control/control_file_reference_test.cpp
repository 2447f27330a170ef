// The reference of the control file (docs/control-file.md) must name every
// section and key that a reader takes: the keys are collected from the
// readers' sources and from the example's compiled control file, and each
// must stand in the reference in backticks (`[snow_model]`, `ksat`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/control_file_compiler.h"
#include "support/run_program.h"

namespace {

const std::filesystem::path kSource = FQ_SOURCE_DIR;

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string& Reference() {
    static const std::string text = ReadText(kSource / "docs" / "control-file.md");
    return text;
}

// Group 1 of every match of the pattern in the text.
std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

std::set<std::string> MatchesIn(const std::vector<std::string>& files, const std::string& pattern) {
    std::set<std::string> found;
    for (const std::string& f : files) {
        const std::string text = ReadText(kSource / f);
        EXPECT_FALSE(text.empty()) << f << " is missing or empty: the test must follow the reader";
        found.merge(Matches(text, pattern));
    }
    return found;
}

// The sources of every library folder.
std::vector<std::string> Sources(const std::string& extension) {
    std::vector<std::string> files;
    for (const char* dir : {"framework", "control", "app", "meteo", "surface", "soil", "lateral", "routing"})
        for (const auto& e : std::filesystem::directory_iterator(kSource / dir))
            if (e.path().extension() == extension)
                files.push_back(std::filesystem::relative(e.path(), kSource).string());
    return files;
}

// Every name must stand in the reference in backticks.
void ExpectDocumented(const std::set<std::string>& names, const std::string& what, std::size_t at_least) {
    EXPECT_GE(names.size(), at_least) << "fewer " << what << " than expected: the pattern no longer finds them";
    std::string missing;
    for (const std::string& n : names)
        if (Reference().find("`" + n + "`") == std::string::npos) missing += " `" + n + "`";
    EXPECT_TRUE(missing.empty()) << what << " missing from docs/control-file.md:" << missing;
}

TEST(ControlFileReference, NamesEverySectionTheReadersFind) {
    ASSERT_FALSE(Reference().empty()) << "docs/control-file.md not found";
    // Sections named in the sources, and the submodels' sections, which are
    // their module names in brackets.
    std::set<std::string> sections = MatchesIn(Sources(".cpp"), R"re("(\[[A-Za-z_]+\])")re");
    // The module names stand first in the rows of the application's table
    // of submodels.
    for (const std::string& module :
         MatchesIn({"app/submodel_table.cpp"}, R"re(\{"([A-Za-z_]+)",\s*(?:fq::)?k\w+,\s*\{)re"))
        sections.insert("[" + module + "]");
    ExpectDocumented(sections, "sections", 30);
    // Sections named by a pattern with a number.
    std::set<std::string> patterns;
    for (const std::string& stem : MatchesIn(Sources(".cpp"), R"re("\[(abstraction_rule_[a-z]+_)")re"))
        patterns.insert("[" + stem + "N]");
    ExpectDocumented(patterns, "numbered sections", 2);
}

TEST(ControlFileReference, NamesEveryKeyOfTheTables) {
    // Keys of the land-use, soil, multilayer land-use and tracer tables, as
    // their readers look them up.
    const std::vector<std::string> readers = {
        "control/landuse_entry_parsing.cpp", "control/landuse_table_reader.cpp",
        "control/soil_class.cpp",            "control/soil_table_reader.cpp",
        "control/multilayer_landuse_class.cpp", "control/tracer_line.cpp"};
    const std::string helpers =
        "series_value|strtod_value|strtod_or|strtol_or|method_value|stream_or|rough_coefficients|HasKey|"
        "FindKeyValue|ReadKeyIntTokens|ReadKeyIntList|ReadKeyDouble|ReadKeyFloatList|scalar_or|ReadHorizonList|"
        "optional_number|read_flag|read_keyed_number|read_assigned_int|read_assigned_word|check";
    std::set<std::string> keys = MatchesIn(readers, R"re(\b(?:)re" + helpers + R"re()(?:<\w+>)?\([^;"()]*"([A-Za-z_][A-Za-z0-9_*]*)")re");
    keys.merge(MatchesIn(readers, R"re(\bkey = "([A-Za-z_]+)")re"));
    keys.merge(MatchesIn(readers, R"re(find\("([A-Za-z_]+)"\))re"));
    // The method words of the land-use blocks.
    keys.merge(MatchesIn({"control/landuse_table_reader.cpp"}, R"re("((?:VariableDayCount|DynamicPhenology_\d))")re"));
    ExpectDocumented(keys, "table keys", 60);
}

TEST(ControlFileReference, NamesEveryRoutingKeywordAndMode) {
    std::set<std::string> words =
        MatchesIn({"routing/routing_description.cpp"}, R"re(kKeywords\[\] = \{([^}]*)\})re");
    ASSERT_EQ(words.size(), 1u);
    std::set<std::string> keywords = Matches(*words.begin(), R"re("([A-Z]+)")re");
    keywords.merge(MatchesIn({"routing/routing_description.cpp"}, R"re(inflow_word == "([a-z_]+)")re"));
    keywords.merge(MatchesIn({"routing/abstraction_entry.cpp"}, R"re(mode == "([a-z_]+)")re"));
    keywords.merge(MatchesIn({"routing/abstraction_entry.cpp"}, R"re(AfterKey\("([a-z_]+)")re"));
    keywords.merge(MatchesIn({"routing/reservoir.cpp"}, R"re(text\.find\("([A-Za-z0-9_]+)"\))re"));
    ExpectDocumented(keywords, "routing keywords and modes", 16);
}

TEST(ControlFileReference, NamesEveryOptionalKeywordLine) {
    ExpectDocumented(MatchesIn(Sources(".h"), R"re(k\w+Keyword = "([A-Za-z_]+)")re"), "keyword lines", 3);
}

TEST(ControlFileReference, InputsNameEveryGridTheSubmodelsLookUp) {
    const std::string inputs = ReadText(kSource / "docs" / "inputs.md");
    ASSERT_FALSE(inputs.empty()) << "docs/inputs.md not found";
    const std::string calls = R"re(\b(?:GetGridIndex|FindGridIndex|Required|RequiredGrid)\((?:\*this,\s*)?)re";
    std::set<std::string> labels = MatchesIn(Sources(".cpp"), calls + R"re("([A-Za-z_\[\]][A-Za-z0-9_\[\]]*)")re");
    // The labels the calls name by their constants, as the labels header spells them.
    const std::string header = ReadText(kSource / "framework" / "grid_labels.h");
    std::map<std::string, std::string> spelled;
    const std::regex constant(R"re(constexpr const char\* (k\w+) = "([^"]*)")re");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator(); ++it)
        spelled[(*it)[1].str()] = (*it)[2].str();
    ASSERT_GE(spelled.size(), 100u) << "framework/grid_labels.h: the pattern no longer finds the labels";
    for (const std::string& name : MatchesIn(Sources(".cpp"), calls + R"re((?:fq::)?labels::(k\w+))re")) {
        const auto found = spelled.find(name);
        if (found != spelled.end()) labels.insert(found->second);
        else ADD_FAILURE() << "fq::labels::" << name << " is not in framework/grid_labels.h";
    }
    EXPECT_GE(labels.size(), 40u);
    std::string missing;
    for (const std::string& l : labels) {
        // A stem that a number completes stands as the start of a label.
        const std::string quoted = l.ends_with('_') ? "`" + l : "`" + l + "`";
        if (inputs.find(quoted) == std::string::npos && Reference().find(quoted) == std::string::npos)
            missing += " " + l;
    }
    EXPECT_TRUE(missing.empty()) << "grids missing from docs/inputs.md:" << missing;
}

TEST(ControlFileReference, CoversTheExampleAsCompiled) {
    fqtest::ScratchDir dir;
    std::filesystem::copy_file(kSource / "examples" / "demo" / "demo.cntrl", dir / "demo.cntrl");
    std::ostringstream log;
    std::string compiled;
    fq::CompileSymbols(log, (dir / "demo.cntrl").string(), compiled);
    const std::string text = ReadText(compiled);
    ASSERT_FALSE(text.empty());

    std::set<std::string> sections = Matches(text, R"re((?:^|\n)(\[[A-Za-z_0-9]+\]))re");
    // A numbered section stands in the reference with N for its number.
    std::set<std::string> named;
    for (const std::string& s : sections) named.insert(std::regex_replace(s, std::regex(R"re(_\d+\])re"), "_N]"));
    // The meteorological variables' sections are the variables' names.
    named.erase("[temperature]");
    named.erase("[precipitation]");
    named.erase("[wind_speed]");
    named.erase("[air_humidity]");
    named.erase("[sunshine_duration]");
    ExpectDocumented(named, "sections of the example", 20);
    for (const char* variable : {"temperature", "precipitation", "wind_speed", "air_humidity", "sunshine_duration"})
        EXPECT_NE(Reference().find(std::string("`") + variable + "`"), std::string::npos) << variable;

    // Every key written "key = value" or "key=value" (table blocks, tracers,
    // routing descriptions), and every grid label of the grid lists.
    ExpectDocumented(Matches(text, R"re(([A-Za-z_][A-Za-z0-9_*]*) ?=)re"), "keys of the example", 40);
    const std::size_t from = text.find("[standard_grids]");
    const std::size_t to = text.find("[variable_grids]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    ExpectDocumented(Matches(text.substr(from, to - from), R"re(\n\S+ (\S+) [01]\b)re"), "grid labels of the example",
                     18);
    // The routing entries of the example.
    ExpectDocumented(Matches(text, R"re(\n ?(TG|OL|ZL|AL|SP) \d)re"), "routing entries of the example", 5);

    // A positional line whose description starts with its key ("1 T0R:
    // rain/snow threshold"): the key must stand in the reference as a word.
    std::set<std::string> described;
    std::istringstream lines(text);
    const std::regex number(R"re([-+0-9.eE]+)re"), key(R"re(([A-Za-z][A-Za-z0-9_]*):)re");
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string w;
        int values = 0;
        while (words >> w && std::regex_match(w, number)) ++values;
        std::smatch m;
        if (values > 0 && std::regex_match(w, m, key)) described.insert(m[1]);
    }
    EXPECT_GE(described.size(), 20u);
    std::string missing;
    for (const std::string& k : described)
        if (!std::regex_search(Reference(), std::regex("\\b" + k + "\\b"))) missing += " " + k;
    EXPECT_TRUE(missing.empty()) << "keys of the example's positional lines missing from docs/control-file.md:"
                                 << missing;
}

}  // namespace
