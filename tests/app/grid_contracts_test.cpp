// docs/grid-contracts.md lists which component registers which grid while
// the example basin is set up, who looks each label up, and who writes into
// a grid another provides while it steps. The application records who
// registered each label and who looked which label up, and in a test mode
// who changed which grid; the docs' tables must name the same, so that a
// registration, a look-up or a write added, removed or moved to another
// component (or, for the writes, to another place in the step) fails here
// until the tables say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"
#include "support/in_process_application.h"

namespace {

namespace fs = std::filesystem;

using provider_map = std::map<std::string, std::string>;          // label -> component
using user_map = std::map<std::string, std::set<std::string>>;  // label -> components

std::string Cell(const std::string& text) {
    const auto a = text.find_first_not_of(" `");
    const auto b = text.find_last_not_of(" `");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::set<std::string> Components(const std::string& cell) {
    std::set<std::string> names;
    std::stringstream s(cell);
    for (std::string n; std::getline(s, n, ',');)
        if (!Cell(n).empty()) names.insert(Cell(n));
    return names;
}

// The rows of a table under the heading, split into cells.
std::vector<std::vector<std::string>> DocsRows(const std::string& heading, std::string& error) {
    std::ifstream f(fs::path(FQ_SOURCE_DIR) / "docs" / "grid-contracts.md");
    if (!f) {
        error = "docs/grid-contracts.md cannot be read";
        return {};
    }
    std::vector<std::vector<std::string>> rows;
    bool in_section = false;
    for (std::string line; std::getline(f, line);) {
        if (line.starts_with("## ")) in_section = line == heading;
        if (!in_section || !line.starts_with("|") || line.starts_with("|--") || line.starts_with("| component") ||
            line.starts_with("| label"))
            continue;
        std::vector<std::string> cells;
        std::stringstream s(line.substr(1));
        for (std::string c; std::getline(s, c, '|');) cells.push_back(Cell(c));
        rows.push_back(cells);
    }
    if (rows.empty()) error += "docs/grid-contracts.md has no rows under \"" + heading + "\"\n";
    return rows;
}

struct docs_contracts {
    provider_map providers;
    user_map users;  // of the provided grids and of those looked up only
};

// "## Provided grids": | component | `label` | constant | meaning | looked up by |
// "## Grids looked up but not provided": | `label` | looked up by |
docs_contracts DocsContracts(std::string& error) {
    docs_contracts d;
    for (const auto& cells : DocsRows("## Provided grids", error)) {
        if (cells.size() < 5) {
            error += "a row of \"Provided grids\" has fewer than five cells\n";
            continue;
        }
        if (!d.providers.emplace(cells[1], cells[0]).second) error += "label " + cells[1] + " has two rows\n";
        d.users[cells[1]] = Components(cells[4]);
    }
    for (const auto& cells : DocsRows("## Grids looked up but not provided", error)) {
        if (cells.size() < 2) {
            error += "a row of \"Grids looked up but not provided\" has fewer than two cells\n";
            continue;
        }
        if (!d.users.emplace(cells[0], Components(cells[1])).second) error += "label " + cells[0] + " has two rows\n";
    }
    return d;
}

std::string Row(const std::string& label, const std::string& component) {
    return "| " + component + " | `" + label + "` |";
}

std::string Joined(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Lines "`label`: a, b" for the labels whose components differ from other's.
std::string Differences(const user_map& from, const user_map& other) {
    std::string lines;
    for (const auto& [label, components] : from) {
        const auto o = other.find(label);
        if (o == other.end() || o->second != components) lines += "`" + label + "`: " + Joined(components) + "\n";
    }
    return lines;
}

TEST(GridContracts, DocsTablesNameWhoRegistersAndWhoLooksUpEachGridOfTheExampleBasin) {
    std::string error;
    const docs_contracts docs = DocsContracts(error);
    ASSERT_TRUE(error.empty()) << error;

    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    provider_map run;
    user_map run_users;
    {
        fqtest::in_process_application a(demo.dir.path(), "demo.cntrl");
        ASSERT_TRUE(a.app) << a.os.str();
        for (const auto& [label, component] : a.app->grid_providers) run.emplace(label, component);
        for (const auto& [label, component] : a.app->grid_users) run_users[label].insert(component);
    }
    ASSERT_FALSE(run.empty());
    ASSERT_FALSE(run_users.empty());
    // A provided grid nobody looks up has an empty cell.
    for (const auto& [label, component] : run) run_users[label];

    std::string missing, stale;
    for (const auto& [label, component] : run) {
        const auto d = docs.providers.find(label);
        if (d == docs.providers.end() || d->second != component) missing += Row(label, component) + "\n";
    }
    for (const auto& [label, component] : docs.providers) {
        const auto r = run.find(label);
        if (r == run.end() || r->second != component) stale += Row(label, component) + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "registered in the set-up, but not so in docs/grid-contracts.md:\n" << missing;
    EXPECT_TRUE(stale.empty()) << "in docs/grid-contracts.md, but not registered so in the set-up:\n" << stale;

    const std::string unlisted = Differences(run_users, docs.users);
    const std::string unused = Differences(docs.users, run_users);
    EXPECT_TRUE(unlisted.empty()) << "looked up so in the set-up, but not so in docs/grid-contracts.md:\n"
                                  << unlisted;
    EXPECT_TRUE(unused.empty()) << "in docs/grid-contracts.md, but not looked up so in the set-up:\n" << unused;
}

using write_set = std::set<std::pair<std::string, std::string>>;  // (label, component)

std::string Rows(const write_set& from, const write_set& other) {
    std::string lines;
    for (const auto& [label, component] : from)
        if (!other.contains({label, component})) lines += Row(label, component) + "\n";
    return lines;
}

TEST(GridContracts, DocsTableNamesWhoWritesIntoAGridItDoesNotProvideInTheOrderTheExampleStepsThem) {
    std::string error;
    std::vector<std::pair<std::string, std::string>> rows;  // in the table's order
    for (const auto& cells : DocsRows("## Grids written by a component that does not provide them", error)) {
        if (cells.size() < 3) {
            error += "a row of \"Grids written by a component that does not provide them\" has fewer than three cells\n";
            continue;
        }
        rows.emplace_back(cells[1], cells[0]);
    }
    const write_set docs(rows.begin(), rows.end());
    if (docs.size() != rows.size()) error += "a label and component have two rows\n";
    ASSERT_TRUE(error.empty()) << error;

    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    std::map<std::pair<std::string, std::string>, int> stretch;  // of the step the write came in
    {
        fqtest::in_process_application a(demo.dir.path(), "demo.cntrl");
        ASSERT_TRUE(a.app) << a.os.str();
        a.app->RecordGridWrites();
        // Every step: some writes come only with the rain (the first from
        // the 56th hour on) or after it.
        for (int step = 1; a.app->end_of_data == 0 && step <= 1000; ++step) a.app->Step();
        for (const fq::grid_change& g : a.app->grid_writers) stretch.emplace(std::pair(g.label, g.component), g.stretch);
    }
    write_set run;
    for (const auto& [write, at] : stretch) run.insert(write);
    const std::string missing = Rows(run, docs);
    const std::string stale = Rows(docs, run);
    EXPECT_TRUE(missing.empty()) << "written while the example steps, but not so in docs/grid-contracts.md:\n"
                                 << missing;
    EXPECT_TRUE(stale.empty()) << "in docs/grid-contracts.md, but not written so while the example steps:\n" << stale;
    // A writer moved past another in the step order moves its rows.
    std::string order;
    const std::pair<std::string, std::string>* before = nullptr;
    for (const auto& row : rows) {
        if (!stretch.contains(row)) continue;
        if (before != nullptr && stretch.at(*before) > stretch.at(row))
            order += Row(row.first, row.second) + " is written before " + Row(before->first, before->second) + "\n";
        before = &row;
    }
    EXPECT_TRUE(order.empty()) << "the rows of docs/grid-contracts.md are not in the order of the step:\n" << order;
}

}  // namespace
