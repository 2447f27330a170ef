/*
 * Checks that ascii_grid_scanner reads numbers correctly when its block ends inside or right
 * behind a word, and when the file ends without a line break. A generated text is read back
 * through several block sizes and compared with the same formula.
 */
#include "framework/ascii_grid_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Numbers 1..count of growing width, ten to a line.
std::string NumberText(int count, bool final_break) {
    std::string s;
    for (int i = 1; i <= count; ++i) {
        // Varies the number of digits, so block ends fall at different places in a word: 1 gives
        // 7919.5, 13 gives 2944.5.
        s += std::to_string(i * 7919 % 100003) + ".5";
        s += i % 10 == 0 ? "\n" : " ";
    }
    // Drops the last separator, so final_break alone decides how the text ends.
    if (!s.empty()) s.pop_back();
    if (final_break) s += "\n";
    return s;
}

// These values stay below 100003 and end in .5, which a float holds exactly; comparing with == is
// therefore valid.
float Expected(int i) { return static_cast<float>(i * 7919 % 100003) + 0.5f; }

struct TempFile {
    std::FILE* f = std::tmpfile();
    explicit TempFile(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
    }
    ~TempFile() { std::fclose(f); }
};

// Every block size that puts a word across a block end or makes the last
// word end exactly at, or just before, the end of the first block.
TEST(AsciiGridScanner, LastWordIsReadWholeWithAndWithoutFinalLineBreak) {
    for (bool final_break : {true, false}) {
        const std::string text = NumberText(120, final_break);
        for (std::size_t block : {std::size_t{256}, std::size_t{300}, text.size() - 1, text.size(),
                                  text.size() + 1, std::size_t{1} << 20}) {
            SCOPED_TRACE("final break " + std::to_string(final_break) + ", block " + std::to_string(block));
            TempFile file(text);
            ascii_grid_scanner in(file.f, block);
            std::vector<float> v(120, -1.0f);
            ASSERT_EQ(in.ReadFloats(v.data(), 120), 120u);
            for (int i = 1; i <= 120; ++i) ASSERT_EQ(v[i - 1], Expected(i)) << i;
            EXPECT_EQ(in.Line(), 12);
            float more = 0.0f;
            EXPECT_FALSE(in.NextFloat(more));
        }
    }
}

TEST(AsciiGridScanner, FileCutAfterAWordCountsThatWord) {
    for (bool final_break : {true, false}) {
        std::string text = NumberText(41, final_break);
        TempFile file(text);
        // The block is one byte larger than the text, so the file ends inside the first block.
        ascii_grid_scanner in(file.f, text.size() + 1);
        std::vector<float> v(50);
        EXPECT_EQ(in.ReadFloats(v.data(), 50), 41u) << final_break;
        EXPECT_EQ(v[40], Expected(41));
    }
}

}  // namespace
