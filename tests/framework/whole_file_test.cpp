// Files that take their name only once written whole: a failed write, be it
// a full disk or a temporary file that cannot be made, leaves the old file
// as it was. The full disk is /dev/full, standing in for the temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "framework/grid_file_io.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/whole_file.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

namespace fs = std::filesystem;

// The writes to path's whole file fail as on a full disk while it lives.
struct full_disk {
    explicit full_disk(const fs::path& path) {
        ::setenv("FQ_WHOLE_FILE_STAND_IN", (path.filename().string() + "=/dev/full").c_str(), 1);
    }
    ~full_disk() { ::unsetenv("FQ_WHOLE_FILE_STAND_IN"); }
};

// The temporary files in a folder.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (fq::whole_file::IsTemporaryName(e.path().filename().string())) names.push_back(e.path().string());
    return names;
}

TEST(WholeFile, TakesItsNameOnlyWhenCommittedAndLeavesTheOldFileOnEveryFailure) {
    const fqtest::ScratchDir dir;
    const fs::path target = dir / "state.grd";
    dir.Write("state.grd", "old");
    {
        fq::whole_file f;
        ASSERT_TRUE(f.Open(target.string()));
        EXPECT_TRUE(fq::whole_file::IsTemporaryName(fs::path(f.TemporaryPath()).filename().string()));
        EXPECT_EQ(fs::path(f.TemporaryPath()).parent_path(), dir.path());
        std::fputs("new", f.get());
        EXPECT_EQ(dir.Read("state.grd"), "old");  // not yet
    }  // never committed
    EXPECT_EQ(dir.Read("state.grd"), "old");
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    fq::whole_file f;
    ASSERT_TRUE(f.Open(target.string()));
    std::fputs("new", f.get());
    EXPECT_EQ(f.Commit(), fq::whole_file::status::ok);
    EXPECT_EQ(dir.Read("state.grd"), "new");
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    {
        const full_disk full(target);
        ASSERT_TRUE(f.Open(target.string()));
        std::fputs("newer", f.get());
        EXPECT_EQ(f.Commit(), fq::whole_file::status::write_failed);
        EXPECT_EQ(dir.Read("state.grd"), "new");
    }

    // No folder for the temporary file.
    EXPECT_FALSE(f.Open((dir / "missing" / "state.grd").string()));
    // A name the rename cannot take (a folder stands there).
    fs::create_directory(dir / "taken");
    ASSERT_TRUE(f.Open((dir / "taken").string()));
    EXPECT_EQ(f.Commit(), fq::whole_file::status::rename_failed);
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    // A file nobody may write is not replaced (a run as root may write it).
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    errno = 0;
    EXPECT_FALSE(f.Open(target.string()));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dir.Read("state.grd"), "new");
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// A pid no process has at the moment: a child that has ended.
long EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// What an earlier run or the user left under a temporary name, or under the
// old ".part" name, is never written; the sweep removes only a plain file
// of ours left by a run that has ended, names whatever else it leaves, and
// leaves the files of a run still going.
TEST(WholeFile, LeftoversAreNeverWrittenAndOnlyPlainFilesOfEndedRunsRemoved) {
    const fqtest::ScratchDir dir;
    dir.Write("dem.asc", "input");
    dir.Write("state.grd", "old");
    const std::string ended = ".fqtmp-" + std::to_string(EndedProcess()) + "-";
    const std::string going = ".fqtmp-" + std::to_string(::getppid()) + "-";
    struct leftover {
        std::string name;
        int kind;  // 0 plain file, 1 link to the input, 2 dangling link, 3 folder, 4 named pipe, 5 another's file
        bool removed;
    };
    const std::vector<leftover> cases = {
        {"state.grd" + ended + "aaaaaa", 0, true},
        {"state.grd" + ended + "bbbbbb", 1, false},
        {"state.grd" + ended + "cccccc", 2, false},
        {"state.grd" + ended + "dddddd", 3, false},
        {"state.grd" + ended + "eeeeee", 4, false},
        {"state.grd" + ended + "hhhhhh", 5, false},
        {"state.grd" + going + "ffffff", 0, false},  // a run still going
        {"state.grd.part", 1, false},                // not of our form
        {"state.grd" + ended + "gggg", 0, false},    // not of our form
    };
    bool given_away = false;
    for (const leftover& c : cases) {
        const fs::path p = dir / c.name;
        switch (c.kind) {
            case 0: dir.Write(c.name, "left"); break;
            case 1: fs::create_symlink(dir / "dem.asc", p); break;
            case 2: fs::create_symlink(dir / "nothing", p); break;
            case 3: fs::create_directory(p); break;
            case 4: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); break;
            case 5:
                dir.Write(c.name, "another's");
                // Only a run as root can give a file away.
                given_away = ::chown(p.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;
                if (!given_away) fs::remove(p);
                break;
        }
    }
    // Written through whole files: nothing left is opened.
    for (int i = 0; i < 3; ++i) {
        fq::whole_file f;
        ASSERT_TRUE(f.Open((dir / "state.grd").string()));
        std::fputs("new", f.get());
        ASSERT_EQ(f.Commit(), fq::whole_file::status::ok);
    }
    EXPECT_EQ(dir.Read("state.grd"), "new");
    EXPECT_EQ(dir.Read("dem.asc"), "input");

    std::vector<std::string> notes;
    fq::whole_file::SweepLeftovers(dir.path().string(), notes);
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    for (const leftover& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        if (c.kind == 5 && !given_away) continue;
        EXPECT_EQ(!fs::exists(fs::symlink_status(p)), c.removed);
        // Named when it has our form but is left all the same.
        const bool named = !c.removed && c.kind != 0 && c.name.find(ended) != std::string::npos &&
                           fq::whole_file::IsTemporaryName(c.name);
        EXPECT_EQ(all.find(p.string()) != std::string::npos, named) << all;
    }
    EXPECT_EQ(notes.size(), given_away ? 5u : 4u) << all;
    EXPECT_EQ(dir.Read("dem.asc"), "input");
}

TEST(WholeFile, TheTemporaryFormIsExact) {
    EXPECT_TRUE(fq::whole_file::IsTemporaryName("theta.stack.fqtmp-123-aZ09xy"));
    for (const char* name : {"theta.stack.part", ".fqtmp-123-aZ09xy", "theta.stack.fqtmp--aZ09xy",
                             "theta.stack.fqtmp-12a-aZ09xy", "theta.stack.fqtmp-123-aZ09x",
                             "theta.stack.fqtmp-123-aZ09xy.grd", "theta.stack.fqtmp-123-aZ0.xy"})
        EXPECT_FALSE(fq::whole_file::IsTemporaryName(name)) << name;
}

TEST(WholeFile, AGridWriteThatFailsLeavesTheOldGrid) {
    const fqtest::ScratchDir dir;
    constexpr int nrows = 3, ncols = 4;
    std::vector<std::vector<float>> values(nrows + 1, std::vector<float>(ncols + 1, 2.5f));
    std::vector<float*> rows(nrows + 1);
    std::vector<std::vector<float*>> cells(nrows + 1, std::vector<float*>(ncols + 1));
    std::vector<float**> stack(nrows + 1);
    std::vector<row_extent> extents(nrows + 1, row_extent{1, ncols});
    for (int r = 1; r <= nrows; ++r) {
        rows[r] = values[r].data();
        for (int c = 1; c <= ncols; ++c) cells[r][c] = values[r].data();
        stack[r] = cells[r].data();
    }
    fq::grid_geometry g;
    g.nrows = nrows;
    g.ncols = ncols;
    g.cellsize = 10.0f;
    g.nodata = -9999.0f;
    const fq::grid_domain domain{nrows, ncols, extents.data(), nullptr, g.nodata};
    const auto finish = [](const fq::weighted_sums&, float stats[6]) {
        for (int i = 0; i < 6; ++i) stats[i] = 0.0f;
    };
    for (const char* name : {"a.grd", "a.stack"}) {
        SCOPED_TRACE(name);
        const bool is_stack = std::string(name).ends_with("stack");
        const auto write = [&] {
            const std::string path = (dir / name).string();
            return is_stack ? fq::WriteStackGridFile(path, g, stack.data(), 1)
                            : fq::WriteGridFile(path, g, domain, rows.data(), nullptr, finish);
        };
        ASSERT_EQ(write(), fq::grid_write_status::ok);
        const std::string whole = dir.Read(name);
        EXPECT_EQ(whole.size(), 4u * (12 + nrows * ncols * (is_stack ? 2 : 1)));
        values[2][1] = 7.0f;
        {
            const full_disk full(dir / name);
            EXPECT_EQ(write(), fq::grid_write_status::write_failed);
        }
        EXPECT_EQ(dir.Read(name), whole);
        ASSERT_EQ(write(), fq::grid_write_status::ok);
        EXPECT_NE(dir.Read(name), whole);
        values[2][1] = 2.5f;
    }
}

// The storage content file gathers its sections and replaces the old file
// only once all are written; a section that fails keeps the old file.
TEST(SectionFiles, HeldSectionsReplaceTheOldFileTogetherOrNotAtAll) {
    const fqtest::ScratchDir dir;
    const std::string path = (dir / "storage.ftz").string();
    std::ostringstream os;
    for (const bool disk_full : {false, true}) {
        SCOPED_TRACE(disk_full);
        dir.Write("storage.ftz", "[old]\n\n");
        std::unique_ptr<full_disk> full;
        if (disk_full) full = std::make_unique<full_disk>(dir / "storage.ftz");
        fq::HoldSectionFiles();
        std::FILE* f = fq::BeginSection(path, true);
        ASSERT_NE(f, nullptr);
        std::fputs("[a]\n\n", f);
        EXPECT_EQ(fq::EndSection(path), !disk_full);
        EXPECT_EQ(dir.Read("storage.ftz"), "[old]\n\n");
        f = fq::BeginSection(path, false);
        EXPECT_EQ(f == nullptr, disk_full);
        if (f != nullptr) {
            std::fputs("[b]\n\n", f);
            EXPECT_TRUE(fq::EndSection(path));
        }
        EXPECT_TRUE(fq::CommitSectionFiles(os)) << os.str();
        // Begun anew at the end of a run, it opens with the restart set's
        // head and ends with its list (no end file noted here).
        const std::string whole =
            "[restart_set]\nthe files written with this file and its sections are listed in its last section "
            "[restart_set_files]\n\n[a]\n\n[b]\n\n[restart_set_files]\n3 sections before this one: [restart_set] [a] "
            "[b]\n0 files written with this file (bytes, content hash, name):\n\n";
        EXPECT_EQ(dir.Read("storage.ftz"), disk_full ? "[old]\n\n" : whole);
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
    // Not held, a section is committed at once, behind the old content.
    std::fputs("[c]\n\n", fq::BeginSection(path, false));
    ASSERT_TRUE(fq::EndSection(path));
    EXPECT_EQ(dir.Read("storage.ftz"), "[old]\n\n[c]\n\n");
}

// The gathered file cannot take its name (a folder with files stands
// there): the message names the file, not its temporary file, and the old
// content stays.
TEST(SectionFiles, ARenameThatFailsNamesTheFile) {
    const fqtest::ScratchDir dir;
    const std::string path = (dir / "storage.ftz").string();
    fs::create_directory(path);
    dir.Write("storage.ftz/kept", "kept");
    fq::HoldSectionFiles();
    std::FILE* f = fq::BeginSection(path, true);
    ASSERT_NE(f, nullptr);
    std::fputs("[a]\n\n", f);
    ASSERT_TRUE(fq::EndSection(path));
    std::ostringstream os;
    EXPECT_FALSE(fq::CommitSectionFiles(os));
    EXPECT_NE(os.str().find("error writing " + path + ": the whole new file could not be renamed over it ("),
              std::string::npos)
        << os.str();
    EXPECT_EQ(os.str().find(".fqtmp-"), std::string::npos) << os.str();
    EXPECT_EQ(dir.Read("storage.ftz/kept"), "kept");
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

TEST(RestartFileChecks, ACutFileOrASectionGivenTwiceIsRefusedWithItsLine) {
    const fqtest::ScratchDir dir;
    const std::string whole = "[one]\n1 2 (text)\n\n[two]\n3\n\n";
    struct refused {
        std::string text;
        std::string message;  // empty: accepted
    };
    const std::vector<refused> cases = {
        {whole, ""},
        {whole + "\n", ""},
        {"[one]\r\n1\r\n\r\n", ""},
        {whole.substr(0, whole.size() - 1), "it ends early in line 5"},
        {whole.substr(0, whole.size() - 2), "it ends early in line 5"},
        {whole.substr(0, whole.size() - 3), "it ends early in line 4"},
        {whole.substr(0, 8), "it ends early in line 2"},
        {"", "it ends early in line 1"},
        {whole + "[one]\n4\n\n", "the section [one] stands twice, in line 1 and in line 7"},
    };
    for (const refused& c : cases) {
        SCOPED_TRACE(c.text);
        dir.Write("s.ftz", c.text);
        std::FILE* f = std::fopen((dir / "s.ftz").c_str(), "r");
        std::ostringstream os;
        const int code = fqtest::ThrownCode([&] { fq::CheckRestartFileWhole(f, "s.ftz", os, 71); }).value_or(0);
        std::fclose(f);
        EXPECT_EQ(code, c.message.empty() ? 0 : 71);
        if (!c.message.empty()) {
            EXPECT_NE(os.str().find("storage file s.ftz: " + c.message), std::string::npos) << os.str();
        }
    }
}

}  // namespace
