/*
 * Checks that the extension of the last path component is replaced, or appended if there is none;
 * a leading dot as in ".basin" belongs to the name and starts no extension.
 */
#include "framework/file_extension.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplaceExtension, LastComponentOnlyEitherSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"basin.asc", "basin.$cx"},
        {"basin", "basin.$cx"},
        {"basin.v1.asc", "basin.v1.$cx"},
        {"/data/run.1/basin", "/data/run.1/basin.$cx"},
        {"C:\\data.d\\basin", "C:\\data.d\\basin.$cx"},
        {"data.d\\basin.asc", "data.d\\basin.$cx"},
        {"grids/.basin", "grids/.basin.$cx"},
        {"", ".$cx"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(fq::ReplaceExtension(in, ".$cx"), out) << in;
}

}  // namespace
