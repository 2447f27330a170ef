// Counts and layer numbers in the parameter tables that would size the
// tables beyond the memory, as found by fuzzing the table readers: they are
// refused before anything is allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "control/multilayer_landuse_class.h"
#include "control/multilayer_landuse_table_reader.h"
#include "control/soil_class.h"
#include "control/soil_table_reader.h"
#include "framework/control_file_access.h"
#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

// A reader whose open control file holds the text.
struct Reader {
    // Must stay declared before the reader, which is constructed with it.
    std::ostringstream log;
    modelobject reader{log, "test.cntrl"};
    explicit Reader(const std::string& text) {
        reader.control_file = std::tmpfile();
        std::fputs(text.c_str(), reader.control_file);
        // Without the rewind, reading would start at the end of the text just written.
        std::rewind(reader.control_file);
    }
    ~Reader() { std::fclose(reader.control_file); }
    // Gives 0 when the read returns normally, so the expected error codes must differ from 0.
    int CodeOf(const std::function<void()>& read) {
        return fqtest::ThrownCode([&] { read(); }).value_or(0);
    }
};

TEST(LinesLeft, CountsFromThePositionAndKeepsIt) {
    Reader r("first\nsecond\nthird");
    std::string line;
    fq::ReadRestOfLine(r.reader.control_file, line);
    EXPECT_EQ(fq::LinesLeft(r.reader.control_file), 2);  // the last without its line end
    fq::ReadRestOfLine(r.reader.control_file, line);
    // Still the second line: counting has put the file position back.
    EXPECT_EQ(line, "second\n");
}

TEST(TableSize, CountsBeyondTheLinesLeftEndBeforeAllocating) {
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* message;
    };
    // Each message names the first entry without a line. The soil text has two lines after its
    // count, and "[next]" is counted like an entry, so type 3 is the first one missing. In the
    // multilayer case the number ends at the "#" and its leading zeros drop out, leaving
    // 1271593093.
    const Case cases[] = {
        {"land use", "[landuse_table]\n2000000000 land uses\n 1 meadow\n", 29,
         "landuse table entry 2 of 2000000000: the control file ends before this entry\n"},
        {"soil", "[soil_table]\n111111111\n 1 sand 20 30 2e-5 250\n[next]\n", 29,
         "soil table: the control file ends before soil type 3 of 111111111\n"},
        // As the fuzzer found it: a count of ten digits and a line of bytes.
        {"multilayer", "\xe9[oth\n[multilayer_landuse]\n000000000000000000000000001271593093#823041\n"
                       " 11 forest { Landuse_Layers = 3,5; }\n",
         110, "multilayer landuse table: the control file ends before type 2 of 1271593093\n"},
    };
    for (const Case& c : cases) {
        Reader r(c.text);
        int code = 0;
        // The first letter of the case name picks the reader: l for land use, s for soil, anything
        // else for multilayer. A new case must be named accordingly.
        if (c.what[0] == 'l') {
            landuse_class* t = nullptr;
            // When the read throws, the assignment does not happen and t is still null at the
            // delete call.
            code = r.CodeOf([&] { t = fq::ReadLanduseTable(r.reader, 2); });
            fq::DeleteLanduseTable(t);
        } else if (c.what[0] == 's') {
            soil_class* t = nullptr;
            code = r.CodeOf([&] { t = fq::ReadSoilTable(r.reader, 2); });
            fq::DeleteSoilTable(t);
        } else {
            multilayer_landuse_class* t = nullptr;
            code = r.CodeOf([&] { t = fq::ReadMultilayerLanduseTable(r.reader); });
            fq::DeleteMultilayerLanduseTable(t);
        }
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_NE(r.log.str().find(c.message), std::string::npos) << c.what << "\n" << r.log.str();
    }
}

TEST(TableSize, ACountOfExactlyTheLinesLeftIsRead) {
    // The boundary case: one entry announced, one line left, and that line has no line end. It
    // must still count as a line.
    Reader r("[multilayer_landuse]\n1\n 11 forest { Landuse_Layers = 3, 5; }");
    multilayer_landuse_class* t = nullptr;
    EXPECT_EQ(r.CodeOf([&] { t = fq::ReadMultilayerLanduseTable(r.reader); }), 0) << r.log.str();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[1].layer_count, 2);
    fq::DeleteMultilayerLanduseTable(t);
}

TEST(TableSize, SoilLayersBeyondAThousandAreRefused) {
    // Every list holds two values, one for each of the two horizons in the layers list that
    // precedes it.
    const std::string rest =
        " ksat = 1e-5 1e-6; theta_sat = 0.5 0.45; theta_res = 0.1 0.1; alpha = 1 1; Par_n = 1.3 1.2;"
        " thickness = 0.2 0.5; }\n";
    struct Case {
        const char* what;
        std::string entry;
        int code;
        const char* message;
    };
    // The limit applies to the sum over the horizons: 1111111111 + 111111 = 1111222222. The sum
    // 4000000000 does not fit an int and is reported as the largest int, 2147483647. The one-line
    // format has its own code, 30 instead of 29.
    const Case cases[] = {
        // The fuzzer's case: a horizon of ten digits.
        {"huge horizon", " 3 clay { method = MultipleHorizons; layers = 1111111111 111111;" + rest, 29,
         " layers: at most 1000 soil layers (here 1111222222)\nsoil type: 3\n"},
        // Two horizons whose sum leaves the int range.
        {"sum beyond int", " 3 clay { method = MultipleHorizons; layers = 2000000000 2000000000;" + rest, 29,
         " layers: at most 1000 soil layers (here 2147483647)\nsoil type: 3\n"},
        {"one-line format", " 4 sand 20 30 2e-5 250 1 0.4 0.05 5 2 5000 0.2 800 0.5\n", 30,
         "at most 1000 soil layers (here 5000)\n"},
    };
    for (const Case& c : cases) {
        // The count of 1 matches the one line that follows, so the check for missing lines passes
        // and the layer limit is what refuses the entry.
        Reader r("[soil_table]\n1\n" + c.entry);
        soil_class* t = nullptr;
        EXPECT_EQ(r.CodeOf([&] { t = fq::ReadSoilTable(r.reader, 2); }), c.code) << c.what;
        EXPECT_NE(r.log.str().find(c.message), std::string::npos) << c.what << "\n" << r.log.str();
        fq::DeleteSoilTable(t);
    }
    // 400 + 600 gives exactly 1000 layers, the largest number accepted.
    Reader r("[soil_table]\n1\n 3 clay { method = MultipleHorizons; layers = 400 600;" + rest);
    soil_class* t = nullptr;
    EXPECT_EQ(r.CodeOf([&] { t = fq::ReadSoilTable(r.reader, 2); }), 0) << r.log.str();
    // The check of the code above does not end the test, so t can still be null here if the read
    // failed.
    if (t != nullptr) {
        EXPECT_EQ(t[1].layer_count, 1000);
    }
    fq::DeleteSoilTable(t);
}

}  // namespace
