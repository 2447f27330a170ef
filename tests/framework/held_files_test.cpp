// Which later outputs the end of the set-up lets through: a start state may
// be rewritten by what was read from it, nothing else may replace an input,
// whatever the spelling or the link that leads to it.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "framework/held_files.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// The code CreateHeldFiles ends with (0: the files may be written) and
// what it said.
struct outcome {
    int code = 0;
    std::string message;
};

outcome Release() {
    std::ostringstream os;
    const std::optional<int> code = fqtest::ThrownCode([&] { fq::CreateHeldFiles(os); });
    if (code) fq::DropHeldFiles();
    return {code.value_or(0), os.str()};
}

class HeldFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_.Write("albedo.asc", "grid\n");
        fq::HoldNewFiles();
    }
    void TearDown() override { fq::DropHeldFiles(); }
    std::string At(const std::string& name) const { return (dir_ / name).string(); }

    fqtest::ScratchDir dir_;
    int snow_albedo_ = 0;  // stands for the grid a start state is read into
    int land_use_albedo_ = 0;
};

TEST_F(HeldFiles, AStartStateIsRewrittenByWhatWasReadFromIt) {
    fq::NoteInputFile(At("albedo.asc"), "a grid");
    fq::NoteInputReadInto(At("albedo.asc"), &snow_albedo_);
    fq::NoteOutputFile(At("albedo.asc"), "the end grid", &snow_albedo_);
    EXPECT_EQ(Release().code, 0);
}

// However the reads come in turn, the other reader's input stays an input.
TEST_F(HeldFiles, AStartStateThatIsAlsoAnotherInputIsRefused) {
    for (bool land_use_first : {true, false}) {
        SCOPED_TRACE(land_use_first);
        fq::HoldNewFiles();
        const auto land_use = [&] {
            fq::NoteInputFile(At("albedo.asc"), "a grid");
            fq::NoteInputReadInto(At("albedo.asc"), &land_use_albedo_);
        };
        if (land_use_first) land_use();
        fq::NoteInputFile(At("albedo.asc"), "a grid");
        fq::NoteInputReadInto(At("albedo.asc"), &snow_albedo_);
        if (!land_use_first) land_use();
        fq::NoteOutputFile(At("albedo.asc"), "the end grid", &snow_albedo_);
        const outcome o = Release();
        EXPECT_EQ(o.code, 17);
        EXPECT_NE(o.message.find("(the end grid) is the input file"), std::string::npos) << o.message;
    }
}

TEST_F(HeldFiles, AnOutputIsTheInputBySpellingAndByLink) {
    std::filesystem::create_directory(dir_ / "sub");
    std::filesystem::create_symlink(dir_ / "albedo.asc", dir_ / "sub/link.asc");
    const std::string spellings[] = {At("sub/../albedo.asc"), At("./albedo.asc"), At("sub/link.asc")};
    for (const std::string& output : spellings) {
        SCOPED_TRACE(output);
        fq::HoldNewFiles();
        fq::NoteInputFile(At("albedo.asc"), "a grid");
        fq::NoteOutputFile(output, "a result grid");
        const outcome o = Release();
        EXPECT_EQ(o.code, 17);
        EXPECT_NE(o.message.find("the output file \"" + output + "\" (a result grid) is the input file \"" +
                                 At("albedo.asc") + "\" (a grid)"),
                  std::string::npos)
            << o.message;
    }
}

TEST_F(HeldFiles, ADatedOutputIsCheckedForTheDaysOfTheRunOnly) {
    dir_.Write("qd_20000228.024", "grid\n");
    const auto dated = [this](long y, long m, long d, long h) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "_%04ld%02ld%02ld.%03ld", y, m, d, h);
        return At("qd") + stamp;
    };
    for (const long last_day : {27L, 28L}) {
        SCOPED_TRACE(last_day);
        fq::HoldNewFiles();
        fq::NoteRunPeriod(1999, 12, 30, 2000, 2, last_day);
        fq::NoteInputFile(At("qd_20000228.024"), "a grid");
        fq::NoteDatedOutputFile(dated, "the dated grid");
        EXPECT_EQ(Release().code, last_day == 28L ? 17 : 0);
    }
}

}  // namespace
