// The table of the melt methods: one row per enumerator, the refusal's list
// built from it, numbers above the last melting as the last, and the
// control-file document naming every row.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "surface/snow_methods.h"

namespace {

namespace sm = fq::snow_method;

TEST(SnowMethods, EveryEnumeratorHasOneRowNamedApart) {
    ASSERT_EQ(sm::Rows().size(), static_cast<std::size_t>(sm::kEnd - 1));
    std::set<std::string> names;
    for (int m = sm::kDegreeDay; m < sm::kEnd; ++m) {
        const sm::row* r = sm::Find(m);
        ASSERT_NE(r, nullptr) << "melt method " << m << " has no row";
        EXPECT_EQ(r->number, m);
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
    }
    EXPECT_EQ(sm::Find(0), nullptr);
    // A control file's number above the last melts as the last.
    EXPECT_EQ(sm::Find(sm::kEnd), &sm::Rows().back());
    EXPECT_EQ(sm::NumberedNames().rfind("1 (degree-day), 2 (wind), 3 (radiation)", 0), 0u) << sm::NumberedNames();
}

TEST(SnowMethods, TheControlFileDocumentNamesEveryRow) {
    std::ifstream in(std::string(FQ_SOURCE_DIR) + "/docs/control-file.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::size_t section = doc.find("\n### [snow_model]\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t at = doc.find("\n| 3 | melt method:", section);
    ASSERT_NE(at, std::string::npos);
    const std::string line = doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
    for (const sm::row& r : sm::Rows())
        EXPECT_NE(line.find(std::to_string(r.number) + " " + r.name), std::string::npos)
            << "docs/control-file.md, melt method line, does not name " << r.number << " " << r.name;
}

}  // namespace
