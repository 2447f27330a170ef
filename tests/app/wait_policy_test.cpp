/*
 * Checks which defaults are added for two OpenMP environment variables, and how a process is
 * replaced to apply them. The first test hands in a lookup over a map, so the real environment
 * plays no part. The restart tests change the environment and replace the process, so each runs in
 * a child whose exit code tells the outcome.
 */
#include "app/wait_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

TEST(WaitPolicy, DefaultsOnlyWhereTheUserSetNothing) {
    using env = std::map<std::string, std::string>;
    struct Case {
        env set;
        bool adds;
    } cases[] = {{{}, true},
                 {{{"OMP_NUM_THREADS", "4"}}, true},
                 {{{"OMP_WAIT_POLICY", "active"}}, false},
                 {{{"OMP_WAIT_POLICY", ""}}, false},
                 {{{"GOMP_SPINCOUNT", "infinite"}}, false}};
    for (const Case& c : cases) {
        // A name missing from the map gives null, an empty value a valid pointer: an empty
        // OMP_WAIT_POLICY thus counts as the user's choice.
        const auto add = DefaultWaitSettings([&](const char* name) -> const char* {
            const auto it = c.set.find(name);
            return it == c.set.end() ? nullptr : it->second.c_str();
        });
        ASSERT_EQ(add.size(), c.adds ? 2u : 0u) << c.set.size();
        if (!c.adds) continue;
        EXPECT_EQ(add[0].name, "OMP_WAIT_POLICY");
        EXPECT_EQ(add[0].value, "passive");
        EXPECT_EQ(add[1].name, "GOMP_SPINCOUNT");
        EXPECT_EQ(add[1].value, kDefaultSpinCount);
    }
}

// The restart runs a shell that reports what it was given; a process that
// was not replaced exits with 7.
void RestartIntoShell(const char* user_setting) {
    ::unsetenv("OMP_WAIT_POLICY");
    ::unsetenv("GOMP_SPINCOUNT");
    // putenv keeps the pointer instead of copying the text, so the text must outlive this call;
    // the string literals passed in do.
    if (user_setting != nullptr) ::putenv(const_cast<char*>(user_setting));
    char sh[] = "sh", c[] = "-c";
    char script[] =
        "test \"$OMP_WAIT_POLICY\" = passive && test \"$GOMP_SPINCOUNT\" = 10000 && test \"$1\" = arg && exit 42;"
        " exit 3";
    // After sh -c and the script, the next word becomes $0 and the one after it $1.
    char zero[] = "sh", arg[] = "arg";
    char* argv[] = {sh, c, script, zero, arg, nullptr};
    RestartWithDefaultWaitPolicy("/bin/sh", argv);
    std::exit(7);
}

void RestartIntoNothing() {
    ::unsetenv("OMP_WAIT_POLICY");
    ::unsetenv("GOMP_SPINCOUNT");
    char name[] = "x";
    char* argv[] = {name, nullptr};
    RestartWithDefaultWaitPolicy("/nonexistent/program", argv);
    // 8 means the failed start left neither variable behind, 9 that at least one stayed set.
    std::exit(std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr ? 8 : 9);
}

TEST(WaitPolicy, RestartsOnceWithTheDefaultsAndLeavesAUsersChoice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RestartIntoShell(nullptr), ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(RestartIntoShell("OMP_WAIT_POLICY=active"), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(RestartIntoShell("GOMP_SPINCOUNT=0"), ::testing::ExitedWithCode(7), "");
    // A program that cannot be started leaves the run going, unchanged.
    EXPECT_EXIT(RestartIntoNothing(), ::testing::ExitedWithCode(8), "");
}

}  // namespace
