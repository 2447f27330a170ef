// Broken variants of the example basins: each is refused with its code and
// a message that names the entry, the file or the cell, instead of a crash,
// an endless allocation or a run that reports success.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/example_copy.h"

namespace {

struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

struct RefusedCase {
    const char* name;
    const char* example;  // "minimal" or "demo"
    std::vector<Edit> edits;
    int code;
    std::vector<std::string> messages;
};

TEST(BadInput, GridsWhoseLastLineHasNoLineBreakAreRead) {
    const fqtest::ExampleCopy example("minimal", "minimal.cntrl");
    for (const char* grid : {"zones.asc", "dem.asc", "landuse.asc", "albedo.asc"}) {
        std::string text = example.dir.Read(grid);
        ASSERT_EQ(text.back(), '\n');
        text.pop_back();
        example.dir.Write(grid, text);
    }
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
