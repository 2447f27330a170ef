// The tables of the snow and glacier melt methods: one row per enumerator,
// the refusals built from them, snow methods above the last melting as the
// last, and the control-file document naming every row.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/document_text.h"
#include "surface/glacier_methods.h"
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
    const std::string doc = fqtest::DocumentText("control-file.md");
    const std::string line = fqtest::LineAfter(doc, "### [snow_model]", "| 3 | melt method:");
    ASSERT_FALSE(line.empty());
    for (const sm::row& r : sm::Rows())
        EXPECT_NE(line.find(std::to_string(r.number) + " " + r.name), std::string::npos)
            << "docs/control-file.md, melt method line, does not name " << r.number << " " << r.name;
    // The glacier methods in the paragraph of [ice_firn].
    const std::string glacier = fqtest::Paragraph(doc, "With an `ice_firn` grid, `[ice_firn]` follows:");
    ASSERT_FALSE(glacier.empty());
    for (const fq::glacier_method::row& r : fq::glacier_method::Rows())
        EXPECT_NE(glacier.find(std::to_string(r.number) + " " + r.name), std::string::npos)
            << "docs/control-file.md, [ice_firn], does not name " << r.number << " " << r.name;
}

TEST(GlacierMethods, EveryEnumeratorHasOneRowNamedApart) {
    namespace gm = fq::glacier_method;
    ASSERT_EQ(gm::Rows().size(), static_cast<std::size_t>(gm::kEnd - 1));
    std::set<std::string> names;
    for (int m = gm::kDegreeDay; m < gm::kEnd; ++m) {
        const gm::row* r = gm::Find(m);
        ASSERT_NE(r, nullptr) << "glacier method " << m << " has no row";
        EXPECT_EQ(r->number, m);
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
    }
    EXPECT_EQ(gm::Find(0), nullptr);
    EXPECT_EQ(gm::Find(gm::kEnd), nullptr);
    EXPECT_EQ(gm::Refusal().rfind("error: method for glacier melt must be 1 (t-index)\n or 2 (", 0), 0u)
        << gm::Refusal();
}

}  // namespace
