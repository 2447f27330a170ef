/*
 * Checks the reading of tracer definitions on two levels. Single lines go straight to
 * fq::ParseTracerLine through the helper Parse, while whole [substance_transport] sections go
 * through the constructor of tracer_ini_class, which reads a control file in a scratch directory.
 * Line builds a good tracer line from three groups of text, so a case can spoil one group and keep
 * the others valid. The checks compare the error code, the printed text and the fields filled. In
 * the section tests the fixture TracerSection receives the count and the table handed over by the
 * reader and frees the table at the end.
 */
#include "control/tracer_ini_class.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "control/tracer_line.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// The three groups end without a blank; Line adds the separators and the line break, so a
// replacement group must not bring its own.
const std::string kFlags = "non_radioactive non_evaporating";
const std::string kValues = "min_conc = 0.1 max_conc = 50 mg/l soilini = 1.5 gwini = 2";
const std::string kCodes = "statcode = 2001 gridcode = 5 path = out/ statext = stat gridext = grd";

// Defaults can be left out only from the right: to change the codes alone, a case passes kFlags
// and kValues again. The result ends in one line break, so several results can be strung together
// as the body of a section.
std::string Line(const std::string& name, const std::string& flags = kFlags, const std::string& values = kValues,
                 const std::string& codes = kCodes) {
    return name + " " + flags + " " + values + " " + codes + "\n";
}

// The error code ParseTracerLine throws for the line (0 when it is read)
// and what it printed.
int Parse(const std::string& line, tracer_info& t, std::string& message, int n = 2) {
    std::ostringstream out;
    // The tracer number is fixed at 1, and n is the announced number of tracers that some messages
    // repeat, as in "the number of tracers (2)". When nothing is thrown, value_or turns the empty
    // result into 0.
    const int code = fqtest::ThrownCode([&] { fq::ParseTracerLine(out, line, 1, n, t); }).value_or(0);
    message = out.str();
    return code;
}

// Leading blanks are skipped and short names are filled up with underscores: "Cl" gives cl_, and a
// line holding just its end gives ___. Different words can share a name, as Nitrate and nitrite do
// here; the section reader refuses such a pair with 59.
TEST(TracerLine, NamesAreThreeLowerCaseCharacters) {
    EXPECT_EQ(fq::TracerName("NO3 radioactive"), "no3");
    EXPECT_EQ(fq::TracerName("Cl non_radioactive"), "cl_");
    EXPECT_EQ(fq::TracerName("  Nitrate x"), "nit");
    EXPECT_EQ(fq::TracerName("nitrite"), "nit");
    // The character after \xc4 must not be a hex digit, or it would be read as part of the escape;
    // Z and z are none.
    EXPECT_EQ(fq::TracerName("\xc4Z9"), "\xc4z9");  // only A to Z are lowered
    EXPECT_EQ(fq::TracerName("\n"), "___");
}

TEST(TracerLine, ReadsEveryKeyWhereverItStands) {
    tracer_info t;
    std::string message;
    ASSERT_EQ(Parse(Line("NO3"), t, message), 0) << message;
    EXPECT_EQ(t.radioactive, 0);
    // A tracer that is not radioactive needs no half_time in its line, and -9999 then stands for
    // "not given".
    EXPECT_EQ(t.half_time, -9999.0);
    EXPECT_EQ(t.evaporating, 0);
    EXPECT_EQ(t.min_conc, 0.1);
    EXPECT_EQ(t.max_conc, 50.0);
    EXPECT_EQ(t.soilini, 1.5);
    EXPECT_EQ(t.gwini, 2.0);
    EXPECT_EQ(t.statcode, 2001);
    EXPECT_EQ(t.gridcode, 5);
    EXPECT_EQ(t.path, "out/");
    EXPECT_EQ(t.statext, "stat");
    EXPECT_EQ(t.gridext, "grd");
    // No key in the line gives this value; it has to be 0 after reading.
    EXPECT_EQ(t.decay_per_step, 0.0);

    // A fresh record, so that nothing left from the first line can satisfy the checks of the
    // second.
    tracer_info u;
    // The keys stand in another order with the flags in between and at the end, so no key may rely
    // on its neighbours. Here half_time is read without blanks around its equals sign, whereas
    // statcode=5 is refused in the next test.
    ASSERT_EQ(Parse("Tri gridext = g path = p/ gwini = 4 soilini = 3 evaporating statcode = 1 gridcode = 2 "
                    "statext = s max_conc = 7 g/l min_conc = 6 half_time=12.3 d radioactive",
                    u, message),
              0)
        << message;
    EXPECT_EQ(u.radioactive, 1);
    EXPECT_EQ(u.half_time, 12.3);
    EXPECT_EQ(u.evaporating, 1);
    EXPECT_EQ(u.min_conc, 6.0);
    EXPECT_EQ(u.max_conc, 7.0);
    EXPECT_EQ(u.soilini, 3.0);
    EXPECT_EQ(u.gwini, 4.0);
    EXPECT_EQ(u.path, "p/");
}

// Messages are compared as a whole, so blanks and line breaks in them count. The cases also fix
// the order of the checks: "radioactive half_time = 3" lacks the evaporation flag too, yet the
// missing "d" is what gets reported.
TEST(TracerLine, WrongLinesAre56WithTheirMessage) {
    const std::string radio = "radioactive evaporating";
    // The word after the number of max_conc is taken as its measure. In "max_conc = 5 soilini = 1"
    // that word is soilini, which is refused, while max_conc = 5 at the very end of the line has
    // no word behind it and is read. Upper case matters as well: Kg/Kg passes, mg/L does not. A
    // statcode of 99999999999 does not fit an int and is reported like unreadable text.
    struct Case {
        std::string line;
        std::string message;  // empty: the line is read
    } cases[] = {
        {Line("A", "radioactive half_time = 12.3 d non_evaporating"), ""},
        {Line("A", "radioactive half_time = 12.3 days non_evaporating"),
         "\nerror reading half_time for tracer 1: no \"d\" for measure found!\n"},
        {Line("A", "radioactive half_time = 0 d non_evaporating"),
         "\n error in half_time for tracer 1: must be greater than 0!\n"},
        {Line("A", "radioactive half_time = -2 d non_evaporating"),
         "\n error in half_time for tracer 1: must be greater than 0!\n"},
        {Line("A", "radioactive half_time = x d non_evaporating"), "\nerror reading half_time for tracer 1\n"},
        {Line("A", "radioactive half_time = 3"), "\nerror reading half_time for tracer 1: no \"d\" for measure found!\n"},
        {Line("A", radio), "\n error in tracer_info_table tracer 1: need a \"half_time = xxxx d\" sequence!\n"},
        {Line("A", "evaporating", kValues, kCodes + " radioactive half_time 3 d"),
         "\nerror reading half_time for tracer 1: no \"half_time =\" found!\n"},
        {Line("A", "evaporating"),
         "\nerror reading parameters for tracer 1:\n need a key word \"radioactive\" or \"non_radioactive\"\n"
         "(may be, the number of tracers (2) is wrong?\n"},
        {Line("A", "non_radioactive"),
         "\nerror reading parameters for tracer 1:\n need a key word \"evaporating\" or \"non_evaporating\"\n"
         "(may be, the number of tracers (2) is wrong?\n"},
        {Line("A", kFlags, "max_conc = 5 soilini = 1 gwini = 2"),
         "\nerror reading parameters for tracer 1:\nneed a key word \"min_conc = xxxx\"\n"},
        {Line("A", kFlags, "min_conc = abc max_conc = 5 soilini = 1 gwini = 2"),
         "\nerror reading min_conc for tracer 1\n"},
        {Line("A", kFlags, "min_conc = 0 soilini = 1 gwini = 2"),
         "\nerror reading parameters for tracer 1:\nneed a key word \"max_conc = xxxx\"\n"},
        {"A " + kFlags + " min_conc = 0 soilini = 1 gwini = 2 " + kCodes + " max_conc = 5\n", ""},  // kg/kg
        {Line("A", kFlags, "min_conc = 0 max_conc = 5 Kg/Kg soilini = 1 gwini = 2"), ""},
        {Line("A", kFlags, "min_conc = 0 max_conc = 5 soilini = 1 gwini = 2"),
         "\nerror reading max_conc for tracer 1:\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are "
         "allowed!)\nread here: soilini\n"},
        {Line("A", kFlags, "min_conc = 0 max_conc = 5 mg/L soilini = 1 gwini = 2"),
         "\nerror reading max_conc for tracer 1:\nwrong measure (only mg/l, g/l or kg/kg resp. no measure are "
         "allowed!)\nread here: mg/L\n"},
        {Line("A", kFlags, "min_conc = 0 max_conc = 5 g/l soilini = wet gwini = 2"),
         "\nerror reading soilini for tracer 1!\n"},
        {Line("A", kFlags, "min_conc = 0 max_conc = 5 g/l soilini = 1"),
         "\nerror reading parameters for tracer 1:\nneed a key word \"gwini = xxxx\"\n"},
        {Line("A", kFlags, kValues, "statcode=5 gridcode = 5 path = o statext = s gridext = g"),
         "\nerror reading statcode for tracer 1:\nneed a key word \"statcode = xxxx\"\n"},
        {Line("A", kFlags, kValues, "statcode = x gridcode = 5 path = o statext = s gridext = g"),
         "\nerror reading statcode for tracer 1!\n"},
        {Line("A", kFlags, kValues, "statcode = 99999999999 gridcode = 5 path = o statext = s gridext = g"),
         "\nerror reading statcode for tracer 1!\n"},
        {Line("A", kFlags, kValues, "statcode = 1 path = o statext = s gridext = g"),
         "\nerror reading gridcode for tracer 1:\nneed a key word \"gridcode = xxxx\"\n"},
        {Line("A", kFlags, kValues, "statcode = 1 gridcode = 5 statext = s gridext = g path ="),
         "\nerror reading path for tracer 1!\n"},
        {Line("A", kFlags, kValues, "statcode = 1 gridcode = 5 path = o gridext = g"),
         "\nerror reading statext for tracer 1:\nneed a key word \"statext = xxxx\"\n"},
        {Line("A", kFlags, kValues, "statcode = 1 gridcode = 5 path = o statext = s"),
         "\nerror reading gridext for tracer 1:\nneed a key word \"gridext = xxxx\"\n"},
    };
    for (const Case& c : cases) {
        tracer_info t;
        std::string message;
        const int code = Parse(c.line, t, message);
        // An empty message doubles as the mark for success, so a case that is read must also print
        // nothing.
        EXPECT_EQ(code, c.message.empty() ? 0 : 56) << c.line;
        EXPECT_EQ(message, c.message) << c.line;
    }
}

// The starting values serve as marks: count -7 and a null table show afterwards whether the reader
// wrote to them. The reader gets both by reference, together with the stream os that collects its
// output.
struct TracerSection : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    int count = -7;
    tracer_info* table = nullptr;

    // Runs the reader on [other] + [substance_transport] with the given body
    // + [after]; returns the status.
    int Read(const std::string& body) {
        // The section in front makes the reader search for its header, and the one behind gives a
        // body with too few tracer lines something to run into.
        dir.Write("run.$$$", "[other]\n1 value\n[substance_transport]\n" + body + "[after]\n1 value\n");
        return Read();
    }
    int Read() {
        // Starts at a value that is neither success nor an error code used here, so a reader that
        // never sets the status cannot pass.
        int status = -1;
        tracer_ini_class reader(status, os, (dir / "run.$$$").string(), count, table);
        // The reader is local and ends with this call, while the tests still look at the table
        // afterwards; the fixture therefore takes it over. After an error there is nothing to
        // take.
        if (status == 0) owned = reader.tracer_info_table;
        // Holds after success and after an error alike: the constructor must not leave a control
        // file pointer behind.
        EXPECT_EQ(reader.control_file, nullptr);
        EXPECT_EQ(reader.object_name, "tracer_ini");
        return status;
    }
    // delete[] on a null pointer does nothing, so tests whose read failed need no special
    // handling.
    ~TracerSection() override { delete[] owned; }
    tracer_info* owned = nullptr;
};

TEST_F(TracerSection, TwoTracersAreReadInOrder) {
    ASSERT_EQ(Read("2 number of tracers\n" + Line("NO3") + Line("Tri", "radioactive half_time = 4500 d evaporating")), 0)
        << os.str();
    // The two texts must follow each other without anything between, which shows that the tracers
    // are finished one after the other.
    EXPECT_EQ(os.str(), "reading parameters for tracer 1 ...done.\nreading parameters for tracer 2 ...done.\n");
    ASSERT_EQ(count, 2);
    ASSERT_NE(table, nullptr);
    // The table counts from 1: the first tracer line fills table[1], and with two tracers the last
    // entry is table[2].
    EXPECT_EQ(table[1].name, "no3");
    EXPECT_EQ(table[1].half_time, -9999.0);
    EXPECT_EQ(table[2].name, "tri");
    EXPECT_EQ(table[2].radioactive, 1);
    EXPECT_EQ(table[2].evaporating, 1);
    EXPECT_EQ(table[2].half_time, 4500.0);
    EXPECT_EQ(table[2].gridext, "grd");
}

TEST_F(TracerSection, ReleaseFreesTheTable) {
    dir.Write("run.$$$", "[substance_transport]\n1\n" + Line("Cl"));
    int status = -1;
    // Built directly instead of through Read, because the reader has to be alive for Release. The
    // fixture's owned stays null here; otherwise the table would be freed a second time in the
    // destructor.
    tracer_ini_class reader(status, os, (dir / "run.$$$").string(), count, table);
    ASSERT_EQ(status, 0);
    // Both pointers name one array. After Release, table still holds the old address and must not
    // be used any more, so its entries are checked before.
    EXPECT_EQ(table, reader.tracer_info_table);
    EXPECT_EQ(table[1].name, "cl_");
    reader.Release();
    EXPECT_EQ(reader.tracer_info_table, nullptr);
    EXPECT_EQ(reader.tracer_count, 0);
}

TEST_F(TracerSection, CountIsDecimal) {
    struct Case {
        std::string count_line;
        int status;
        int count;  // handed over on success
    } cases[] = {
        {"02 tracers\n", 0, 2},    // a leading 0 is no octal prefix
        {"0 tracers\n", 0, 0},
        {"-3 tracers\n", 0, -3},   // handed over as read, no table
        {"010 tracers\n", 58, 0},  // ten, not eight
        {"10 tracers\n", 58, 0},
        {"0x2 tracers\n", 17, 0},  // not taken for 0
        {"2.0 tracers\n", 17, 0},
        {"two tracers\n", 17, 0},
    };
    // Two good tracer lines follow the count in each case, so a refused count is not caused by
    // missing lines. The values 010 and 10 exceed the limit of nine and give 58; text that is no
    // whole decimal number gives 17.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count_line);
        count = -7;
        table = nullptr;
        os.str("");
        // Frees the table of the previous case. Setting owned to null matters when the next read
        // fails: Read then leaves owned alone, and the old address would be freed again.
        delete[] owned;
        owned = nullptr;
        EXPECT_EQ(Read(c.count_line + Line("NO3") + Line("Cl")), c.status) << os.str();
        if (c.status == 0) {
            EXPECT_EQ(count, c.count);
            // With 0 or -3 the read succeeds but hands over no table, so a caller must look at
            // count before using table.
            EXPECT_EQ(table != nullptr, c.count > 0);
        } else {
            EXPECT_EQ(count, -7);  // outputs untouched
            EXPECT_EQ(table, nullptr);
        }
    }
    // os is emptied at the start of each case, so this text comes from the last one, "two
    // tracers". Appending a case that succeeds would break the check.
    EXPECT_NE(os.str().find("error in control file,  number of tracers in tracer_ininot found!\n"),
              std::string::npos);
}

TEST_F(TracerSection, TooManyTracersIs58) {
    // The body holds no tracer line, and the message is the whole output, so the limit is checked
    // before the reader turns to the first tracer.
    EXPECT_EQ(Read("10\n"), 58);
    EXPECT_EQ(os.str(), "not more than 9 tracer species are allowed at one time (they need a very lot of memory!)\n");
}

TEST_F(TracerSection, NamesSharingThreeLettersAre59) {
    EXPECT_EQ(Read("3\n" + Line("Cl") + Line("Nitrate") + Line("nitrite")), 59);
    // The later tracer is named first, then the earlier one it collides with; Cl in front makes
    // the numbers 3 and 2 rather than 2 and 1.
    EXPECT_NE(os.str().find("\n\n----------- ERROR in substance_transport ---------\n\nsubstance #3 and substance #2 "
                            "have the same\nfirst 3 chars (lowercase) in its name (nit <-> nit)\n\n"
                            "--------------------------------------------------\n"),
              std::string::npos)
        << os.str();
    // The clash shows up after tracer lines have been read, yet the caller's pointer stays as it
    // was.
    EXPECT_EQ(table, nullptr);
}

TEST_F(TracerSection, MissingTracerLinesAre56) {
    // The next section's line is taken for the third tracer.
    EXPECT_EQ(Read("3\n" + Line("Cl") + Line("NO3")), 56);
    // The line "[after]" contains none of the flags, so the read fails with the hint that the
    // announced number, 3, may be wrong.
    EXPECT_NE(os.str().find("(may be, the number of tracers (3) is wrong?\n"), std::string::npos);

    // The file ends before the second tracer.
    os.str("");
    // Written directly, since the other Read appends the section [after], which would supply a
    // second line.
    dir.Write("run.$$$", "[substance_transport]\n2 number of tracers\n" + Line("Cl"));
    EXPECT_EQ(Read(), 56);
    EXPECT_NE(os.str().find("reading parameters for tracer 2 ...\nerror reading parameters for tracer 2:\n"
                            " the control file "),
              std::string::npos)
        << os.str();
    EXPECT_NE(os.str().find("ends before the line of this tracer\n(may be, the number of tracers (2) is wrong?\n"),
              std::string::npos);
    // Neither of the two failed reads has touched the count.
    EXPECT_EQ(count, -7);
}

TEST_F(TracerSection, MissingFileOrSection) {
    dir.Write("run.$$$", "[other]\n1\n");
    // A file without the section gives 17, a file that cannot be opened gives 28.
    EXPECT_EQ(Read(), 17);
    EXPECT_EQ(os.str(), "error in control file, [substance_transport](EOF)not found!\n");

    os.str("");
    int status = -1;
    const std::string missing = (dir / "none.$$$").string();
    // Read works on run.$$$, which exists by now, so the reader is built here with the other path.
    tracer_ini_class reader(status, os, missing, count, table);
    EXPECT_EQ(status, 28);
    EXPECT_EQ(os.str(), "error opening " + missing + "\n");
}

}  // namespace
