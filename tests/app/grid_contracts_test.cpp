// docs/grid-contracts.md lists which component registers which grid while
// the example basin is set up. The application records who registered each
// label; the docs' table must name the same pairs, so that a registration
// added, removed or moved to another component fails here until the table
// says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/example_copy.h"
#include "support/in_process_application.h"

namespace {

namespace fs = std::filesystem;

using provider_map = std::map<std::string, std::string>;  // label -> component

std::string Cell(const std::string& text) {
    const auto a = text.find_first_not_of(" `");
    const auto b = text.find_last_not_of(" `");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The rows of the table under "## Provided grids": | component | `label` | ... |
provider_map DocsProviders(std::string& error) {
    std::ifstream f(fs::path(FQ_SOURCE_DIR) / "docs" / "grid-contracts.md");
    if (!f) {
        error = "docs/grid-contracts.md cannot be read";
        return {};
    }
    provider_map rows;
    bool in_section = false;
    for (std::string line; std::getline(f, line);) {
        if (line.starts_with("## ")) in_section = line == "## Provided grids";
        if (!in_section || !line.starts_with("|") || line.starts_with("|--") || line.starts_with("| component"))
            continue;
        std::vector<std::string> cells;
        std::stringstream s(line.substr(1));
        for (std::string c; std::getline(s, c, '|');) cells.push_back(Cell(c));
        if (cells.size() < 2) continue;
        if (!rows.emplace(cells[1], cells[0]).second) error += "label " + cells[1] + " has two rows\n";
    }
    return rows;
}

std::string Row(const std::string& label, const std::string& component) {
    return "| " + component + " | `" + label + "` |";
}

TEST(GridContracts, DocsTableNamesWhoRegistersEachGridOfTheExampleBasin) {
    std::string error;
    const provider_map docs = DocsProviders(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(docs.empty()) << "docs/grid-contracts.md has no rows under \"## Provided grids\"";

    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    provider_map run;
    {
        fqtest::in_process_application a(demo.dir.path(), "demo.cntrl");
        ASSERT_TRUE(a.app) << a.os.str();
        for (const auto& [label, component] : a.app->grid_providers) run.emplace(label, component);
    }
    ASSERT_FALSE(run.empty());

    std::string missing, stale;
    for (const auto& [label, component] : run) {
        const auto d = docs.find(label);
        if (d == docs.end() || d->second != component) missing += Row(label, component) + "\n";
    }
    for (const auto& [label, component] : docs) {
        const auto r = run.find(label);
        if (r == run.end() || r->second != component) stale += Row(label, component) + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "registered in the set-up, but not so in docs/grid-contracts.md:\n" << missing;
    EXPECT_TRUE(stale.empty()) << "in docs/grid-contracts.md, but not registered so in the set-up:\n" << stale;
}

}  // namespace
