// The files a run makes for itself (the temporary files of its whole files,
// its log, its compiled control file, a grid named after another) never
// take an input's place: a leftover temporary file of any kind is never
// written, an input named like one of them is refused or left alone, and a
// file nobody may write is refused before the first step. Every input stays
// byte-identical.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

// Every plain file of the folder, by name.
std::map<std::string, std::string> Files(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (fs::is_regular_file(fs::symlink_status(e.path())))
            files[e.path().filename().string()] = dir.Read(e.path().filename().string());
    return files;
}

// A run that must not block on a pipe: ended after two minutes.
fqtest::ProgramResult RunBounded(const fqtest::ExampleCopy& demo) {
    return fqtest::RunCommand("cd '" + demo.dir.path().string() + "' && timeout 120 '" DARUDIZI_PATH "' demo.cntrl");
}

// A pid no process has at the moment: a child that has ended.
long EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

enum class kind { plain, link_to_input, dangling_link, folder, pipe, read_only };

void Make(const fqtest::ExampleCopy& demo, const std::string& name, kind k) {
    const fs::path p = demo.dir / name;
    switch (k) {
        case kind::plain: demo.dir.Write(name, "left"); break;
        case kind::link_to_input: fs::create_symlink("dem.asc", p); break;
        case kind::dangling_link: fs::create_symlink("nothing.asc", p); break;
        case kind::folder: fs::create_directory(p); break;
        case kind::pipe: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); break;
        case kind::read_only:
            demo.dir.Write(name, "left");
            fs::permissions(p, fs::perms::owner_read);
            break;
    }
}

// What a killed run, an earlier version or a user left beside the end
// files: the run ends as usual, writes its end files whole and never opens
// what was left; a leftover of our form that is no plain file of ours is
// named, one that is is removed.
TEST(OwnFiles, LeftoversBesideTheEndFilesAreNeverWritten) {
    const std::string ended = ".fqtmp-" + std::to_string(EndedProcess()) + "-";
    const struct {
        std::string name;
        kind k;
        bool named;    // in a note on the console and in modell.log
        bool removed;
    } cases[] = {
        {"storage.ftz.part", kind::link_to_input, false, false},
        {"theta.stack.part", kind::dangling_link, false, false},
        {"ssnow.grd.part", kind::folder, false, false},
        {"storage.ftz.part", kind::pipe, false, false},
        {"gwhead.held.part", kind::read_only, false, false},
        {"storage.ftz" + ended + "abc123", kind::link_to_input, true, false},
        {"theta.stack" + ended + "abc123", kind::dangling_link, true, false},
        {"ssnow.grd" + ended + "abc123", kind::folder, true, false},
        {"storage.ftz" + ended + "abc123", kind::pipe, true, false},
        {"gwhead.held" + ended + "abc123", kind::plain, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " kind " + std::to_string(static_cast<int>(c.k)));
        const auto demo = fqtest::DemoOfDays(1);
        Make(*demo, c.name, c.k);
        const auto before = Files(demo->dir);
        const fqtest::ProgramResult r = RunBounded(*demo);
        EXPECT_EQ(r.status, 0) << r.output;
        const auto after = Files(demo->dir);
        for (const auto& [name, text] : before)
            if (name != c.name && name != "demo.cntrl") {
                EXPECT_EQ(after.count(name) == 1 && after.at(name) == text, true) << name;
            }
        EXPECT_EQ(fs::exists(fs::symlink_status(demo->dir / c.name)), !c.removed);
        if (!c.removed && c.k == kind::read_only) {
            EXPECT_EQ(demo->dir.Read(c.name), "left");
        }
        for (const char* end : {"storage.ftz", "theta.stack", "ssnow.grd", "gwhead.held"})
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(demo->dir / end))) << end;
        const std::string note = "note: " + c.name + " has the name of a temporary file of a killed run";
        EXPECT_EQ(r.output.find(note) != std::string::npos, c.named) << r.output;
        EXPECT_EQ(demo->dir.Read("modell.log").find(note) != std::string::npos, c.named);
    }
}

// Inputs named like what the run writes for itself: an old temporary name
// is an ordinary name, left as it is; the present form, the log, the
// compiled control file and the albedo grid written beside the snow age
// under a name of its own are refused before anything is written.
TEST(OwnFiles, AnInputNamedLikeAFileTheRunMakesForItself) {
    const struct {
        const char* name;
        std::string input;  // the elevation model's file, or the land use's albedo
        bool albedo;
        bool linked;        // named in the control file by a link to it ('$' names a symbol there)
        int code;
        std::string message;
    } cases[] = {
        {"old temporary of a stack", "theta.stack.part", false, false, 0, ""},
        {"old temporary of the restart file", "storage.ftz.part", false, false, 0, ""},
        {"old temporary of the held rates", "gwhead.held.part", false, false, 0, ""},
        {"the present temporary form", "dem.asc.fqtmp-1-abcdef", false, false, 17,
         "the input file \"dem.asc.fqtmp-1-abcdef\" (a grid) has the name of a temporary file of the run"},
        {"the log", "modell.log", false, false, 17,
         "error in control file demo.cntrl, line 26: the file \"modell.log\" is the run's log"},
        {"the log through a link", "modell.log", false, true, 17,
         "error in control file demo.cntrl, line 26: the file \"elevation.asc\" is the run's log"},
        {"the compiled control file through a link", "demo.$$$", false, true, 17,
         "error in control file demo.cntrl, line 26: the file \"elevation.asc\" is the compiled control file"},
        {"the snow albedo written beside the snow age", "snowalbedo.grd", true, false, 17,
         "the output file \"snowalbedo.grd\" (the grid \"snow_albedo\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = fqtest::DemoOfDays(1);
        std::string named = c.input;
        if (c.linked) {
            fs::create_symlink(c.input, demo->dir / "elevation.asc");
            named = "elevation.asc";
        }
        if (c.albedo) {
            demo->dir.Write(c.input, demo->dir.Read("albedo.asc"));
            ASSERT_TRUE(demo->Replace("demo.cntrl", "\nalbedo.asc albedo 0", "\n" + named + " albedo 0"));
        } else {
            demo->dir.Write(c.input, demo->dir.Read("dem.asc"));
            ASSERT_TRUE(demo->Replace("demo.cntrl", "\ndem.asc the elevation", "\n" + named + " the elevation"));
        }
        const auto before = Files(demo->dir);
        const fqtest::ProgramResult r = RunBounded(*demo);
        EXPECT_EQ(r.status, c.code) << r.output;
        if (!c.message.empty()) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        const auto after = Files(demo->dir);
        for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name) == 1 && after.at(name) == text) << name;
    }
}

// A file the run would replace that nobody may write: refused before the
// first step, however the run writes it (a grid or stack through its whole
// file, the restart file, a statistics file); nothing is written.
TEST(OwnFiles, AReadOnlyFileTheRunWouldReplaceIsRefusedBeforeTheFirstStep) {
    for (const char* file : {"theta.stack", "ssnow.grd", "storage.ftz", "gwhead.held", "discharge.stat"}) {
        SCOPED_TRACE(file);
        const auto demo = fqtest::DemoOfDays(1);
        demo->dir.Write(file, "old");
        fs::permissions(demo->dir / file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto before = Files(demo->dir);
        const fqtest::ProgramResult r = RunBounded(*demo);
        EXPECT_EQ(r.status, 61) << r.output;
        EXPECT_NE(r.output.find("the output file \"" + std::string(file) + "\" is read-only"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("end of initialization reached"), std::string::npos) << r.output;
        const auto after = Files(demo->dir);
        for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name) == 1 && after.at(name) == text) << name;
    }
}

// An end file that cannot take its name (a folder with a file in it stands
// there): the run fails naming the file, not its temporary file.
TEST(OwnFiles, AnEndFileThatCannotBeRenamedIntoPlaceIsNamed) {
    const struct {
        const char* file;
        int code;
        const char* message;
    } cases[] = {
        {"storage.ftz", 61, "error writing storage.ftz: the whole new file could not be renamed over it ("},
        {"theta.stack", 27, "error closing theta.stack: the whole new file could not be renamed over it ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto demo = fqtest::DemoOfDays(1);
        fs::create_directory(demo->dir / c.file);
        demo->dir.Write(std::string(c.file) + "/kept", "kept");
        const fqtest::ProgramResult r = RunBounded(*demo);
        EXPECT_EQ(r.status, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(".fqtmp-"), std::string::npos) << r.output;
        EXPECT_EQ(demo->dir.Read(std::string(c.file) + "/kept"), "kept");
        for (const auto& e : fs::directory_iterator(demo->dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".fqtmp-"), std::string::npos) << e.path();
    }
}

}  // namespace
