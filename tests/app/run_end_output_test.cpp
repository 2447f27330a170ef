// The demo basin: the note on a search radius that holds no station.
#include <gtest/gtest.h>

#include <sstream>

#include "support/example_copy.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The report flag is off in the demo: one note for the variable, not one
// per cell and step, and not silence.
TEST(RunEnd, ARadiusWithoutStationsIsNotedOncePerVariable) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl",
                                "precipitation.stat 4024 statistics file and code\n"
                                "9999 nodata: values below -9999 are missing\n2 idw weight\n"
                                "0.5 fraction of idw (method 3)\n20000 maximum distance in m",
                                "precipitation.stat 4024 statistics file and code\n"
                                "9999 nodata: values below -9999 are missing\n2 idw weight\n"
                                "0.5 fraction of idw (method 3)\n1 maximum distance in m"));
    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Count(r.output, " no station within the specified search radius!\n"), 1u) << r.output;
    EXPECT_NE(r.output.find("precipitation: further cells without a station in the radius are not reported\n"),
              std::string::npos);
}

}  // namespace
