// The tables of the snow and glacier melt methods: one row per enumerator,
// the refusals built from them, snow methods above the last melting as the
// last, and the control-file document naming every row.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/document_text.h"
#include "support/method_rows.h"
#include "surface/glacier_methods.h"
#include "surface/snow_methods.h"

namespace {

namespace sm = fq::snow_method;

TEST(SnowMethods, EveryEnumeratorHasOneRowNamedApart) {
    fqtest::ExpectOneRowPerNumber(sm::Rows(), sm::kDegreeDay, sm::kEnd, sm::Find, &sm::row::name);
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

// "snow melt methods 2 to 4" or "snow melt method 4": the rows that need an
// input, which must follow each other.
std::string MethodsNeeding(bool sm::row::*needs) {
    int first = 0, last = 0;
    for (const sm::row& r : sm::Rows()) {
        if (!(r.*needs)) continue;
        if (first == 0) first = r.number;
        EXPECT_TRUE(last == 0 || r.number == last + 1) << "the methods needing it do not follow each other";
        last = r.number;
    }
    if (first == 0) return "";
    return first == last ? "snow melt method " + std::to_string(first)
                         : "snow melt methods " + std::to_string(first) + " to " + std::to_string(last);
}

// The inputs document's variables table names the melt methods that need
// wind and vapour pressure as the table has them.
TEST(SnowMethods, TheInputsDocumentNamesTheMethodsNeedingWindAndVapourPressure) {
    const std::string doc = fqtest::DocumentText("inputs.md");
    const auto row_of = [&](const std::string& variable) {
        const std::size_t at = doc.find("\n| `" + variable + "` |");
        return at == std::string::npos ? std::string() : doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
    };
    const struct {
        const char* variable;
        bool sm::row::*needs;
    } cases[] = {{"wind_speed", &sm::row::needs_wind}, {"vapor_pressure", &sm::row::needs_vapour_pressure}};
    for (const auto& c : cases) {
        const std::string row = row_of(c.variable), methods = MethodsNeeding(c.needs);
        ASSERT_FALSE(row.empty()) << c.variable;
        const std::size_t at = row.find(methods);
        const bool whole = at != std::string::npos && !std::isdigit(static_cast<unsigned char>(row[at + methods.size()]));
        EXPECT_TRUE(whole)
            << "docs/inputs.md, row of " << c.variable << ", does not say \"" << methods << "\": " << row;
    }
}

TEST(GlacierMethods, EveryEnumeratorHasOneRowNamedApart) {
    namespace gm = fq::glacier_method;
    fqtest::ExpectOneRowPerNumber(gm::Rows(), gm::kDegreeDay, gm::kEnd, gm::Find, &gm::row::name);
    EXPECT_EQ(gm::Find(gm::kEnd), nullptr);
    EXPECT_EQ(gm::Refusal().rfind("error: method for glacier melt must be 1 (t-index)\n or 2 (", 0), 0u)
        << gm::Refusal();
}

}  // namespace
