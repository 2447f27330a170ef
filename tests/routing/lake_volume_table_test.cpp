/*
 * Checks the table that relates the water level of a lake to its volume, the conversion in both
 * directions and the file written from it. Entry 0 is the full lake, and the levels fall towards
 * the bottom as the index grows. The file test changes into a scratch directory because the
 * table's file name is relative.
 */
#include "routing/lake_volume_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Four cells of 10 m with a common top of 103 m.
fq::lake_volume_table FourCells() {
    // Each pair is the bottom and the top of a cell in m; 100.0 is the cell area in m2.
    return fq::BuildLakeVolumeTable({{100, 103}, {100, 103}, {101, 103}, {102, 103}}, 100.0);
}

TEST(LakeVolumeTable, VolumesAndLevelsOfFourCells) {
    const fq::lake_volume_table t = FourCells();
    // A depth of 3 m in steps of 0.01 m gives 300 entries.
    ASSERT_EQ(t.Entries(), 300);
    EXPECT_DOUBLE_EQ(t.level[0], 103.0);
    // The depths 3, 3, 2 and 1 m add up to 9 m, times 100 m2.
    EXPECT_DOUBLE_EQ(t.volume[0], 900.0);
    EXPECT_NEAR(fq::VolumeFromLevel(t, 103.0), 900.0, 1e-9);
    EXPECT_NEAR(fq::VolumeFromLevel(t, 101.5), 350.0, 1e-6);
    EXPECT_NEAR(fq::VolumeFromLevel(t, 100.5), 100.0, 1e-6);
    // 3 m3 over the two deepest cells stand at 100.015 m, between two steps of the table, so the
    // conversion has to interpolate there.
    for (double v : {900.0, 350.0, 100.0, 3.0})
        EXPECT_NEAR(fq::VolumeFromLevel(t, fq::LevelFromVolume(t, v)), v, 1e-6) << v;
    EXPECT_NEAR(fq::LevelFromVolume(t, 350.0), 101.5, 1e-9);
}

TEST(LakeVolumeTable, EntriesByDepth) {
    struct depth_case {
        double depth;
        int entries;
    };
    // 0.01 m steps over 4 m, 0.02 m over 10 m, 0.05 m below; a lake too
    // shallow for a second step gets its bottom as the second entry.
    for (const depth_case c : {depth_case{2.5, 250}, {4.0, 400}, {14.0, 900}, {20.0, 1020}, {0.015, 2}, {0.0, 2}}) {
        const std::vector<double> levels = fq::LakeLevels(500.0 + c.depth, 500.0);
        EXPECT_EQ(static_cast<int>(levels.size()), c.entries) << c.depth;
        // Equal neighbours are allowed because a lake of zero depth has its one level twice.
        for (std::size_t k = 1; k < levels.size(); ++k) EXPECT_LE(levels[k], levels[k - 1]) << c.depth;
    }
    const std::vector<double> l20 = fq::LakeLevels(520.0, 500.0);
    // 400 steps of 0.01 m lead 4 m down, and 500 more of 0.02 m lead to 14 m. The last 6 m take
    // 120 steps of 0.05 m, hence 1020 entries.
    EXPECT_NEAR(l20[400], 516.0, 1e-9);
    EXPECT_NEAR(l20[900], 506.0, 1e-9);
}

TEST(LakeVolumeTable, ShallowLakeConvertsOnItsBottomEntry) {
    const fq::lake_volume_table t = fq::BuildLakeVolumeTable({{100, 100.015}}, 100.0);
    ASSERT_EQ(t.Entries(), 2);
    EXPECT_DOUBLE_EQ(t.level[1], 100.0);
    EXPECT_DOUBLE_EQ(t.volume[1], 0.0);
    // The full lake holds 100 m2 x 0.015 m = 1.5 m3, so half of it stands at half the depth.
    EXPECT_NEAR(fq::LevelFromVolume(t, 0.75), 100.0075, 1e-9);
    EXPECT_NEAR(fq::VolumeFromLevel(t, 100.0075), 0.75, 1e-9);
    // No depth at all: one level for every volume, never a division by 0.
    const fq::lake_volume_table flat = fq::BuildLakeVolumeTable({{100, 100}}, 100.0);
    EXPECT_DOUBLE_EQ(fq::LevelFromVolume(flat, 0.0), 100.0);
}

TEST(LakeVolumeTable, FileAndItsWriteFailure) {
    fqtest::ScratchDir dir;
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::ostringstream os;
    fq::WriteLakeTable(7, FourCells(), os);
    // A directory of that name makes opening the file fail.
    std::filesystem::create_directory("W_V_Table_123.dat");
    const auto code_of = [&](int lake) {
        return fqtest::ThrownCode([&] { fq::WriteLakeTable(lake, FourCells(), os); }).value_or(0);
    };
    const int code = code_of(123);
    // A full disk.
    std::filesystem::create_symlink("/dev/full", "W_V_Table_124.dat");
    // Here the file opens, and the failure shows only when the data are written out.
    const int full_code = code_of(124);
    // Restored before the checks, so that a failing one cannot leave later tests in the scratch
    // directory.
    std::filesystem::current_path(here);
    const std::string text = dir.Read("W_V_Table_07.dat");
    EXPECT_EQ(text.substr(0, 68), "waterlevel-volume-table lake 7\nLevel[m a.s.l.]\tVolume[m^3]\n103\t900\n1");
    EXPECT_EQ(code, 225);
    EXPECT_NE(os.str().find("error opening W_V_Table_123.dat for writing the waterlevel-volume-relation to disk."),
              std::string::npos);
    EXPECT_EQ(full_code, 225);
    EXPECT_NE(os.str().find("error writing W_V_Table_124.dat: the waterlevel-volume-relation could not be written "
                            "completely"),
              std::string::npos);
}

}  // namespace
