// A set-up's notes wait in memory: appended in their order once the set-up
// is sure, dropped when it is not; a note still open when the hold ends
// follows the fate of the set-up it belongs to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "framework/run_log.h"
#include "support/run_program.h"

namespace {

// The test's working folder for the log, the old one back at the end.
struct in_folder {
    std::filesystem::path old = std::filesystem::current_path();
    explicit in_folder(const std::filesystem::path& p) { std::filesystem::current_path(p); }
    ~in_folder() { std::filesystem::current_path(old); }
};

TEST(HeldRunLog, NotesWaitUntilTheSetUpIsSureAndAreDroppedWhenItIsNot) {
    struct log_case {
        const char* what;
        bool released;
        const char* log;
    };
    const log_case cases[] = {
        {"released", true, "earlier run\nfirst\nsecond\nopen across the end\nafter\n"},
        {"dropped", false, "earlier run\nafter\n"},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.what);
        fqtest::ScratchDir dir;
        dir.Write("modell.log", "earlier run\n");
        std::ostringstream console;
        {
            const in_folder here(dir.path());
            fq::HoldRunLog();
            fq::AppendToRunLog("first\n", console);
            std::FILE* f = fq::OpenRunLog(console);
            ASSERT_NE(f, nullptr);
            std::fputs("second\n", f);
            fq::CloseRunLog(f, console);
            std::FILE* open_note = fq::OpenRunLog(console);
            ASSERT_NE(open_note, nullptr);
            std::fputs("open across the end\n", open_note);
            EXPECT_EQ(dir.Read("modell.log"), "earlier run\n");
            if (c.released)
                fq::ReleaseRunLog(console);
            else
                fq::DropRunLog();
            fq::CloseRunLog(open_note, console);
            fq::AppendToRunLog("after\n", console);
        }
        EXPECT_EQ(dir.Read("modell.log"), c.log);
        EXPECT_EQ(console.str(), "");
    }
}

}  // namespace
