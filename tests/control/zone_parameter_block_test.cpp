/*
 * Checks how fq::zone_parameter_block reads a row of zone codes and then rows of values, and
 * spreads the values over the model's zones. Calls follow the order of the file: ReadCodes first,
 * then ReadRow once for each parameter row, all on one open FILE. The tests look at the spread
 * values, at the place where reading stops and at the text printed when a row is refused.
 */
#include "control/zone_parameter_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "support/thrown_code.h"

namespace {

// Zones 0, 2, 5 (code 0 included, as the application's zone grid may hold).
struct Zones {
    zone_record table[4];
    // Leads from a zone code to its place in table, with 0 for codes that have no zone: code 5
    // gives 3, code 1 gives 0. Places therefore start at 1 and table[0] is no zone.
    int code_index[6] = {1, 0, 2, 0, 0, 3};
    Zones() {
        table[1].zonenwert = 0;
        table[2].zonenwert = 2;
        table[3].zonenwert = 5;
    }
    // Passes three zones and 5 as the largest code, which is also the last index of code_index.
    // The Zones object must stay alive while the block is used.
    fq::block_zones get() const { return {table, code_index, 3, 5}; }
};

std::FILE* TextFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // Without the rewind, reading would start at the end of the text just written. The caller
    // closes the file.
    std::rewind(f);
    return f;
}

TEST(ZoneParameterBlock, FirstColumnServesTheZonesBelowTheFirstCode) {
    Zones z;
    // The codes row lists 2 and 5, but the zones are 0, 2 and 5. The 1.5 under code 2 goes to zone
    // 2 and also to zone 0, which lies below the first listed code; 2.5 goes to zone 5.
    std::FILE* f = TextFile("2 5 codes\n1.5 2.5 minimum rain pause\nnext\n");
    std::ostringstream os;
    fq::zone_parameter_block block(f, os, z.get(), "SiltingUpModel", "run.$$$");
    block.ReadCodes();
    EXPECT_EQ(block.Markers(), (std::vector<int>{0, 0, -1, 5}));
    double values[4] = {-1, 0, 0, 0};
    block.ReadRow(values, "ParA", " (minimum rainpause)");
    EXPECT_EQ(values[0], -1);  // not a zone
    EXPECT_EQ(values[1], 1.5);  // code 0 takes the first column
    EXPECT_EQ(values[2], 1.5);
    EXPECT_EQ(values[3], 2.5);
    char word[8] = {};
    EXPECT_EQ(std::fscanf(f, "%7s", word), 1);  // both rows' line rests are skipped
    EXPECT_STREQ(word, "next");
    std::fclose(f);
}

TEST(ZoneParameterBlock, UnreadableValueNamesTheRowAndItsZone) {
    Zones z;
    std::FILE* f = TextFile("2 5\n1 x\n");
    std::ostringstream os;
    fq::zone_parameter_block block(f, os, z.get(), "SiltingUpModel", "run.$$$");
    block.ReadCodes();
    double values[4] = {};
    // The x stands in the second column, whose code is 5, so the message says ParA[5].
    EXPECT_THROWS_CODE(block.ReadRow(values, "ParA", " (minimum rainpause)"), 10);
    EXPECT_EQ(os.str(), std::string("\n-----------------error------------\nerror reading ParA[5] for SiltingUpModel "
                                    "(minimum rainpause)") +
                            fq::kZoneBlockHelp);
    std::fclose(f);
}

// A row may run over several lines; one that runs onto the next row's line
// lacks values and is refused naming itself; a value outside its range is
// refused naming file, line and code.
TEST(ZoneParameterBlock, ShortRowsAndValuesOutOfRangeAreNamed) {
    struct Case {
        const char* rows;  // after the codes line "2 5"
        int code;          // 0: read
        const char* message;
    } cases[] = {
        {"1\n2 ParA on two lines\n3 4 second row\n", 0, ""},
        {"1\n3 4 second row\n", 10,
         "the row ParA for SiltingUpModel (minimum rainpause) in run.$$$, line 2, holds fewer values than the codes "
         "row lists"},
        {"1 -2 ParA\n3 4 second row\n", 10,
         "value refused in run.$$$, line 2, [SiltingUpModel], ParA[5]: -2; expected a finite number >= 0"},
        {"1 nan ParA\n3 4 second row\n", 10, "ParA[5]: nan; expected a finite number >= 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Zones z;
        std::FILE* f = TextFile(std::string("2 5\n") + c.rows);
        std::ostringstream os;
        fq::zone_parameter_block block(f, os, z.get(), "SiltingUpModel", "run.$$$");
        block.ReadCodes();
        double first[4] = {}, second[4] = {};
        const int code = fqtest::ThrownCode([&] {
            // The range applies to ParA alone and refuses both -2 and nan. A throw here skips the
            // reading of ParB.
            block.ReadRow(first, "ParA", " (minimum rainpause)", {}, fq::kNonNegative);
            block.ReadRow(second, "ParB");
        }).value_or(0);
        EXPECT_EQ(code, c.code);
        // The empty message of the good case is found in any text, so the check has an effect for
        // the refused rows only.
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        if (c.code == 0) {
            EXPECT_EQ(first[3], 2.0);
            EXPECT_EQ(second[3], 4.0);
        }
        std::fclose(f);
    }
}

}  // namespace
