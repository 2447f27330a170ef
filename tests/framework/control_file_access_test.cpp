/*
 * Checks the reading of control files at two levels: the fq::Scan functions, which take numbers
 * and words from a FILE as fscanf would, and modelobject, which finds sections and reads values
 * with error reports. The scanner tests use the local TextFile and look at the status, the value
 * and the text left unread. The Access tests open a text as the control file of one modelobject,
 * call FindSection or ReadValue on it and compare the thrown code with the output in os and on
 * stdout. Two helpers for strings are tested at the end.
 */
#include "framework/control_file_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/modelobject.h"
#include "support/thrown_code.h"

namespace {

// A temporary file holding text, positioned at its start.
struct TextFile {
    std::FILE* f = std::tmpfile();
    explicit TextFile(const std::string& text) {
        std::fputs(text.c_str(), f);
        std::rewind(f);
    }
    ~TextFile() { std::fclose(f); }
    // Reads on from the current position and so shows how far the scan before it has gone.
    std::string Rest() {
        std::string r;
        fq::ReadRestOfLine(f, r);
        return r;
    }
};

TEST(ControlFileScanners, IntegersFollowTheLibraryRules) {
    // The status follows fscanf: 1 for a value, 0 for text that does not fit, EOF when nothing but
    // white space is left.
    struct Case {
        const char* text;
        int status;
        long value;
        const char* rest;  // what the next line read gives
    } cases[] = {
        {"\n\n   42 hours\n", 1, 42, " hours\n"},  // blank lines skipped
        {"-7\n", 1, -7, "\n"},
        {"+3x", 1, 3, "x"},
        {"abc 1\n", 0, 0, "abc 1\n"},  // nothing consumed but white space
        {"- 5\n", 0, 0, " 5\n"},       // the sign is taken, then no digit
        {"  \n ", EOF, 0, ""},
        {"99999999999 big\n", 0, 0, " big\n"},  // beyond int
    };
    for (const Case& c : cases) {
        TextFile t(c.text);
        // The start value 0 is also the value expected after a failure, so a failed scan must
        // leave the variable alone. The number beyond int is refused, yet its digits are consumed.
        int v = 0;
        EXPECT_EQ(fq::ScanInt(t.f, v), c.status) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(t.Rest(), c.rest) << c.text;
    }
    TextFile t("99999999999");
    // The digits refused for an int fit here; the test needs a long of 64 bits.
    long l = 0;
    EXPECT_EQ(fq::ScanLong(t.f, l), 1);
    EXPECT_EQ(l, 99999999999L);
}

TEST(ControlFileScanners, FloatsTakeTheLongestPrefix) {
    // A scan goes on while the characters can still start a number, and cannot give back more than
    // the last one read. In "100ergs" the e might open an exponent, so it is gone when the r does
    // not fit. The hexadecimal 0x1p3 is 1 times 2 to the power 3, that is 8.
    struct Case {
        const char* text;
        int status;
        double value;
        const char* rest;
    } cases[] = {
        {"1.5e3x", 1, 1500.0, "x"},
        {"-.25 mm\n", 1, -0.25, " mm\n"},
        {"7.", 1, 7.0, ""},
        {"0x1p3 h", 1, 8.0, " h"},
        {"100ergs", 0, 0.0, "rgs"},  // "100e" is taken and is no number
        {".e1", 0, 0.0, "e1"},
        {"Infinity!", 1, INFINITY, "!"},
        {"-10.5 shift", 1, -10.5, " shift"},
    };
    for (const Case& c : cases) {
        TextFile t(c.text);
        double v = 0;
        EXPECT_EQ(fq::ScanDouble(t.f, v), c.status) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(t.Rest(), c.rest) << c.text;
    }
    // The part in parentheses belongs to the nan, so the next scan starts at 2.5f. A nan never
    // equals itself, which is why it cannot stand in the table above.
    TextFile t("nan(x1) 2.5f");
    double d = 0;
    EXPECT_EQ(fq::ScanDouble(t.f, d), 1);
    EXPECT_TRUE(std::isnan(d));
    float f = 0;
    EXPECT_EQ(fq::ScanFloat(t.f, f), 1);
    EXPECT_EQ(f, 2.5f);
}

TEST(ControlFileScanners, WordsOfAnyLength) {
    const std::string longword(5000, 'w');
    TextFile t("\n  " + longword + "\tnext\n");
    std::string w;
    EXPECT_EQ(fq::ScanWord(t.f, w), 1);
    EXPECT_EQ(w, longword);
    EXPECT_EQ(fq::ScanWord(t.f, w), 1);
    EXPECT_EQ(w, "next");
    // Just the line break is left, which counts as end of file and not as an empty word.
    EXPECT_EQ(fq::ScanWord(t.f, w), EOF);
}

struct Access : ::testing::Test {
    std::ostringstream os;
    // Must stand after os, because members are built in the order of declaration and this one
    // takes the stream.
    modelobject mo{os, "run/control.$$$"};
    std::string rest;
    // The name is put into the messages behind the description of the value, as in "name of
    // snow_model".
    void SetUp() override { mo.object_name = "snow_model"; }
    void TearDown() override {
        if (mo.control_file) std::fclose(mo.control_file);
    }
    // Replaces the file pointer without closing the old file; a test that opens twice closes the
    // first itself, and TearDown closes the last.
    void Open(const std::string& text) {
        mo.control_file = std::tmpfile();
        std::fputs(text.c_str(), mo.control_file);
        std::rewind(mo.control_file);
    }
};

TEST_F(Access, SectionKeysCountOnlyAsFirstWord) {
    Open("text [snow_model] inside\n[other]\n  [snow_model]  trailing words\n5 value\n");
    // The first line holds the key too, but not as its first word. After the match, reading goes
    // on below the header line, so the trailing words are skipped and the value is 5.
    ASSERT_TRUE(mo.FindSection("[snow_model]", true));
    int v = 0;
    mo.ReadValue(mo.control_file, v, "flow control parameter for ", rest);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(rest, " value\n");
    // The search starts again from the top each time.
    EXPECT_TRUE(mo.FindSection("[other]", true));
    // Upper and lower case are told apart. With false as second argument a missing key is just
    // reported by the result: nothing is thrown or printed.
    EXPECT_FALSE(mo.FindSection("[Snow_model]", false));
    EXPECT_FALSE(mo.FindSection("inside", false));
    EXPECT_EQ(os.str(), "");
}

TEST_F(Access, MissingRequiredSectionIsError17) {
    Open("[a]\n1\n");
    ASSERT_THROWS_CODE(mo.FindSection("[snow_model]", true), 17);
    EXPECT_EQ(os.str(), "error in control file, [snow_model](EOF)not found!\n");
}

TEST_F(Access, KeyOnAnUnterminatedLastLineIsNotFound) {
    Open("1\n[last]");
    EXPECT_FALSE(mo.FindSection("[last]", false));
    std::fclose(mo.control_file);
    Open("1\n[last]\n");
    EXPECT_TRUE(mo.FindSection("[last]", false));
}

TEST_F(Access, LongLinesStayOneLine) {
    // A key-like word past the 1199th character is still inside its line.
    Open("x" + std::string(1300, ' ') + "[key]\n[key] 3\n4 the value\n");
    // If the first line had matched, the read below would meet "[key]" instead of a number and
    // throw. The 3 behind the key is skipped with the rest of its line.
    ASSERT_TRUE(mo.FindSection("[key]", true));
    long v = 0;
    mo.ReadValue(mo.control_file, v, "d", rest);
    EXPECT_EQ(v, 4);

    std::fclose(mo.control_file);
    Open("1 " + std::string(3000, 'z') + "\n2\n");
    int a = 0, b = 0;
    mo.ReadValue(mo.control_file, a, "a", rest);
    // One blank, 3000 letters and the line break.
    EXPECT_EQ(rest.size(), 3002u);  // the whole rest, line end included
    mo.ReadValue(mo.control_file, b, "b", rest);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(Access, UnreadableValuePrintsTheDumpAndThrows17) {
    // The dump names the file and the line of the value, blank lines
    // skipped, not the line where the scan began.
    Open("1 first\n\n   abc next words\n");
    // The dump takes the file name from this member, which may be changed after construction.
    mo.control_file_path = "basin.cntrl.$$$";
    int v = 0;
    mo.ReadValue(mo.control_file, v, "first ", rest);
    // The dump shows the first character of rest as it was before the failed read, hence the
    // "string: p" below.
    rest = "previous rest";
    // The dump goes to stdout and the error message to os, so both have to be caught.
    testing::internal::CaptureStdout();
    ASSERT_THROWS_CODE(mo.ReadValue(mo.control_file, v, "flow control parameter for ", rest), 17);
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("--> In basin.cntrl.$$$, line 3.\n Status of read statement: 0\n     Format of input read: %d\n"
                        "                   string: p\n                     &val: "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\n\n  Next line in Fluvo control file: \nabc\n\n\n"), std::string::npos) << dump;
    EXPECT_EQ(os.str(), "error in control file, flow control parameter for snow_modelnot found!\n");
}

TEST_F(Access, DumpShowsEndOfFileStatus) {
    Open("\n\n");
    float v = 0;
    testing::internal::CaptureStdout();
    // The format in the dump follows the type of the variable: %f for this float, %d for the int
    // above. The status is -1 because the scan met nothing but line breaks.
    EXPECT_THROW(mo.ReadValue(mo.control_file, v, "x", rest), int);
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("Status of read statement: -1\n     Format of input read: %f\n"), std::string::npos);
}

TEST_F(Access, OverlongWordsAreRefused) {
    Open(std::string(201, 'n') + " name\n");
    std::string name;
    // One character more than the limit of 200 passed in the call. Two texts follow in os, the
    // reason and then the usual "not found".
    ASSERT_THROWS_CODE(mo.ReadValue(mo.control_file, name, "name of ", rest, 200), 17);
    EXPECT_NE(os.str().find("longer than 200 characters in control file run/control.$$$"), std::string::npos);
    EXPECT_NE(os.str().find("error in control file, name of snow_modelnot found!"), std::string::npos);
}

TEST_F(Access, PairOfNameAndCode) {
    Open("out/snow.stat 1005 statistics file\nout/x.stat\nnocode\n");
    std::string name;
    int code = 0;
    EXPECT_EQ(mo.ReadPair(mo.control_file, name, code, "name of statfile for ", rest), 2);
    EXPECT_EQ(name, "out/snow.stat");
    EXPECT_EQ(code, 1005);
    EXPECT_EQ(rest, " statistics file\n");
    testing::internal::CaptureStdout();
    // The second name is read, but the word after it is "nocode" from the next line, as the scan
    // for the code passes over line breaks.
    EXPECT_THROW(mo.ReadPair(mo.control_file, name, code, "name of statfile for ", rest), int);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no dump for pairs
    EXPECT_EQ(os.str(), "error in control file, name of statfile for snow_modelnot found!\n");
}

// An optional last line of a section is taken only by its own keyword:
// any other text after the section's lines stays for whoever reads on.
TEST(ControlFileScanners, OptionalLinesAreTakenByTheirKeywordOnly) {
    // Blank lines before the keyword do not prevent a match. When the keyword is absent, the next
    // word is still there to be read.
    const struct {
        const char* text;
        bool taken;
        const char* next_word;  // what a read after the test gives
    } cases[] = {{"storage_statistic extra.stat 2024 x\n[next]\n", true, "extra.stat"},
                 {"\n  \t\r\n storage_statistic extra.stat\n", true, "extra.stat"},
                 {"extra.stat 2024 x\n", false, "extra.stat"},          // no keyword: left alone
                 {"storage_statistics x.stat 1\n", false, "storage_statistics"},  // whole word only
                 {"end of the section\n", false, "end"},
                 {"[next]\n1 x\n", false, "[next]"},
                 {"  \n", false, ""},
                 {"", false, ""}};
    for (const auto& c : cases) {
        // The keyword test is made from the start of a line, as after the last fixed line of a
        // section; reading the first line brings the file there.
        TextFile t(std::string("0 readgrid\n") + c.text);
        EXPECT_EQ(t.Rest(), "0 readgrid\n");
        EXPECT_EQ(fq::TakeKeywordLine(t.f, "storage_statistic"), c.taken) << c.text;
        std::string word;
        // A scan that finds no word is turned into the empty string that the last two cases
        // expect.
        if (fq::ScanWord(t.f, word) != 1) word.clear();
        EXPECT_EQ(word, c.next_word) << c.text;
    }
}

// The section a refused value stands in: the last header before its line,
// as its first word; the value's own line and text after a key do not count.
TEST(ControlFileScanners, TheSectionBeforeTheCurrentLine) {
    const struct {
        const char* before;  // the text up to the value
        const char* section;
    } cases[] = {{"[a]\n1 x\n[b]\n2 y\n", "[b]"},
                 {"[a] the first section\r\n 1 x [b]\n", "[a]"},
                 {"  [a]\n\n\t[c]", "[a]"},  // the current line is the value's
                 {"1 x\n2 y\n", ""},
                 {"[]\n[a\n", ""}};
    for (const auto& c : cases) {
        // The header [d] stands behind the value and must not be taken.
        TextFile t(std::string(c.before) + " 3 z\n[d]\n");
        // tmpfile opens in binary mode, so the length of the text is the offset of the value.
        std::fseek(t.f, static_cast<long>(std::string(c.before).size()), SEEK_SET);
        EXPECT_EQ(fq::SectionBefore(t.f), c.section) << c.before;
        EXPECT_EQ(t.Rest(), " 3 z\n") << c.before;  // the position is kept
    }
}

TEST(StringHelpers, FindAndCut) {
    // A match at the start and no match both give 0, so the result alone cannot tell them apart.
    EXPECT_EQ(FindSubstring("abc", "a"), 0);
    EXPECT_EQ(FindSubstring("abc", "x"), 0);
    EXPECT_EQ(FindSubstring("abc", "c"), 2);
    EXPECT_EQ(FindSubstring(" a//b//", "//"), 2);
    // The second number is the distance from the first to the last character kept: start 1 and n 2
    // keep positions 1 to 3, "bcd". An n past the end is cut off there, a negative start or n
    // returns the whole text, and a start at the length gives an empty one.
    struct Case {
        int start, n;
        const char* result;
    } cases[] = {{1, 2, "bcd"}, {0, 9, "abcdef"}, {0, 0, "a"}, {5, 3, "f"}, {-1, 2, "abcdef"}, {2, -1, "abcdef"},
                 {6, 0, ""}};
    for (const Case& c : cases) {
        std::string s = "abcdef";
        EXPECT_EQ(CutSubstring(s, c.start, c.n), c.result) << c.start << " " << c.n;
    }
}

}  // namespace
