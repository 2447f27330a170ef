// A section written behind the others in the storage content file (the
// evapotranspiration's daylight, the radiation correction, the glacier
// reservoirs) whose last write fails is named, fails with 61 and leaves
// the old file as it was. The failing write is that of a file grown to
// the size the process may write (RLIMIT_FSIZE), which fails as a full
// disk does, to the byte and without root.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <sstream>
#include <string>

#include "framework/error_codes.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Files of this process may not grow beyond bytes while it lives.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
    bool ok_ = false;
};

// What one section's writer gives: 0 when it returned, else the code thrown.
int Append(const std::string& file, const char* section, std::ostringstream& out, const std::string& text) {
    return fqtest::ThrownCode([&] {
        fq::AppendStorageSection(file, section, out, [&](std::FILE* f) { std::fputs(text.c_str(), f); });
    }).value_or(0);
}

TEST(StorageSection, ASectionBehindTheOthersThatCannotBeWrittenIsNamedFailsWith61AndKeepsTheOldFile) {
    const fqtest::ScratchDir dir;
    const std::string file = (dir / "storage.ftz").string();
    const std::string first = "[routing_model]\n" + std::string(1000, '1') + "\n\n";
    const std::string daylight = std::string(200, '2') + "\n";
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "room for every section" : "the file full behind the first section");
        dir.Write("storage.ftz", "old\n");
        fq::HoldSectionFiles();
        std::FILE* f = fq::BeginSection(file, true);
        ASSERT_NE(f, nullptr);
        std::fputs(first.c_str(), f);
        ASSERT_TRUE(fq::EndSection(file));
        std::ostringstream out;
        int daylight_code = 0, radiation_code = 0;
        {
            const file_size_limit limit(fits ? 1 << 20 : first.size() + 10);
            ASSERT_TRUE(limit.ok());
            daylight_code = Append(file, "[evapotranspiration_daylight]", out, daylight);
            // The next submodel's section goes into the same failed file.
            radiation_code = Append(file, "[radiation_correction]", out, "3\n");
        }
        std::ostringstream commit;
        const bool committed = fq::CommitSectionFiles(commit);
        if (fits) {
            EXPECT_EQ(daylight_code, 0) << out.str();
            EXPECT_EQ(radiation_code, 0) << out.str();
            EXPECT_TRUE(committed) << commit.str();
            // Begun anew, the file opens with the restart set's head and ends
            // with its list.
            EXPECT_EQ(dir.Read("storage.ftz"),
                      "[restart_set]\nthe files written with this file and its sections are listed in its last "
                      "section [restart_set_files]\n\n" +
                          first + "[evapotranspiration_daylight]\n" + daylight +
                          "\n[radiation_correction]\n3\n\n[restart_set_files]\n4 sections before this one: "
                          "[restart_set] [routing_model] [evapotranspiration_daylight] [radiation_correction]\n0 "
                          "files written with this file (bytes, content hash, name):\n\n");
            continue;
        }
        EXPECT_EQ(daylight_code, fq::kResultFileFailed);
        EXPECT_EQ(radiation_code, fq::kResultFileFailed);
        for (const char* section : {"[evapotranspiration_daylight]", "[radiation_correction]"})
            EXPECT_NE(out.str().find("error writing storage content file " + file + ": section " + section +
                                     " not written\n"),
                      std::string::npos)
                << out.str();
        EXPECT_EQ(dir.Read("storage.ftz"), "old\n");
    }
}

}  // namespace
