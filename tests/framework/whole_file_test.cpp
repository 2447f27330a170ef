// Files that take their name only once written whole: a failed write, be it
// a full disk or a temporary file that cannot be made, leaves the old file
// as it was. The full disk is /dev/full, put in place of the temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "framework/grid_file_io.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/whole_file.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// The next write to path's temporary file fails as on a full disk.
void FillDiskFor(const fs::path& path) {
    fs::create_symlink("/dev/full", fq::whole_file::TemporaryName(path.string()));
}

TEST(WholeFile, TakesItsNameOnlyWhenCommittedAndLeavesTheOldFileOnEveryFailure) {
    const fqtest::ScratchDir dir;
    const fs::path target = dir / "state.grd";
    dir.Write("state.grd", "old");
    {
        fq::whole_file f;
        ASSERT_TRUE(f.Open(target.string()));
        std::fputs("new", f.get());
        EXPECT_EQ(dir.Read("state.grd"), "old");  // not yet
    }  // never committed
    EXPECT_EQ(dir.Read("state.grd"), "old");
    EXPECT_FALSE(fs::exists(fq::whole_file::TemporaryName(target.string())));

    fq::whole_file f;
    ASSERT_TRUE(f.Open(target.string()));
    std::fputs("new", f.get());
    EXPECT_EQ(f.Commit(), fq::whole_file::status::ok);
    EXPECT_EQ(dir.Read("state.grd"), "new");
    EXPECT_FALSE(fs::exists(fq::whole_file::TemporaryName(target.string())));

    // A full disk.
    FillDiskFor(target);
    ASSERT_TRUE(f.Open(target.string()));
    std::fputs("newer", f.get());
    EXPECT_EQ(f.Commit(), fq::whole_file::status::write_failed);
    EXPECT_EQ(dir.Read("state.grd"), "new");
    EXPECT_FALSE(fs::is_symlink(fq::whole_file::TemporaryName(target.string())));

    // No folder for the temporary file.
    EXPECT_FALSE(f.Open((dir / "missing" / "state.grd").string()));
    // A name the rename cannot take (a folder stands there).
    fs::create_directory(dir / "taken");
    ASSERT_TRUE(f.Open((dir / "taken").string()));
    EXPECT_EQ(f.Commit(), fq::whole_file::status::rename_failed);
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_FALSE(fs::exists(fq::whole_file::TemporaryName((dir / "taken").string())));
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
        FillDiskFor(dir / name);
        EXPECT_EQ(write(), fq::grid_write_status::write_failed);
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
        if (disk_full) FillDiskFor(dir / "storage.ftz");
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
        EXPECT_FALSE(fs::exists(fq::whole_file::TemporaryName(path)));
    }
    // Not held, a section is committed at once, behind the old content.
    std::fputs("[c]\n\n", fq::BeginSection(path, false));
    ASSERT_TRUE(fq::EndSection(path));
    EXPECT_EQ(dir.Read("storage.ftz"), "[old]\n\n[c]\n\n");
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
        int code = 0;
        try {
            fq::CheckRestartFileWhole(f, "s.ftz", os, 71);
        } catch (int e) {
            code = e;
        }
        std::fclose(f);
        EXPECT_EQ(code, c.message.empty() ? 0 : 71);
        if (!c.message.empty()) {
            EXPECT_NE(os.str().find("storage file s.ftz: " + c.message), std::string::npos) << os.str();
        }
    }
}

}  // namespace
