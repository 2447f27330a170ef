/*
 * Checks how multilayer land-use blocks are parsed, on two levels. Some tests hand a single block
 * as a string to ParseBlock with a log of their own; the others put a whole control file in a
 * temporary file and let ReadMultilayerLanduseTable find the section, collect the blocks and build
 * the table. Failures are judged twice, by the thrown code and by a piece of text that must appear
 * in the log.
 */
#include "control/multilayer_landuse_class.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "control/multilayer_landuse_table_reader.h"
#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

// A reader whose open control file holds the given text.
struct Reader {
    std::ostringstream log;
    modelobject reader{log, "test.cntrl"};
    explicit Reader(const std::string& text) {
        reader.control_file = std::tmpfile();
        std::fputs(text.c_str(), reader.control_file);
        std::rewind(reader.control_file);
    }
    ~Reader() { std::fclose(reader.control_file); }
    // The error code thrown while reading; 0 when the table was read.
    int Read(multilayer_landuse_class*& table) {
        // The lambda assigns table only when the read returns, so after a throw the caller's
        // pointer still has its old value.
        return fqtest::ThrownCode([&] { table = fq::ReadMultilayerLanduseTable(reader); }).value_or(0);
    }
};

TEST(MultilayerLanduse, OneLineBlock) {
    multilayer_landuse_class t(4);
    std::ostringstream log;
    t.ParseBlock(log, " 11 forest { Landuse_Layers = 3, 5; k_extinct = 0.5 }\n");
    EXPECT_EQ(t.code, 11);
    EXPECT_EQ(t.code_as_read, 11);
    EXPECT_EQ(t.name, "forest");
    EXPECT_EQ(t.layer_count, 2);
    // Element 0 holds the number of layers and the codes start at index 1, so the list "3, 5"
    // becomes {2, 3, 5}.
    EXPECT_EQ(t.layer_codes, (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(t.layer_codes_as_read, t.layer_codes);
    EXPECT_DOUBLE_EQ(t.k_extinct, 0.5);
    EXPECT_DOUBLE_EQ(t.LAI_scale, 10.0);

    multilayer_landuse_class u;
    // "abc" gives 0.0 and not the 0.3 that a block without k_extinct gets in the table test below;
    // parsing goes on and still reads LAI_scale.
    u.ParseBlock(log, "2 grass { Landuse_Layers = 7; k_extinct = abc; LAI_scale = 4; }");
    EXPECT_DOUBLE_EQ(u.k_extinct, 0.0);  // unreadable, no message
    EXPECT_DOUBLE_EQ(u.LAI_scale, 4.0);
    EXPECT_EQ(log.str(), "");
}

TEST(MultilayerLanduse, BlocksWithoutLayersAre110) {
    // Keys count only as whole words: Landuse_Layers_x is reported like a missing Landuse_Layers.
    // A list that is there but has no readable number gets the other message.
    struct Case {
        const char* block;
        const char* message;
    } cases[] = {
        {"5 bare { k_extinct = 1; }", "multiple landuse table: parameter Landuse_Layers not found 5 bare"},
        {"5 bare { Landuse_Layers_x = 1; }", "parameter Landuse_Layers not found"},
        {"5 bare { Landuse_Layers = ; }", "multilayer_landuse_table code 5: some parameters couldn't be read\n5 bare"},
        {"5 bare { Landuse_Layers = x, y; }", "code 5: some parameters couldn't be read"},
        {"bare { Landuse_Layers = 1; }", "some parameters couldn't be read"},
    };
    for (const Case& c : cases) {
        multilayer_landuse_class t;
        std::ostringstream log;
        EXPECT_THROWS_CODE(t.ParseBlock(log, c.block), 110) << c.block;
        EXPECT_NE(log.str().find(c.message), std::string::npos) << log.str();
    }
}

TEST(MultilayerLanduseTable, ReadsTypesOverSeveralLines) {
    Reader r("[other]\n1\n[multilayer_landuse]\n2 types\n"
             " 11 forest { Landuse_Layers = 3,\n"
             "   5; LAI_scale = 8;\n"
             " }\n"
             " 12 orchard { Landuse_Layers = 4, 6; k_extinct = 0.4; }\n"
             "[next]\n");
    multilayer_landuse_class* t = nullptr;
    ASSERT_EQ(r.Read(t), 0) << r.log.str();
    // Element 0 is no land use: its code holds the number of types, and the types follow from
    // index 1.
    EXPECT_EQ(t[0].code, 2);
    EXPECT_EQ(t[1].code, 11);
    EXPECT_EQ(t[1].layer_codes, (std::vector<int>{2, 3, 5}));
    EXPECT_DOUBLE_EQ(t[1].LAI_scale, 8.0);
    EXPECT_DOUBLE_EQ(t[1].k_extinct, 0.3);
    EXPECT_EQ(t[2].name, "orchard");
    EXPECT_EQ(t[2].layer_codes, (std::vector<int>{2, 4, 6}));
    fq::DeleteMultilayerLanduseTable(t);
    EXPECT_EQ(t, nullptr);

    Reader none("[landuse_table]\n0\n");
    multilayer_landuse_class placeholder;
    // Starts non-null so that the test can tell a pointer set to null from one left alone. A
    // control file without the section is no error here.
    multilayer_landuse_class* absent = &placeholder;
    EXPECT_EQ(none.Read(absent), 0);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(none.log.str(), "");
}

TEST(MultilayerLanduseTable, Failures) {
    struct Case {
        const char* section;
        // 111 is for types with different numbers of layers; the other cases in this list throw
        // 110.
        int code;
        const char* message;
    } cases[] = {
        {"2\n 1 a { Landuse_Layers = 3, 5; }\n 2 b { Landuse_Layers = 3, 5, 7; }\n", 111,
         "(here: multilayer-landuse type 2: 3 layers, but multilayer-landuse type 1: 2 layers)\n\n"},
        // Layers only on the second line: the first line is no type.
        {"1\n 1 a {\n Landuse_Layers = 3; }\n", 110, "parameter Landuse_Layers not found  1 a {"},
        {"2\n 1 a { Landuse_Layers = 3; }\n", 110, "ends before type 2 of 2"},
        {"1\n 1 a { Landuse_Layers = 3;\n k_extinct = 1;\n", 110, "ends inside the block of type 1 of 1"},
        {"0\n", 110, "at least 1 (here 0)"},
        {"-3\n", 110, "at least 1 (here -3)"},
    };
    for (const Case& c : cases) {
        Reader r(std::string("[multilayer_landuse]\n") + c.section);
        multilayer_landuse_class* t = nullptr;
        EXPECT_EQ(r.Read(t), c.code) << c.section;
        EXPECT_NE(r.log.str().find(c.message), std::string::npos) << r.log.str();
    }
}

}  // namespace
