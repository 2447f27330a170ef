/*
 * Runs the symbol pass over small control files in scratch folders and checks what a caller gets
 * from it: the copy on disk, the log text and the thrown code. The tests on file content go
 * through Compile, which bundles these three results. The later tests call the library functions
 * directly, because there the path, an existing file or a single line is the point.
 */
#include "control/control_file_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Result of one run. After a throw the copy stays empty, while the log still holds what was
// written up to then.
struct Compiled {
    int code = 0;  // 0 when compiled
    std::string copy;
    std::string log;
};

// The copy is read inside the lambda, after the call, so a throw skips both the name check and the
// read. The log is taken on both paths, since the error tests look for their message there.
Compiled Compile(const std::string& text) {
    fqtest::ScratchDir dir;
    dir.Write("control.txt", text);
    Compiled r;
    std::ostringstream log;
    std::string compiled;
    if (const std::optional<int> code = fqtest::ThrownCode([&] {
            fq::CompileSymbols(log, (dir / "control.txt").string(), compiled);
            EXPECT_EQ(compiled, (dir / "control.$$$").string());
            r.copy = dir.Read("control.$$$");
        }))
        r.code = *code;
    r.log = log.str();
    return r;
}

// Copies are compared byte for byte. Symbols are replaced before a "//" is judged: with $D set to
// ".", "$D//./f" becomes ".//./f", and the "//" next to a folder step shrinks to "/", giving
// "././f". Only a whole "." or ".." counts as a step, so "x..//y" is joined to "x..y".
TEST(ControlFileCompiler, CopiesWithSymbolsCommentsAndJoins) {
    struct Case {
        const char* name;
        std::string text;
        std::string copy;
    } cases[] = {
        {"plain text is kept, blank lines too", "a b\n\n  c\td\n", "a b\n\n  c\td\n"},
        {"every // joins", "c // d\na///b\nhttp://x\n", "c  d\na/b\nhttp:x\n"},
        {"comment after a blank", "5 #five\n", "5\n"},
        {"comment right after text keeps the text", "5#five\n", "5\n"},
        {"comment lines leave nothing", "#whole line\nx\n#\n", "x\n"},
        {"an indented comment leaves an empty line", "   # note\n", "\n"},
        {"last line without line end", "a\nb", "a\nb"},
        {"last line with line end is written once", "a\nb\n", "a\nb\n"},
        {"symbol as a word and before //", "$set $DIR = /data\n$DIR//grid.asc words\nx $DIR\n",
         "/datagrid.asc words\nx /data\n"},
        // Next to "." or ".." a "//" is a folder step: joining would name another file.
        {"// beside . and .. stays a folder step",
         ".//./x\n..//x\na//b\n./x\n../x\nd/.//y\nz//..\n.///x\n..//./x\nx..//y\n...//y\n",
         "././x\n../x\nab\n./x\n../x\nd/./y\nz/..\n./x\n.././x\nx..y\n...y\n"},
        {"symbols joined by //", "$set $S = out\n$set $D = .\n$set $P = ..\n$S//name $D//./f $P//g\n",
         "outname ././f ../g\n"},
        {"the first of two definitions wins", "$set $A = 1\n$set $A = 2\n$A\n", "1\n"},
        {"values use earlier symbols", "$set $A = run\n$set $B = $A//x\n$B\n", "runx\n"},
        {"a definition without value is empty", "$set $E =\nx$E y\n", "x y\n"},
        {"indented definitions are definitions", "  $set $A = 7\n$A\n", "7\n"},
        {"a comment ends a definition's value", "$set $A = 5#five\n$set $B = 6 # six\n$A $B\n", "5 6\n"},
        {"a commented definition is no definition", "#$set $A = 1\n x\n", " x\n"},
        {"symbol in a long line", "$set $A = tail\n" + std::string(3000, 'x') + " $A\n",
         std::string(3000, 'x') + " tail\n"},
    };
    for (const Case& c : cases) {
        const Compiled r = Compile(c.text);
        EXPECT_EQ(r.code, 0) << c.name << "\n" << r.log;
        EXPECT_EQ(r.copy, c.copy) << c.name;
    }
}

TEST(ControlFileCompiler, UndefinedSymbolsNameTheirLine) {
    const std::string dashes = "\n-----------------------------------------------------------\n";
    struct Undefined {
        const char* text;
        const char* report;  // line number and the line as far as substituted
    } undefined[] = {
        {"a\nx $DIR\n", "undefied symbol at line 2:\nx $DIR\n"},
        {"$set $DIR = /data\n\n$DIR/grid.asc\n", "undefied symbol at line 3:\n$DIR/grid.asc\n"},
        {"$set $A = 1\n$A $B # comment\n", "undefied symbol at line 2:\n1 $B\n"},
        {"$set $B = $B\n", "undefied symbol at line 1:\n$B\n"},  // a value naming its own symbol
        {"path $setting\n", "undefied symbol at line 1:\npath $setting\n"},
    };
    for (const Undefined& u : undefined) {
        const Compiled r = Compile(u.text);
        EXPECT_EQ(r.code, 17) << u.text;
        // With the dashes on both sides of the report, the match also fails if anything is added
        // after the quoted line.
        EXPECT_NE(r.log.find(dashes + "\npossible error in control file!\n\n" + u.report + dashes),
                  std::string::npos)
            << r.log;
    }
}

TEST(ControlFileCompiler, MalformedDefinitionsAreError17) {
    // In turn: a name without "$", no "=", nothing after the name, a first word that merely begins
    // with "$set", and a "#" that cuts the "=" away before the definition is split.
    for (const char* text : {"$set A = 1\n", "$set $A 1\n", "$set $A\n", "$setx $A = 1\n", "$set $A #= 1\n"}) {
        const Compiled r = Compile(text);
        EXPECT_EQ(r.code, 17) << text;
        EXPECT_NE(r.log.find("wrong symbol definition at line 1 of "), std::string::npos) << r.log;
    }
    // 300 characters is one more than the limit the message names.
    const Compiled r = Compile("$set $A = " + std::string(300, 'v') + "\n");
    EXPECT_EQ(r.code, 17);
    EXPECT_NE(r.log.find("longer than 299 characters"), std::string::npos);
}

TEST(ControlFileCompiler, WarnsAboutEqualValuesThatAreNoNumbers) {
    // Equal numbers are common in a control file and must pass without a warning. The next line
    // shows that the word "info" may repeat too.
    EXPECT_EQ(Compile("$set $A = 10\n$set $B = 10\n").log.find("WARNING"), std::string::npos);
    EXPECT_EQ(Compile("$set $A = info\n$set $B = info\n").log.find("WARNING"), std::string::npos);
    // $X stands between the two equal symbols, so the comparison must reach beyond neighbouring
    // definitions.
    const Compiled r = Compile("$set $A = out.grd\n$set $X = y\n$set $B = out.grd\n");
    const std::string warning =
        "\n------------------------ WARNING --------------------------\n"
        "\npossible error in control file!\n\n"
        "content of symbol $A is the same as symbol $B, \n (what is: out.grd).\n"
        "this may leed to collusions!\n"
        "\n-----------------------------------------------------------\n";
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.log.find(warning), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("WARNING"), r.log.rfind("WARNING"));  // once
}

// The extension is looked for in the last part of the path only, with both "/" and "\" as
// separators: the dot in "run.1" must not be cut. A dot that begins the file name starts no
// extension, so ".cntrl" becomes ".cntrl.$$$".
TEST(ControlFileCompiler, CompiledNameReplacesTheExtensionOfTheFileName) {
    struct Case {
        const char* path;
        const char* compiled;
    } cases[] = {
        {"C:\\runs\\basin.north\\control.txt", "C:\\runs\\basin.north\\control.$$$"},
        {"control", "control.$$$"},
        {"/data/run.1/control", "/data/run.1/control.$$$"},
        {"../run/control", "../run/control.$$$"},
        {"run/basin.cntrl", "run/basin.$$$"},
        {"run/.cntrl", "run/.cntrl.$$$"},
        {".cntrl", ".cntrl.$$$"},
    };
    for (const Case& c : cases) EXPECT_EQ(fq::CompiledControlFileName(c.path), c.compiled) << c.path;
}

TEST(ControlFileCompiler, CopyLiesBesideTheControlFile) {
    fqtest::ScratchDir dir;
    std::filesystem::create_directories(dir / "run.1");
    // The path below goes through "work/..", which POSIX systems resolve only if work exists.
    std::filesystem::create_directories(dir / "work");
    dir.Write("run.1/control", "x\n");
    std::ostringstream log;
    std::string compiled;
    const std::string path = (dir / "work").string() + "/../run.1/control";
    fq::CompileSymbols(log, path, compiled);
    // The name is built on the path as text: the "/../" stays in it and nothing is normalized.
    EXPECT_EQ(compiled, path + ".$$$");
    EXPECT_EQ(dir.Read("run.1/control.$$$"), "x\n");
    // A run without problems logs this one line and nothing else.
    EXPECT_EQ(log.str(), "compiling symbols in control file " + path + "\n");
}

TEST(ControlFileCompiler, RefusesMissingAndCompiledFiles) {
    fqtest::ScratchDir dir;
    std::ostringstream log;
    std::string compiled;
    const std::string missing = (dir / "missing.txt").string();
    ASSERT_THROWS_CODE(fq::CompileSymbols(log, missing, compiled), 28);
    EXPECT_NE(log.str().find("error opening " + missing + "\n"), std::string::npos);

    // The compiled name of "c.$$$" is "c.$$$" itself, so writing the copy would overwrite the
    // source. The call must refuse with 28 and leave the content as it was.
    dir.Write("c.$$$", "keep me\n");
    ASSERT_THROWS_CODE(fq::CompileSymbols(log, (dir / "c.$$$").string(), compiled), 28);
    EXPECT_EQ(dir.Read("c.$$$"), "keep me\n");
}

TEST(SymbolSubstitution, WorksOnOneLineWithItsLeadingBlank) {
    // $A is listed twice and the first entry must win, so the line below ends in 1. $DIR gives
    // "/d", the "//" joins the x to it, and the comment goes together with the blank before it
    // while the line end stays.
    const symbol_table symbols = {{"$A", "1"}, {"$DIR", "/d"}, {"$A", "2"}};
    std::ostringstream log;
    std::string line = " $DIR//x $A # c\n";
    fq::SubstituteSymbols(log, line, 4, symbols);
    EXPECT_EQ(line, " /dx 1\n");
    line = " $set $Z = $A\n";  // definitions come back with only their comment cut
    fq::SubstituteSymbols(log, line, 5, symbols);
    EXPECT_EQ(line, " $set $Z = $A\n");
    EXPECT_EQ(log.str(), "");
}

}  // namespace
