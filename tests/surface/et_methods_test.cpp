// The table of the evapotranspiration methods: one row per enumerator, the
// texts built from it, each row's kernel against its published form, and
// the documents naming every row with its rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/or_list.h"
#include "support/document_text.h"
#include "support/method_rows.h"
#include "surface/et_methods.h"

namespace {

TEST(EtMethods, EveryEnumeratorHasOneRowNamedApart) {
    // The helper takes kEnd as exclusive and also checks that the number before the first method
    // finds nothing. Its ASSERTs return from the helper only, so the title checks below run even
    // after it has failed.
    fqtest::ExpectOneRowPerNumber(et_method::Rows(), et_method::kPenmanMonteith, et_method::kEnd, et_method::Find,
                                  &et_method::row::name);
    std::set<std::string> titles;
    for (const et_method::row& r : et_method::Rows()) {
        EXPECT_TRUE(titles.insert(r.title_name).second) << r.title_name;
        // Only the per-layer method has its own kernel outside the table.
        EXPECT_EQ(r.daily_rate == nullptr, r.per_layer) << r.name;
    }
    // The number just past the last method must find nothing either, which the helper does not
    // check.
    EXPECT_EQ(et_method::Find(et_method::kEnd), nullptr);
}

TEST(EtMethods, TextsAreSpelledAsTheMessagesHaveThem) {
    EXPECT_EQ(fq::OrList({"a"}), "a");
    EXPECT_EQ(fq::OrList({"a", "b"}), "a or b");
    EXPECT_EQ(fq::OrList({"1 (Penman-Monteith)", "2 (Hamon)", "3 (Wendling)", "4 (Haude)"}),
              "1 (Penman-Monteith), 2 (Hamon), 3 (Wendling) or 4 (Haude)");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix:
    // methods appended after the third do not break it, but a changed order does.
    EXPECT_EQ(et_method::NumberedNames().rfind("1 (Penman-Monteith), 2 (Hamon), 3 (Wendling)", 0), 0u)
        << et_method::NumberedNames();
    // Both title lists have to start with method 2, so the per-layer method 1 must not lead either
    // of them.
    EXPECT_EQ(et_method::UnlayeredTitleNames().rfind("HAMON, WENDLING", 0), 0u) << et_method::UnlayeredTitleNames();
    EXPECT_EQ(et_method::DailyTitleNames().rfind("HAMON, WENDLING", 0), 0u) << et_method::DailyTitleNames();
    EXPECT_EQ(et_method::StatisticsTitle(*et_method::Find(et_method::kPenmanMonteith)), "(Penman/Monteith)_");
    EXPECT_EQ(et_method::StatisticsTitle(*et_method::Find(et_method::kHaude)), "(HAUDE)_");
}

TEST(EtMethods, EachRowsKernelFollowsItsPublishedForm) {
    // The kernels as the rows reach them; the numbers as in potential_rates_test.
    const auto rate = [](int m, const et_method::daily_input& in) { return et_method::Find(m)->daily_rate(in); };
    et_method::daily_input hamon;
    hamon.factor = 1.0, hamon.day_fraction = 0.5, hamon.temperature = 20.0;
    EXPECT_NEAR(rate(et_method::kHamon, hamon), 0.1651 * 17.2741, 2e-4);  // Hamon (1961)

    // Wendling: (RG [J/cm^2] (1.1 - albedo) + 93 fk) (T + 22) / (150 (T + 123)); a two-day step brings two days' radiation.
    et_method::daily_input wendling;
    // 10000 over 2880 minutes is 5000 a day, and times 0.36 (Wh/m^2 to J/cm^2) that is the 1800
    // expected below. The result, about 3.06, is thus a rate per day and not the sum of the step.
    wendling.radiation = 10000.0, wendling.step_minutes = 2880.0, wendling.albedo = 0.2, wendling.coast_factor = 1.0,
    wendling.temperature = 15.0;
    EXPECT_NEAR(rate(et_method::kWendling, wendling), (1800.0 * 0.9 + 93.0) * 37.0 / (150.0 * 138.0), 1e-12);

    // Haude: fh e_s(T14) (1 - rH14).
    et_method::daily_input haude;
    haude.factor = 0.25, haude.temperature = 20.0, haude.has_humidity = true, haude.humidity = 0.5;
    EXPECT_NEAR(rate(et_method::kHaude, haude), 0.25 * 23.3183 * 0.5, 2e-3);

    float pec[14] = {}, fh[14] = {};
    // Only index 3 is filled, so a factor taken from another month would show up as 0. The two
    // values differ to tell which array a method reads: Hamon pec, Haude fh. On day 1 Haude must
    // already get the full 0.3, with nothing blended in from the zero before it.
    pec[3] = 2.0f, fh[3] = 0.3f;
    EXPECT_FLOAT_EQ(et_method::Find(et_method::kHamon)->factor_of_day(pec, fh, 16, 3, 31), 2.0f);
    EXPECT_FLOAT_EQ(et_method::Find(et_method::kHaude)->factor_of_day(pec, fh, 1, 3, 31), 0.3f);
}

TEST(EtMethods, TheDocumentsNameEveryRowWithItsRules) {
    const std::string inputs = fqtest::DocumentText("inputs.md");
    const std::string parameters = fqtest::DocumentText("parameters.md");
    // An empty text stops the test here, rather than failing once for every method below.
    ASSERT_FALSE(inputs.empty());
    ASSERT_FALSE(parameters.empty());
    const std::string choice = fqtest::LineAfter(parameters, "## Evapotranspiration", "| 3 | method |");
    for (const et_method::row& r : et_method::Rows()) {
        // Number and name together are the key in both documents, so renumbering or renaming a row
        // in the table fails this test until both are changed.
        const std::string named = std::to_string(r.number) + " " + r.name;
        const std::string line = fqtest::LineAfter(inputs, "### Evapotranspiration methods", "| " + named + " |");
        ASSERT_FALSE(line.empty()) << "docs/inputs.md has no row \"| " << named << " |\"";
        // The flags of the row decide which wording its line must carry: daily_steps the shortest
        // time step, per_layer the number of layers.
        EXPECT_NE(line.find(r.daily_steps ? "| at least 1440 minutes |" : "| any"), std::string::npos) << line;
        EXPECT_NE(line.find(r.per_layer ? "| any number |" : "| one |"), std::string::npos) << line;
        EXPECT_NE(choice.find(named), std::string::npos) << "docs/parameters.md, line 3 of the evapotranspiration, "
                                                            "does not name " << named;
    }
}

}  // namespace
