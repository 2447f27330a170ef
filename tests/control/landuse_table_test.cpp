/*
 * Reads whole land-use tables from a temporary control file and checks the parsed entries, the
 * defaults filled in for absent keys, and the error codes and messages for bad input. A small
 * wrapper owns the file, the log and the table; a test builds it from text, calls Read once and
 * then inspects table or log. Entry 0 of a table is a summary with the number of entries and the
 * table-wide reset and write days, and the land uses follow from index 1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

using series = landuse_class::series;

// A reader whose open control file holds the given text.
struct Reader {
    // Declared before the reader, which is constructed with it; members are initialized in the
    // order of declaration.
    std::ostringstream log;
    modelobject reader{log, "test.cntrl"};
    landuse_class* table = nullptr;
    explicit Reader(const std::string& text) {
        // Writing leaves the position at the end of the text, so the rewind is needed before
        // anything can be read. A file from tmpfile is removed when it is closed.
        reader.control_file = std::tmpfile();
        std::fputs(text.c_str(), reader.control_file);
        std::rewind(reader.control_file);
    }
    ~Reader() {
        // The table is still null here if Read threw or was not called.
        fq::DeleteLanduseTable(table);
        std::fclose(reader.control_file);
    }
    // The error code thrown while reading; 0 when the table was read.
    int Read(int model_variant = 2) {
        // When the reading throws, the assignment does not take place and table keeps its null
        // pointer, so tests must check for 0 before using it.
        return fqtest::ThrownCode([&] { table = fq::ReadLanduseTable(reader, model_variant); }).value_or(0);
    }
};

const char* const kOldLine =
    " 1 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
    " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n";

// Four values per series, to go with the four sample days of the entries that use it and are read
// successfully. The optional series are left out, so that their defaults can be checked.
const char* const kRequiredSeries =
    "Albedo = 0.1 0.2 0.3 0.4; rsc = 50 60 70 80; LAI = 1 2 3 4; Z0 = 1 1 1 1;\n"
    " VCF = 0.5 0.6 0.7 0.8; RootDepth = 1 1 1 1; AltDep = 0 0 0 0;\n";

// Holds one entry of each kind with codes equal to their positions. The forest's JulDays list is
// broken by a line end before 366, and the larch leaves out DP2_Offset_1 on purpose.
std::string Fragment() {
    return std::string("[landuse_table]\n4 land uses\n") + kOldLine +
           " 2 forest { method = VariableDayCount;\n"
           "   RootDist = 1.2; TReduWet = 0.9; HReduDry = 45; IntercepCap = 2.5;\n"
           "   JulDays = 1 100 200\n   366;\n   " +
           kRequiredSeries +
           "   SR_cultivation = nonconserving; SoilTillage = 90, 270;\n"
           "   StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3;\n"
           "   JDVegetationWriteForBalance = 300\n"
           " }\n"
           " 3 crop { method = DynamicPhenology_1; RootDist = 1; TReduWet = 0.9; HReduDry = 40;"
           " JulDays = 1 90 -1 30 300 366; F* = 250.5; DP1_t1_dorm = 10; DP1_T_Bf = 5;"
           " JDReset_TStart = 300; maxStartJDforDP1 = 150;"
           " Albedo = 1 2 3 4 5 6; rsc = 1 2 3 4 5 6; LAI = 1 2 3 4 5 6; Z0 = 1 2 3 4 5 6;"
           " VCF = 1 2 3 4 5 6; RootDepth = 1 2 3 4 5 6; AltDep = 0 0 0 0 0 0; }\n"
           " 4 larch { method = DynamicPhenology_2; RootDist = 1; TReduWet = 0.9; HReduDry = 40;\n"
           "   JulDays = 1 -1 30 366; F* = 1; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1;\n"
           "   maxStartJDforDP1 = 1; DP2_t0_dorm = 2; DP2_t1_dorm = 3; DP2_T_Bf = 4; DP2_T_Bc = 5;\n"
           "   DP2_Par_a = 6; DP2_Par_b = 7; DP2_Offset_2 = 9; JDVegetationResetForBalance = 60;\n   " +
           kRequiredSeries + " }\n[soil_table]\n";
}

TEST(LanduseTable, ReadsEveryFormat) {
    Reader r(Fragment());
    ASSERT_EQ(r.Read(), 0) << r.log.str();
    const landuse_class* t = r.table;

    EXPECT_EQ(t[0].GetCode(), 4);
    EXPECT_EQ(t[0].GetVegetationResetDay(), 1);  // the one-line entry's, before the larch's 60
    // The forest is the one entry with a write day, so its 300 replaces the default of 365.
    EXPECT_EQ(t[0].GetVegetationWriteDay(), 300);

    // One-line entry.
    const landuse_class& old = t[1];
    EXPECT_EQ(old.GetMethod(), 1);
    EXPECT_EQ(old.GetName(), "meadow");
    EXPECT_EQ(old.GetSampleDayCount(), 4);
    // Element 0 is the last fix day counted in the year before: 280 - 366 = -86.
    EXPECT_EQ(std::vector<int>(old.GetJulDays(), old.GetJulDays() + 5), (std::vector<int>{-86, 110, 150, 250, 280}));
    // Five elements, four sample days and element 0, all filled from the single albedo of the
    // line.
    EXPECT_EQ(old.GetSeries(series::Albedo), std::vector<float>(5, 0.2f));
    const std::vector<float>& rsc = old.GetSeries(series::rsc);
    // The monthly series have 14 elements, twelve months and a neighbour at each end, so that
    // interpolation around the new year finds both months in the array.
    ASSERT_EQ(rsc.size(), 14u);
    EXPECT_EQ(rsc[0], 90.0f);   // December before January
    EXPECT_EQ(rsc[13], 80.0f);  // January after December
    EXPECT_EQ(old.GetSeries(series::rs_evaporation), rsc);
    EXPECT_EQ(old.GetSeries(series::rs_interception), std::vector<float>(14, 20.0f));
    // Element 0 repeats the last value, here 2, because it belongs to the last fix day of the
    // previous year. AltDep below is laid out the same way.
    EXPECT_EQ(old.GetSeries(series::LAI), (std::vector<float>{2, 2, 5, 5, 2}));
    EXPECT_EQ(old.GetSeries(series::AltDep), (std::vector<float>{-0.025f, 0.025f, 0.025f, -0.025f, -0.025f}));
    EXPECT_FLOAT_EQ(old.GetRootDist(), 1.5f);
    EXPECT_FLOAT_EQ(old.GetHReduDry(), 40.0f);
    EXPECT_FLOAT_EQ(old.GetTReduWet(), 0.95f);
    EXPECT_EQ(old.GetIntercepCap(), -1.0f);
    // A number higher than any sample day, so the period stops at none of them; a block without
    // the key has 0 instead.
    EXPECT_EQ(old.GetStopVegetationPeriod(), 1000);
    EXPECT_EQ(old.GetVegetationResetDay(), 1);
    // Surface routing takes a block's defaults: "other" with the Strickler
    // value 10, so its surface water flows.
    EXPECT_EQ(old.GetCultivation(), 3);
    EXPECT_FLOAT_EQ(old.GetK_ST(), 10.0f);
    EXPECT_FLOAT_EQ(old.GetC_WR(), 1.5f);
    EXPECT_FLOAT_EQ(old.GetCropDistX(), 0.3f);
    EXPECT_FLOAT_EQ(old.GetCropDistY(), 0.3f);
    int tillage_count = -1;
    const int* tillage = nullptr;
    old.GetSoilTillage(tillage_count, tillage);
    // Without tillage days the count is 0, yet the list still exists and holds -9999 in element 0.
    EXPECT_EQ(tillage_count, 0);
    ASSERT_NE(tillage, nullptr);
    EXPECT_EQ(tillage[0], -9999);

    // VariableDayCount block over several lines; its JulDays list wraps.
    const landuse_class& forest = t[2];
    EXPECT_EQ(forest.GetMethod(), 2);
    EXPECT_EQ(forest.GetCode(), 2);
    EXPECT_EQ(forest.GetName(), "forest");
    EXPECT_EQ(forest.GetSampleDayCount(), 4);  // the line end is no sample day
    // The last sample day is 366, so element 0 is 366 - 366 = 0.
    EXPECT_EQ(std::vector<int>(forest.GetJulDays(), forest.GetJulDays() + 5), (std::vector<int>{0, 1, 100, 200, 366}));
    EXPECT_EQ(forest.GetSeries(series::LAI), (std::vector<float>{4, 1, 2, 3, 4}));
    EXPECT_EQ(forest.GetSeries(series::rs_interception), std::vector<float>(5, 20.0f));
    EXPECT_EQ(forest.GetSeries(series::rs_evaporation), std::vector<float>(5, 200.0f));
    EXPECT_EQ(forest.GetSeries(series::SR_ResidCovrg), std::vector<float>(5, 0.01f));
    EXPECT_FLOAT_EQ(forest.GetIntercepCap(), 2.5f);
    EXPECT_EQ(forest.GetCultivation(), 2);
    EXPECT_FLOAT_EQ(forest.GetCropDistX(), 0.3f);
    EXPECT_FLOAT_EQ(forest.GetK_ST(), 10.0f);
    EXPECT_FLOAT_EQ(forest.GetC_WR(), 1.5f);
    float a = 0, b = 0, c = 0;
    forest.GetRoughCoeff1(a, b, c);
    EXPECT_EQ(std::vector<float>({a, b, c}), (std::vector<float>{0.0198f, 0.712f, 0.142f}));
    forest.GetSoilTillage(tillage_count, tillage);
    ASSERT_EQ(tillage_count, 2);
    // The tillage list is built like the fix days: the last day, 270, appears first as -96 for the
    // year before. The count of 2 leaves this element out, so three values are read here.
    EXPECT_EQ(std::vector<int>(tillage, tillage + 3), (std::vector<int>{270 - 366, 90, 270}));
    EXPECT_EQ(forest.GetStartVegetationPeriod(), 2);
    EXPECT_EQ(forest.GetStopVegetationPeriod(), 3);
    EXPECT_EQ(forest.GetVegetationResetDay(), -1);
    EXPECT_EQ(forest.GetVegetationWriteDay(), 300);
    // No -1 in JulDays means no TStart, shown as index 0, and without a ForcingThreshold list the
    // query below gives -1.
    EXPECT_EQ(forest.GetTStartIndex(), 0);
    EXPECT_EQ(forest.GetStartOffset(), -1);
    EXPECT_EQ(forest.GetForcingThreshold(0), -1.0f);

    // DynamicPhenology_1 on one line.
    const landuse_class& crop = t[3];
    EXPECT_EQ(crop.GetMethod(), 3);
    EXPECT_EQ(crop.GetSampleDayCount(), 6);
    // The -1 is the third number in JulDays, and the index counts from 1.
    EXPECT_EQ(crop.GetTStartIndex(), 3);
    EXPECT_FLOAT_EQ(crop.GetFStar(), 250.5f);
    EXPECT_EQ(crop.GetMaxStartJDforDP1(), 150);
    EXPECT_EQ(crop.GetStopVegetationPeriod(), 0);
    EXPECT_EQ(crop.GetCultivation(), 3);

    // DynamicPhenology_2 with one offset defaulted, with a message.
    const landuse_class& larch = t[4];
    EXPECT_EQ(larch.GetMethod(), 4);
    EXPECT_EQ(larch.GetTStartIndex(), 2);
    EXPECT_FLOAT_EQ(larch.GetDP2_Offset_1(), -3.4f);
    EXPECT_FLOAT_EQ(larch.GetDP2_Offset_2(), 9.0f);
    EXPECT_FLOAT_EQ(larch.GetDP2_Par_b(), 7.0f);
    // The whole log is compared, so the other defaults taken in this table, such as the forest's
    // rs_interception, must be filled in without a message.
    EXPECT_EQ(r.log.str(), "parameter \"DP2_Offset_1\" not found for land use 4; Using default of -3.4\n");
}

TEST(LanduseTable, TableWideDays) {
    // Blocks without reset or write days give 1 and 365; a count of 0 gives
    // entry 0 alone.
    const std::string block = std::string(" 5 x { method = VariableDayCount; RootDist = 1; TReduWet = 1;"
                                          " HReduDry = 1; JulDays = 1 100 200 366; ") +
                              kRequiredSeries + "}\n";
    // One entry that sets neither day and a table with no entries must give the same defaults. The
    // second case also shows that entry 0 exists for a count of 0.
    for (const std::string& section : {std::string("1\n") + block, std::string("0\n")}) {
        Reader r("[landuse_table]\n" + section);
        ASSERT_EQ(r.Read(), 0) << r.log.str();
        EXPECT_EQ(r.table[0].GetVegetationResetDay(), 1);
        EXPECT_EQ(r.table[0].GetVegetationWriteDay(), 365);
    }
    // An old entry takes part with its reset day 1 and no write day.
    Reader r(std::string("[landuse_table]\n1\n") + kOldLine);
    ASSERT_EQ(r.Read(), 0);
    EXPECT_EQ(r.table[0].GetVegetationResetDay(), 1);
    EXPECT_EQ(r.table[0].GetVegetationWriteDay(), 365);
}

TEST(LanduseTable, BlockDetails) {
    // "conserving" is also the end of "nonconserving", so a plain search for the shorter word
    // would find it in both. The longer word must give 2 and the shorter one 1, while "non-other"
    // and an absent key both end at 3.
    struct Case {
        const char* keys;
        int cultivation;
    } cases[] = {
        {"SR_cultivation = nonconserving;", 2},
        {"SR_cultivation = conserving;", 1},
        {"SR_cultivation = non-other;", 3},
        {"", 3},
    };
    for (const Case& k : cases) {
        landuse_class e;
        std::ostringstream log;
        e.ParseBlock(log,
                     std::string(" 8 x { method = VariableDayCount; RootDist = 1; TReduWet = 1; HReduDry = 1;"
                                 " JulDays = 1 366; Albedo = 1 2; rsc = 1 2; LAI = 1 2; Z0 = 1 2; VCF = 1 2;"
                                 " RootDepth = 1 2; AltDep = 0 0; SR_rough_coeff2 = 4 5 6; ") +
                         k.keys + " }",
                     "VariableDayCount");
        EXPECT_EQ(e.GetCultivation(), k.cultivation) << k.keys;
        // The three values come back through reference arguments in the order of the file;
        // starting from 0 makes an untouched one visible.
        float a = 0, b = 0, c = 0;
        e.GetRoughCoeff2(a, b, c);
        EXPECT_EQ(std::vector<float>({a, b, c}), (std::vector<float>{4, 5, 6}));
    }
}

TEST(LanduseTable, FailuresAre29) {
    // The three scalars that the blocks need, so that a case fails at the key it is about. The
    // case testing for a missing scalar writes them out itself and leaves out TReduWet.
    const std::string base = "RootDist = 1; TReduWet = 1; HReduDry = 1; ";
    // The cases share code 29 and differ in the message. A specific reason comes first where there
    // is one, followed by the line "some values couldn't be read" with the text of the entry. When
    // the file ends early, the message gives the position, as in "entry 2 of 3", and adds the code
    // if the entry had begun, as in "entry 2 of 2 (code 9)".
    struct Case {
        std::string section;
        std::vector<std::string> messages;
    } cases[] = {
        {"1\n 7 d3 { method = DynamicPhenology_3; " + base +
             "JulDays = 5 100 366; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1; maxStartJDforDP1 = 1; }\n",
         {"Error in Landuse Table (Code: 7): for Method DynamicPhenology_3 the first sample day (JulDay) must be 1 "
          "and not 5\nlanduse table code 7: some values couldn't be read\n{ method = DynamicPhenology_3;"}},
        {"1\n 7 d3 { method = DynamicPhenology_3; " + base + "JulDays = 1 100 365; }\n",
         {"the last sample day (JulDay) must be 366 and not 365\n"}},
        {"1\n 7 d1 { method = DynamicPhenology_1; " + base + "JulDays = 1 366; DP1_t1_dorm = 1; }\n",
         {"parameter \"F*\" not found for land use 7\nlanduse table code 7: some values couldn't be read\n"}},
        {"1\n 7 d4 { method = DynamicPhenology_4; " + base +
             "JulDays = 1 366; F* = 1; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1; maxStartJDforDP1 = 1;"
             " DP4_t0_dorm = 1; }\n",
         {"parameter \"DP4_t1_dorm\" not found for land use 7\n"}},
        {"1\n 7 v { method = VariableDayCount; " + base + "JulDays = 1 366; Albedo = 1 2; }\n",
         {"landuse table code 7: some values couldn't be read\n{ method"}},
        {"1\n 7 v { method = VariableDayCount; RootDist = 1; HReduDry = 1; }\n", {"code 7: some values"}},
        {"1\n 7 v { method = VariableDayCount; " + base + "JulDays = x; }\n",
         {"parameter \"JulDays\" holds no Julian day for land use 7\n"}},
        {"1\n 7 v { method = VariableDayCount; " + base + std::string("JulDays = 1 366; ") + kRequiredSeries +
             "SR_cultivation = none; }\n",
         {"no valid value for parameter \"SR_cultivation\" for land use 7\n"}},
        // "{" and a method word without the word "method": a one-line entry.
        {"1\n 3 x { VariableDayCount }\n", {"landuse table code 3: some values couldn't be read\n 3 x {"}},
        {"1\n 3 short\n", {"landuse table code 3: some values couldn't be read\n 3 short\n"}},
        // The file ends inside a block, before the count, or the count is
        // negative: no endless loop, a message naming the entry.
        {"2\n" + std::string(kOldLine) + " 9 v { method = VariableDayCount;\n RootDist = 1;\n",
         {"landuse table entry 2 of 2 (code 9): the control file ends inside its block (no closing \"}\")\n"
          " 9 v { method"}},
        {"3\n" + std::string(kOldLine), {"landuse table entry 2 of 3: the control file ends before this entry\n"}},
        {"-1\n", {"the number of land uses must not be negative (here -1)"}},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so that file position and log start afresh.
        Reader r("[landuse_table]\n" + c.section);
        EXPECT_EQ(r.Read(), 29) << c.section;
        // Looks for a part of the log, so a case needs to list just the telling words.
        for (const std::string& m : c.messages) EXPECT_NE(r.log.str().find(m), std::string::npos) << r.log.str();
    }

    // A missing section is a different error from a bad one: the search runs to the end of the
    // file and gives 17 instead of 29.
    Reader missing("[soil_table]\n0\n");
    EXPECT_EQ(missing.Read(), 17);
    EXPECT_NE(missing.log.str().find("[landuse_table](EOF)not found!"), std::string::npos);
}

}  // namespace
