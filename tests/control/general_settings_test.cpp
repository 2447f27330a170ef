/*
 * Checks how the general sections of the control file are read into the reader's settings, and
 * which code and message a bad value gives. A test takes the valid text of GeneralSections(),
 * swaps one piece of it with Replace, and passes the result to Read, which writes it to a scratch
 * file and returns the code thrown, or 0. One reader serves all the calls of a test, so its
 * settings carry over from one Read to the next, while the log is emptied each time.
 */
#include "control/general_settings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control_text.h"
#include "control/defltuzr.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

struct GeneralSettings : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    int status = -1;
    // The members above must be declared first: the reader is built from them, and members are
    // initialised in the order of their declaration.
    defaultini reader{status, os, (dir / "control.$$$").string(), 2, nullptr};

    // The code thrown by reading text, 0 when it was read.
    int Read(const std::string& text) {
        dir.Write("control.$$$", text);
        os.str("");
        return fqtest::ThrownCode([&] { reader.ReadGeneralSettings((dir / "control.$$$").string()); }).value_or(0);
    }
    std::string Replace(const std::string& from, const std::string& to) {
        std::string s = fqtest::GeneralSections();
        // Changes the first occurrence only. The piece must be in the text: if it is not found,
        // replace throws std::out_of_range.
        s.replace(s.find(from), from.size(), to);
        return s;
    }
};

TEST_F(GeneralSettings, ReadsEverySection) {
    ASSERT_EQ(Read(fqtest::GeneralSections()), 0) << os.str();
    const general_settings& g = reader.general;
    EXPECT_EQ(g.output_interval, 24);
    EXPECT_EQ(g.report_missing_stations, 1);
    EXPECT_EQ(g.third_flag, 0);
    EXPECT_EQ(g.min_to_int_end, 60.0f);
    // The count stands in front of the codes, so the codes themselves begin at index 1.
    EXPECT_EQ(g.output_list, (std::vector<int>{2, 3, 17}));
    EXPECT_EQ(g.latitude, 47.5f);
    EXPECT_EQ(g.longitude, 8.25f);
    EXPECT_EQ(g.reference_meridian, 15.0f);
    EXPECT_EQ(g.time_shift, 1.0f);
    EXPECT_EQ(g.meteo_count, 2);
    // Names are counted from 1 and slot 0 stays empty, which makes the list one longer than
    // meteo_count.
    EXPECT_EQ(g.meteo_names, (std::vector<std::string>{"", "temperature", "precipitation"}));
    EXPECT_EQ(reader.control_file, nullptr);  // closed again
}

TEST_F(GeneralSettings, OutputIntervalClamps) {
    struct Case {
        const char* lines;
        int report, third;
        float minutes;
    } cases[] = {
        {"1\n5\n-3\n-10.5\n", 1, 0, 0.0f},
        {"1\n-1\n7\n30.5\n", 1, 0, 30.5f},
        {"1\n0\n1\n0\n", 0, 1, 0.0f},
        {"1\nx\ny\nz\n", 0, 0, 0.0f},  // unreadable values keep 0
    };
    // In these cases a report flag other than 0 becomes 1 (5 and -1 do), the third flag stays 1
    // only for 1 (7 and -3 give 0), and negative minutes become 0.
    for (const Case& c : cases) {
        ASSERT_EQ(Read(Replace("24 output control\n1 report missing stations\n0 unit of routed discharge\n"
                               "60 min_to_int_end\n",
                               c.lines)),
                  0)
            << os.str();
        EXPECT_EQ(reader.general.output_interval, 1);
        EXPECT_EQ(reader.general.report_missing_stations, c.report) << c.lines;
        EXPECT_EQ(reader.general.third_flag, c.third) << c.lines;
        EXPECT_EQ(reader.general.min_to_int_end, c.minutes) << c.lines;
        // An unreadable value leaves the setting as it was, so each case has to start from the
        // defaults.
        reader.general = general_settings();
    }
}

TEST_F(GeneralSettings, ScreenOutputIntervalMustBeReadableAndPositive) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read(Replace("24 output control", "every output control")), 17);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // read without the dump
    EXPECT_EQ(os.str(), "error in control file, output controldefaultsnot found!\n");
    // A 0 can be read but is refused with the same code, so the message tells the two apart.
    EXPECT_EQ(Read(Replace("24 output control", "0 output control")), 17);
    EXPECT_NE(os.str().find("output control must be at least 1 in [output_interval]"), std::string::npos);
}

TEST_F(GeneralSettings, OutputList) {
    // The codes 3, 7, 7 do not fall, but a repeated code is refused too: the order must be
    // strictly ascending.
    EXPECT_EQ(Read(Replace("2 number of subbasins\n3 first\n17 second\n", "3\n3\n7\n7\n")), 97);
    EXPECT_EQ(os.str(),
              "\nError in control file: order of subbasin codes in output_list!\n"
              "if output should be written for a specified set of subbasins,\n"
              "(specified by a statcode of 5 for averaging in time or 6 for summing in time)\n"
              "than the codes has to be arranged in ascendend order\n"
              ".look in [output_list]\n");
    EXPECT_EQ(Read(Replace("2 number of subbasins\n3 first\n17 second\n", "0 no list\n")), 0);
    // With a count of 0 the list is left empty, without even the count in front.
    EXPECT_TRUE(reader.general.output_list.empty());
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read(Replace("17 second\n", "x\n")), 17);
    // Unlike the output interval above, an unreadable code also prints a dump to standard output.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Status of read statement: 0"), std::string::npos);
    EXPECT_EQ(os.str(), "error in control file, codes in output-listdefaultsnot found!\n");
}

TEST_F(GeneralSettings, MissingSectionsAndValues) {
    // The misspelt header is not recognised, so the search for the section runs to the end of the
    // file.
    EXPECT_EQ(Read(Replace("[coordinates]", "[coordinate]")), 17);
    EXPECT_EQ(os.str(), "error in control file, [coordinates](EOF)not found!\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read(Replace("15 reference meridian", "east reference meridian")), 17);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(os.str(), "error in control file, reference meridiandefaultsnot found!\n");
}

TEST_F(GeneralSettings, MeteoNamesMustBePresentAndShort) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read(Replace("precipitation\n", "")), 17);  // two announced, one given
    testing::internal::GetCapturedStdout();
    EXPECT_NE(os.str().find("error in control file, name of a meteorological variable"), std::string::npos);
    // 201 characters are one too many, and the 200 below are still taken whole.
    EXPECT_EQ(Read(Replace("precipitation", std::string(201, 'p'))), 17);
    EXPECT_NE(os.str().find("longer than 200 characters"), std::string::npos);
    EXPECT_EQ(Read(Replace("precipitation", std::string(200, 'p'))), 0);
    EXPECT_EQ(reader.general.meteo_names[2].size(), 200u);
}

TEST_F(GeneralSettings, MissingFileIs28) {
    // The test calls the reader directly and not through Read, so it has to empty the log itself.
    os.str("");
    ASSERT_THROWS_CODE(reader.ReadGeneralSettings((dir / "none.$$$").string()), 28);
    EXPECT_EQ(os.str(), "Fehler beim Oeffnen " + (dir / "none.$$$").string() + "\n");
}

}  // namespace
