/*
 * Checks the soil table reader with control files written to a temporary file. An entry is either
 * an old one-line record or a block in braces, and both are expanded to one value per layer, in
 * vectors whose layers start at index 1. Some tests compare these vectors and the defaults with
 * worked values; others feed faulty entries and check the thrown code and the log text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "control/soil_class.h"
#include "control/soil_table_reader.h"
#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

// A reader whose open control file holds the given text.
struct Reader {
    std::ostringstream log;
    modelobject reader{log, "test.cntrl"};
    // Stays null when Read throws, so the destructor may hand null to DeleteSoilTable.
    soil_class* table = nullptr;
    explicit Reader(const std::string& text) {
        reader.control_file = std::tmpfile();
        std::fputs(text.c_str(), reader.control_file);
        std::rewind(reader.control_file);
    }
    ~Reader() {
        fq::DeleteSoilTable(table);
        std::fclose(reader.control_file);
    }
    int Read(int model_variant = 2) {
        return fqtest::ThrownCode([&] { table = fq::ReadSoilTable(reader, model_variant); }).value_or(0);
    }
};

const char* const kOldLine = " 4 sand 20 30 2e-5 250 1 0.4 0.05 5 2 5 0.2 800 0.5\n";

// Two horizons of 2 and 3 layers.
const char* const kHorizonBlock =
    " 12 loam { method = MultipleHorizons;\n"
    "   ksat_topmodel = 3e-6; layers = 2 3; ksat = 1e-5 4e-6;\n"
    "   theta_sat = 0.45 0.40; theta_res = 0.05 0.04; alpha = 3 2; Par_n = 1.5 1.25;\n"
    "   thickness = 0.1 0.3; MacroCapacity = 36; FCap = 20;\n"
    " }\n";

std::vector<double> Layers(const std::vector<double>& v) { return std::vector<double>(v.begin() + 1, v.end()); }

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tol) {
    // Stops at a size mismatch, since the loop indexes both vectors with the size of a. The
    // assertion leaves just this helper, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(SoilTable, MixedFormatsAndTheHorizonCase) {
    Reader r(std::string("[soil_table]\n2 soil types\n") + kOldLine + kHorizonBlock + "[next]\n");
    ASSERT_EQ(r.Read(), 0) << r.log.str();
    const soil_class* t = r.table;
    EXPECT_EQ(t[0].code, 2);

    // Old format, d = 0.2 m, 5 layers: 0.05, 0.15, 0.2, 0.2, 0.2 m.
    const soil_class& sand = t[1];
    EXPECT_EQ(sand.code, 4);
    EXPECT_EQ(sand.name, "sand");
    EXPECT_EQ(sand.FCap, 20.0f);
    // Written as the same float arithmetic, not as 0.1, so that the exact comparison can hold.
    EXPECT_EQ(sand.mSB_FCap_fraction, (30.0f - 20.0f) * 0.01f);
    EXPECT_EQ(sand.method, 1);
    EXPECT_EQ(sand.layer_count, 5);
    EXPECT_EQ(sand.maxratio, 800.0);
    EXPECT_EQ(sand.k_reduction, 0.5);
    // Layers 1 and 2 together are as thick as one normal layer: 0.05 + 0.15 = 0.2. Element 0 holds
    // the nominal 0.2, not a copy of layer 1.
    ExpectNear(sand.thickness, {0.2, 0.05, 0.15, 0.2, 0.2, 0.2}, 1e-15);
    for (const auto* v : {&sand.theta_sat, &sand.Par_n, &sand.Par_tau}) EXPECT_EQ(v->size(), 6u);
    EXPECT_EQ(sand.Par_m[3], 0.5);
    // K r^0.025, K r^((d2 - 0.05) / 2 + 0.05), then K r^((i - 1.5) d);
    // element 0 repeats layer 1.
    const double k = 2e-5f;
    // The float literal in k matters: 2e-5 as a double differs from it by far more than the
    // tolerance of 1e-18. For layer 3 the exponent is (3 - 1.5) * 0.2 = 0.3.
    ExpectNear(sand.ksat,
               {k * std::pow(0.5, 0.025), k * std::pow(0.5, 0.025), k * std::pow(0.5, 0.1), k * std::pow(0.5, 0.3),
                k * std::pow(0.5, 0.5), k * std::pow(0.5, 0.7)},
               1e-18);

    // Block: 5 layers of 0.1, 0.1, 0.3, 0.3, 0.3 m; ksat per horizon (no
    // k_recession, so no decrease); "ksat_topmodel" before "ksat" is a key
    // of its own.
    const soil_class& loam = t[2];
    EXPECT_EQ(loam.code, 12);
    EXPECT_EQ(loam.name, "loam");
    EXPECT_EQ(loam.horizon_count, 2);
    // Element 0 is the total, 2 + 3 = 5.
    EXPECT_EQ(loam.layers_per_horizon, (std::vector<int>{5, 2, 3}));
    EXPECT_EQ(loam.layer_count, 5);
    ExpectNear(loam.thickness, {0.1, 0.1, 0.1, 0.3, 0.3, 0.3}, 0);
    ExpectNear(loam.ksat, {1e-5, 1e-5, 1e-5, 4e-6, 4e-6, 4e-6}, 0);
    ExpectNear(loam.Par_n, {1.5, 1.5, 1.5, 1.25, 1.25, 1.25}, 0);
    // Not given in the block, so derived per horizon as 1 - 1 / Par_n: 1 - 1 / 1.5 = 1 / 3 and 1 -
    // 1 / 1.25 = 0.2.
    ExpectNear(loam.Par_m, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0.2, 0.2, 0.2}, 1e-15);
    ExpectNear(Layers(loam.Par_tau), {0.5, 0.5, 0.5, 0.5, 0.5}, 0);
    EXPECT_EQ(loam.ksat_topmodel, 3e-6f);
    EXPECT_EQ(loam.FCap, 20.0f);
    EXPECT_EQ(loam.mSB, 35.0f);
    EXPECT_EQ(loam.suction, 300.0f);
    EXPECT_EQ(loam.maxratio, 1000.0);
    // 36 is divided by 3600000, which gives 1e-5. PMacroThresh is missing in the block, and its
    // default of 1000 goes through the same division.
    EXPECT_EQ(loam.MacroCapacity, 36.0 / 3600000.0);
    EXPECT_EQ(loam.PMacroThresh, 1000.0 / 3600000.0);
    EXPECT_EQ(loam.MacroDepth, 1.0);
    EXPECT_EQ(loam.CapacityRedu, 1.0);
    EXPECT_EQ(loam.GrainSizeDist[2], 0.3334);
    // Layer 4 belongs to the second horizon. Its table runs from theta_sat in entry 1 to theta_res
    // in entry 30.
    EXPECT_NEAR(loam.retention_table[4][1], 0.40, 1e-15);
    EXPECT_EQ(loam.retention_table[4][30], 0.04);
}

TEST(SoilTable, ConductivityDecreasesWithDepthWithinEachHorizon) {
    // Layer centres 0.25, 0.75 | 1.25, 1.75, 2.25 m; from the horizon tops
    // 0.25, 0.75 | 0.25, 0.75, (2.25 m deep: kept).
    Reader r(
        "[soil_table]\n1\n"
        " 3 clay { method = MultipleHorizons; layers = 2 3; ksat = 1 2; theta_sat = 0.5 0.5;\n"
        "   theta_res = 0.1 0.1; alpha = 1 1; Par_n = 2 2; thickness = 0.5 0.5; k_recession = 0.5 0.25; }\n");
    ASSERT_EQ(r.Read(), 0) << r.log.str();
    // Layer 3 has its centre at 1.25 m, 0.25 m below the top of horizon 2 at 1 m, so it gets 2 *
    // 0.25^0.25. The exponent counts from the horizon top, but the limit of 2 m counts from the
    // surface: layer 5 at 2.25 m keeps 2.
    ExpectNear(Layers(r.table[1].ksat),
               {std::pow(0.5, 0.25), std::pow(0.5, 0.75), 2 * std::pow(0.25, 0.25), 2 * std::pow(0.25, 0.75), 2.0},
               1e-15);
    // A layer centred exactly at 2 m is still decreased.
    Reader at2("[soil_table]\n1\n 3 clay { method = MultipleHorizons; layers = 2; ksat = 1; theta_sat = 0.5;"
               " theta_res = 0.1; alpha = 1; Par_n = 2; thickness = 2; k_recession = 0.5; }\n");
    ASSERT_EQ(at2.Read(), 0) << at2.log.str();
    // Layers 2 m thick have their centres at 1 m and 3 m. The first gets the factor 0.5^1; the
    // second is below the 2 m limit and keeps its 1.
    EXPECT_EQ(at2.table[1].ksat[1], std::pow(0.5, 1.0));
    EXPECT_EQ(at2.table[1].ksat[2], 1.0);
}

TEST(SoilTable, GrainSizeDistribution) {
    // A sum of 1.00009 passes and 1.05 does not, so a small tolerance applies. The last two cases
    // add up to 1, so the sum check cannot be what refuses them.
    struct Case {
        const char* values;
        const char* message;  // empty: accepted
    } cases[] = {
        {"0.5 0.3 0.2 0 0 0 0", ""},
        {"0.5 0.3 0.20009 0 0 0 0", ""},
        {"0.5 0.3 0.25 0 0 0 0", " Grainsize distribution: sum of all fractions (sand, silt, clay, stones1..4) must be "
                                 "1.0\n soil type: 3\n"},
        {"0 0.5 0.5 0 0 0 0", " Grainsize distribution: fraction of sand must be > 0 \nsoil type: 3\n"},
        {"0.6 0.5 -0.1 0 0 0 0",
         " Grainsize distribution: all grain size fractions must be >= 0 (sand must be >0)\nsoil type: 3\n"},
    };
    for (const Case& c : cases) {
        Reader r(std::string("[soil_table]\n1\n 3 clay { method = MultipleHorizons; layers = 1; ksat = 1;"
                             " theta_sat = 0.5; theta_res = 0.1; alpha = 1; Par_n = 2; thickness = 1;"
                             " GrainSizeDist = ") +
                 c.values + "; }\n");
        const int code = r.Read();
        if (*c.message == '\0') {
            ASSERT_EQ(code, 0) << c.values << r.log.str();
            EXPECT_EQ(r.table[1].GrainSizeDist[0], 0.5);
            EXPECT_EQ(r.table[1].GrainSizeDist[6], 0.0);
        } else {
            EXPECT_EQ(code, 29) << c.values;
            // rfind with position 0 tests for a prefix: the detailed message must open the log,
            // and the general one comes after it.
            EXPECT_EQ(r.log.str().rfind(c.message, 0), 0u) << r.log.str();
            EXPECT_NE(r.log.str().find("Soil table code 3: some values couldn't be read\n 3 clay {"),
                      std::string::npos);
        }
    }
}

TEST(SoilTable, EntriesThatCannotBeRead) {
    const std::string block = " 3 clay { method = MultipleHorizons; layers = 2; ";
    // Text appended later can override these: when a key occurs twice the last one is read, so a
    // case adds " alpha = 0;" to spoil one value and leaves the rest valid.
    const std::string lists = "ksat = 1; theta_sat = 0.5; theta_res = 0.1; alpha = 1; Par_n = 2; thickness = 0.5;";
    struct Case {
        const char* name;
        std::string entries;
        int variant;
        // Faults in an old line throw 30, as do unequal layer counts; faults in a block and
        // missing entries throw 29.
        int code;
        const char* message;
    } cases[] = {
        {"old method 2", " 4 sand 20 30 2e-5 250 2 0.4 0.05 5 2 4 0.2 800 0.5\n", 2, 30,
         "error reading soil parameters for soil type 4: only old method 1 (van-Genuchten Parameter) is supported "
         "in Fluvo newer than 6.4.\nUse the new soil type table format instead.\nsoil table code 4: some values "
         "couldn't be read\n 4 sand"},
        {"old thin layers", " 4 sand 20 30 2e-5 250 1 0.4 0.05 5 2 4 0.09 800 0.5\n", 2, 30,
         "\nerror soil type 4:\nthickness of single layers (here 0.09 m)\nhas to be at minimum twice as thick as the\n"
         "thickness of the top layer (here 0.05 m)\nsoil table code 4: some values couldn't be read\n"},
        {"old one layer", " 4 sand 20 30 2e-5 250 1 0.4 0.05 5 2 1 0.2 800 0.5\n", 2, 30,
         "at least 2 soil layers (here 1)\nsoil table code 4"},
        {"old line cut short", " 4 sand 20 30 2e-5 250 1 0.4\n", 2, 30, "soil table code 4"},
        {"no method word", " 3 clay { layers = 1; }\n", 2, 29, "soil table definition method unknown  3 clay {"},
        {"no brace", " 3 clay method MultipleHorizons }\n", 2, 29, "Soil table code 3: some values couldn't be read"},
        {"list missing", block + "ksat = 1; theta_sat = 0.5; theta_res = 0.1; alpha = 1; Par_n = 2; }\n", 2, 29,
         "Soil table code 3: some values couldn't be read\n 3 clay {"},
        // ksat is found only inside ksat_topmodel: no list.
        {"whole keys", block + "ksat_topmodel = 1; theta_sat = 0.5; theta_res = 0.1; alpha = 1; Par_n = 2;"
                               " thickness = 0.5; }\n",
         2, 29, "Soil table code 3"},
        {"no layers", " 3 clay { method = MultipleHorizons; layers = 0; " + lists + " }\n", 2, 29,
         "at least one soil layer"},
        {"n of 1 with m derived", block + lists + " Par_n = 1; }\n", 2, 29, "Par_n must be > 1"},
        {"alpha 0", block + lists + " alpha = 0; }\n", 2, 29, "alpha must be > 0 (here 0)"},
        {"theta_sat at theta_res", block + lists + " theta_res = 0.5; }\n", 2, 29, "theta_sat must be greater"},
        {"thickness 0", block + lists + " thickness = 0; }\n", 2, 29, "thickness must be > 0"},
        {"block end missing", block + lists + "\n", 2, 29, "ends inside the block of soil type 1 of 1"},
        {"fewer entries", " 4 sand 20 30 2e-5 250\n", 1, 29, "ends before soil type 2 of 2"},
        {"layer counts", " 4 sand 20 30 2e-5 250\n" + block + lists + " }\n", 1, 30,
         "the numbers of soil layers has to be equal for all soil types\n(here: soil type 3: 2 layers, but soil "
         "type 4: 0 layers)\n\n"},
    };
    for (const Case& c : cases) {
        // Two cases need a table of two types and are picked by name, so renaming one of them in
        // the list alone would change the count in its header.
        const bool two = std::string(c.name) == "fewer entries" || std::string(c.name) == "layer counts";
        Reader r(std::string("[soil_table]\n") + (two ? "2" : "1") + " types\n" + c.entries);
        EXPECT_EQ(r.Read(c.variant), c.code) << c.name;
        EXPECT_NE(r.log.str().find(c.message), std::string::npos) << c.name << "\n" << r.log.str();
    }
}

TEST(SoilTable, LateListsAndGivenParM) {
    // The last "Par_n" is read; an explicit Par_m stands, so n = 1 is fine
    // there; a list value missing at the end keeps its default.
    Reader r("[soil_table]\n1\n 3 clay { method = MultipleHorizons; layers = 1 1; ksat = 1 1;"
             " theta_sat = 0.5 0.5; theta_res = 0.1 0.1; alpha = 1 1; Par_n = 9 9; thickness = 0.5 0.5;"
             " Par_tau = 0.7; Par_m = 0.3 0.4; Par_n = 1 1.5; }\n");
    ASSERT_EQ(r.Read(), 0) << r.log.str();
    const soil_class& s = r.table[1];
    // One layer per horizon gives two layers, and element 0 repeats the first. With Par_n = 1 a
    // derived m would be 1 - 1 / 1 = 0, which is refused; the given Par_m of 0.3 takes its place.
    ExpectNear(s.Par_n, {1, 1, 1.5}, 0);
    ExpectNear(s.Par_m, {0.3, 0.3, 0.4}, 0);
    ExpectNear(s.Par_tau, {0.7, 0.7, 0.5}, 0);
}

TEST(SoilTable, ModelVariantOneReadsSixColumnsAndTheSectionIsRequired) {
    // Variant 1 stops after the sixth column, the suction of 250. The 1 and 0.4 behind it are
    // ignored, so method stays 0 and no layers are made; variant 2 refuses the same line with 30.
    Reader r("[soil_table]\n1\n 4 sand 20 30 2e-5 250 1 0.4\n");
    ASSERT_EQ(r.Read(1), 0) << r.log.str();
    EXPECT_EQ(r.table[1].layer_count, 0);
    EXPECT_EQ(r.table[1].suction, 250.0f);
    EXPECT_EQ(r.table[1].method, 0);
    EXPECT_TRUE(r.table[1].ksat.empty());

    Reader missing("[landuse_table]\n0\n");
    EXPECT_EQ(missing.Read(), 17);
    EXPECT_NE(missing.log.str().find("[soil_table](EOF)not found!"), std::string::npos);
}

}  // namespace
