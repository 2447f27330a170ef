#include "control/table_block_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fq::FindKeyValue;

TEST(TableBlockSyntax, ValueTextOfAKey) {
    struct Case {
        const char* block;
        const char* key;
        const char* value;
    } cases[] = {
        {"{ a = 1; b = 2; }", "b", " 2"},
        {"{ a = 1; b = 2 }", "b", " 2 }"},            // last assignment without ";"
        {"{ a = 1; b = 2\n}\n", "b", " 2\n}\n"},
        {"{a=1;b=7;}", "b", "7"},                      // after "{" and ";" without blanks
        {"{ k\n= 3; }", "k", " 3"},                    // a line end before "="
        {"{ a b; }", "a", "a b"},                      // no "=": from the key to the ";"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindKeyValue(c.block, c.key), c.value) << c.block;
    }
    // The ";" before the "=": the value runs to the end of the block.
    EXPECT_EQ(FindKeyValue("{ a ; b = 2; }", "a"), " 2; }");
}

TEST(TableBlockSyntax, KeysAreFoundAsWholeKeys) {
    // A shorter key is never read out of a longer one or out of a value.
    const std::string block = "{ ksat_topmodel = 1e-5; name = ksat; ksat = 2 3;\n LAI_scale = 4; LAI = 5; }";
    EXPECT_EQ(FindKeyValue(block, "ksat"), " 2 3");
    EXPECT_EQ(FindKeyValue(block, "ksat_topmodel"), " 1e-5");
    EXPECT_EQ(FindKeyValue(block, "LAI"), " 5");
    EXPECT_FALSE(fq::HasKey(block, "topmodel"));
    EXPECT_FALSE(fq::HasKey(block, "ksa"));
    EXPECT_TRUE(fq::HasKey("k_extinct=1", "k_extinct"));  // at the start of the text
    EXPECT_THROW(FindKeyValue(block, "suction"), fq::table_key_missing);

    const std::string twice = "{ ksat = 1; ksat = 2; }";
    EXPECT_EQ(FindKeyValue(twice, "ksat"), " 1");
    EXPECT_EQ(FindKeyValue(twice, "ksat", fq::key_occurrence::last), " 2");
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    fq::SplitString(text, delimiters, tokens);
    return tokens;
}

TEST(TableBlockSyntax, SplitString) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("1 100 200", "\t ;,"), (V{"1", "100", "200"}));
    EXPECT_EQ(Split(",3,4", ",;"), (V{"3", "4"}));
    EXPECT_EQ(Split("3,,4", ",;"), (V{"3", "", "4"}));
    EXPECT_EQ(Split("3;4;", ",;"), (V{"3", "4"}));
    EXPECT_EQ(Split(",;,;", ",;"), V{});
    EXPECT_EQ(Split("", ",;"), V{});
    EXPECT_EQ(Split("\"a b\" c", "\t ;,"), (V{"\"a b\"", "c"}));
    EXPECT_EQ(Split("\"a\\\" b\" c", "\t ;,"), (V{"\"a\\\" b\"", "c"}));   // escaped inner quote
    EXPECT_EQ(Split("\"a\\\\\" b", "\t ;,"), (V{"\"a\\\\\"", "b"}));       // escaped backslash
    EXPECT_EQ(Split("x \"open end", "\t ;,"), (V{"x", "\"open end"}));
    // Line ends are white space: a wrapped list splits into its numbers and
    // empty tokens, never into a line-end token.
    EXPECT_EQ(Split("1 \n 2", "\t ;,"), (V{"1", "", "", "2"}));
    EXPECT_EQ(Split("1\r\n2", "\t ;,"), (V{"1", "", "2"}));
    EXPECT_EQ(Split("1\n2", ",;"), V{"1\n2"});  // integer lists split at ",;" only

    std::vector<std::string> tokens{"kept"};
    EXPECT_EQ(fq::SplitString("a b", " ", tokens), 3);  // appends to the list
}

TEST(TableBlockSyntax, NumberReaders) {
    double d = -1;
    fq::ReadKeyDouble("{ x = 2.5 mm; }", "x", d);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_THROW(fq::ReadKeyDouble("{ y = 1; }", "x", d), fq::table_key_missing);

    struct Case {
        const char* block;
        std::vector<float> list;
    } cases[] = {
        {"{ s = 0.1 0.2 0.3 0.4; }", {0.3f, 0.1f, 0.2f, 0.3f}},
        {"{ s = 0.1\n   0.2\n 0.3 }", {0.3f, 0.1f, 0.2f, 0.3f}},  // wrapped, no ";"
    };
    for (const Case& c : cases) {
        std::vector<float> list(4, -99.0f);
        fq::ReadKeyFloatList(c.block, "s", list.data(), 3);
        EXPECT_EQ(list, c.list) << c.block;
    }

    std::vector<int> ints;
    int count = -1;
    fq::ReadKeyIntList("{ L = 1, 2, x, 3; }", "L", ints, count);
    EXPECT_EQ(ints, (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(count, 3);
    fq::ReadKeyIntList("{ L = 12ab, 99999999999, -4\n; }", "L", ints, count);
    EXPECT_EQ(ints, (std::vector<int>{2, 12, -4}));
    fq::ReadKeyIntList("{ L = ; }", "L", ints, count);
    EXPECT_EQ(ints, (std::vector<int>{0}));
    EXPECT_EQ(count, 0);

    // Day lists count their numbers only: a line end, a closing brace or a
    // word is no day.
    EXPECT_EQ(fq::ReadKeyIntTokens("{ D = 1 90 \n 180,366 }", "D"), (std::vector<int>{1, 90, 180, 366}));
    EXPECT_EQ(fq::ReadKeyIntTokens("{ D = 1 x 2;", "D"), (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// A value that does not read is refused, naming the key, the value's place
// and what stands there, never taken as 0.
TEST(TableBlockSyntax, UnreadableNumbersAreRefused) {
    const struct {
        const char* block;
        int n;  // 1: read as one number
        const char* words;
    } cases[] = {
        {"{ x = abc; }", 1, "value 1 of \"x\" cannot be read as a number: \"abc\""},
        {"{ x = nan; }", 1, "value 1 of \"x\" cannot be read as a number: \"nan\""},
        {"{ x = ; }", 1, "value 1 of \"x\" is missing"},
        {"{ x = 0.1, 0.2, 0.3; }", 3, "value 2 of 3 of \"x\" cannot be read as a number: \",\""},
        {"{ x = 0,1 0,2 0,3; }", 3, "value 2 of 3 of \"x\" cannot be read as a number: \",1\""},
        {"{ x = 7; }", 3, "value 2 of 3 of \"x\" is missing"},
        {"{ x = 0.2 inf 0.3; }", 3, "value 2 of 3 of \"x\" cannot be read as a number: \"inf\""},
        {"{ x = 0.2 1e300 0.3; }", 3, "value 2 of 3 of \"x\" cannot be read as a number"},
        {"{ x = 0.2 word 0.3; }", 3, "value 2 of 3 of \"x\" cannot be read as a number: \"word\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        try {
            if (c.n == 1) {
                double d = 0.0;
                fq::ReadKeyDouble(c.block, "x", d);
            } else {
                std::vector<float> list(static_cast<std::size_t>(c.n) + 1);
                fq::ReadKeyFloatList(c.block, "x", list.data(), c.n);
            }
            ADD_FAILURE() << "read without a word";
        } catch (const fq::table_value_unreadable& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

}  // namespace
