// Restart files are written whole or not at all, and a restart file that
// is not whole is refused before the first step: cut anywhere, a section
// given twice, a grid or stack that ends early. A refused restart leaves
// every file as it was.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

// The demo cut to its first two days, with its substance.
std::unique_ptr<fqtest::ExampleCopy> ShortDemo() {
    auto demo = std::make_unique<fqtest::ExampleCopy>("demo", "demo.cntrl");
    EXPECT_TRUE(demo->Replace("demo.cntrl", "10 end day", "2 end day"));
    return demo;
}

// Every submodel restarts from what the run before it left.
void RestartEverything(const fqtest::ExampleCopy& demo) {
    std::string control = demo.dir.Read("demo.cntrl");
    int switched = 0;
    for (auto at = control.find("\n0 readgrid"); at != std::string::npos; at = control.find("\n0 readgrid", at)) {
        control[at + 1] = '1';
        ++switched;
    }
    EXPECT_EQ(switched, 6);
    demo.dir.Write("demo.cntrl", control);
}

// The files of a folder by name.
std::map<std::string, std::string> Files(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.is_regular_file()) files[e.path().filename().string()] = dir.Read(e.path().filename().string());
    return files;
}

// The files a restart reads (the README's table), as the demo names them.
bool IsRestartFile(const std::string& name) {
    static const char* const names[] = {
        "ssnow.grd",   "sliq.grd",    "ssto.grd",    "snowdays.grd", "snowage.grd", "snowfall.grd", "rain.grd",
        "si.grd",      "si_Layer_1.grd", "sdisp.grd", "rainpause.grd", "ekin.grd",  "tsbb.grd",     "theta.stack",
        "hhyd.stack",  "hgeo.stack",  "gwdist.grd",  "thetagw.grd",  "gwlevel.grd", "qb.grd",       "storage.ftz",
        "gwhead.grd",  "gwhead.held"};
    for (const char* n : names)
        if (name == n) return true;
    // The substances' storage grids.
    return name.starts_with("chl") && name.ends_with(".grd");
}

class RestartWhole : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = ShortDemo().release();
        const fqtest::ProgramResult r = first_->Run();
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete first_;
        first_ = nullptr;
    }

    // The demo with the first run's files, set to restart from them.
    static std::unique_ptr<fqtest::ExampleCopy> Restart() {
        auto demo = ShortDemo();
        for (const auto& [name, text] : Files(first_->dir))
            if (name != "demo.cntrl") demo->dir.Write(name, text);
        RestartEverything(*demo);
        return demo;
    }

    static fqtest::ExampleCopy* first_;
};

fqtest::ExampleCopy* RestartWhole::first_ = nullptr;

// A storage file as an earlier version wrote it: without the restart
// set's head and its list (when text still holds it).
std::string WithoutRestartSet(const std::string& text) {
    std::string t = text;
    const std::size_t list = t.rfind("\n[restart_set_files]\n");
    if (list != std::string::npos) t.erase(list + 1);
    EXPECT_EQ(t.rfind("[restart_set]\n", 0), 0u);
    const std::size_t head_end = t.find("\n\n");
    if (head_end != std::string::npos) t.erase(0, head_end + 2);
    return t;
}

// Where text holds marker, plus shift; fails the test when it does not.
std::size_t At(const std::string& text, const std::string& marker, long shift = 0, std::size_t from = 0) {
    const std::size_t at = text.find(marker, from);
    EXPECT_NE(at, std::string::npos) << marker;
    return at == std::string::npos ? 0 : static_cast<std::size_t>(static_cast<long>(at) + shift);
}

TEST_F(RestartWhole, AStorageFileCutAnywhereIsRefusedNamingTheFileAndTheLine) {
    const std::string good = first_->dir.Read("storage.ftz");
    const std::size_t surface = At(good, "[SurfaceRoutingModel]");
    const std::size_t land = At(good, "(rows and columns of the water held on the land in mm)\n");
    ASSERT_LT(land, good.size() / 2) << "the cut at half the bytes lies in the land's rows";
    const struct {
        const char* name;
        std::size_t size;  // bytes kept
    } cuts[] = {
        {"routing section, inside a delay buffer row", At(good, "(tracer/flow index and tributary subbasin)\n", 50)},
        {"routing section, after a row header", At(good, "(tracer/flow index and tributary subbasin)\n", 43)},
        {"routing section, inside a sub-channel's outflows", At(good, " (wqtab[local tributary 1].Qaus", -3)},
        {"routing section, after the reservoirs", At(good, " (reservoir 1)\n", 15)},
        {"channel ends, after the header", At(good, "[routing_channel_ends]\n", 23)},
        {"channel ends, inside a channel's positions", At(good, " (channel 1: sub-channels", -1)},
        {"soil section, after its header", At(good, "[unsatzon_model]\n", 17)},
        {"soil section, inside the kelsqd row", At(good, " (kelsqd in min)", -2)},
        {"soil section, inside a travel-time zone", At(good, " (zoneFZT_QD.n", -1)},
        {"soil section, after the last linear storage", At(good, "\n", 1, At(good, "(QIi[", 0, At(good, "[SurfaceRoutingModel]") - 40))},
        {"surface routing, after its header", surface + 22},
        {"surface routing, inside a travel-time zone", At(good, "\n", 5, At(good, "(zone 1 and maxzeit)", 0, surface))},
        {"surface routing, inside the linear storages", At(good, " (QDd and QIi)", -1, surface)},
        {"surface routing, after the land's header", land + 56},
        {"surface routing, at half the bytes", good.size() / 2},
        {"surface routing, at the end of a row of the land", At(good, "\n", 1, land + 60)},
        {"the last line end", good.size() - 1},
        {"the last two line ends", good.size() - 2},
        {"surface routing, after the land's last row", At(good, " \n\n[evapotranspiration_daylight]", 1)},
        {"evapotranspiration, inside a zone's day", At(good, " (zone 1: steps", -3)},
        {"land-use date, after its header", At(good, "[landuse_parameters]\n", 21)},
        {"the last value", At(good, " (days in the moving average", -1)},
    };
    for (const auto& c : cuts)
        // In the surface routing's section also with its own restart off:
        // read by no one, a cut in it must still be refused.
        for (const bool surface_reads : {true, false}) {
            if (!surface_reads && c.size < surface) continue;
            SCOPED_TRACE(std::string(c.name) + (surface_reads ? "" : ", the surface routing's readgrid 0"));
            ASSERT_LT(c.size, good.size());
            const auto demo = Restart();
            if (!surface_reads) {
                ASSERT_TRUE(demo->Replace("demo.cntrl", "1 readgrid: start with empty storages\nstorage_statistic",
                                          "0 readgrid: start with empty storages\nstorage_statistic"));
            }
            demo->dir.Write("storage.ftz", good.substr(0, c.size));
            const auto before = Files(demo->dir);
            const fqtest::ProgramResult r = demo->Run();
            EXPECT_EQ(r.status, 71) << r.output;
            // The land-use date is read at the set-up's start, by its reader.
            EXPECT_NE(r.output.find(std::string(c.name).starts_with("land-use") || std::string(c.name) == "the last value"
                                        ? "in file storage.ftz, line "
                                        : "storage file storage.ftz"),
                      std::string::npos)
                << r.output;
            EXPECT_NE(r.output.find("line "), std::string::npos) << r.output;
            // Refused before anything is written: the restart set stays.
            const auto after = Files(demo->dir);
            for (const auto& [name, text] : before)
                if (IsRestartFile(name)) {
                    EXPECT_EQ(after.at(name), text) << name;
                }
        }
}

// text with what put in before the first marker found from from on.
std::string Insert(const std::string& text, const std::string& marker, const std::string& what, std::size_t from = 0) {
    std::string t = text;
    return t.insert(At(text, marker, 0, from), what);
}

TEST_F(RestartWhole, ASectionGivenTwiceOrHoldingMoreThanTheSetUpIsRefusedAndAWholeNewerSectionMissingKeepsItsNote) {
    const std::string good = first_->dir.Read("storage.ftz");
    const std::size_t soil = At(good, "[unsatzon_model]");
    const std::size_t surface = At(good, "[SurfaceRoutingModel]");
    const std::size_t ends = At(good, "[routing_channel_ends]");
    const std::string soil_section = good.substr(soil, surface - soil);
    struct twice {
        const char* name;
        std::string text;
        std::string message;
    };
    const twice cases[] = {
        {"soil section at the end again", good + soil_section,
         "error in storage file storage.ftz: the section [unsatzon_model] stands twice, in line "},
        {"surface routing section before the soil's", good.substr(0, soil) + good.substr(surface) + good.substr(soil),
         "the section [SurfaceRoutingModel] stands twice"},
        {"channel ends twice", good.substr(0, soil) + good.substr(ends, soil - ends) + good.substr(soil),
         "the section [routing_channel_ends] stands twice"},
        // Files of another set-up, whose counts the section's heads do not
        // give.
        {"a sub-channel outflow more", Insert(good, " (wqtab[local tributary 1].Qaus", " 0.5"),
         "sub-channel outflows (more than the set-up's sub-intervals) in file storage.ftz (position"},
        {"a line more at the end of the soil section", Insert(good, "\n\n[SurfaceRoutingModel]", "\n0 (QIi[0][3])"),
         "the section [unsatzon_model] does not end in line "},
        {"a line more at the end of the surface routing section",
         Insert(good, "\n\n[evapotranspiration_daylight]", "\n0 0 0"),
         "the section [SurfaceRoutingModel] does not end in line "},
        {"a value more in a travel-time zone of the surface routing",
         Insert(good, "\n", " 1", At(good, "(zone 1 and maxzeit)", 0, surface) + 21),
         "[SurfaceRoutingModel], travel-time zone of zone 1: more values than the current set-up asks for"},
    };
    for (const twice& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = Restart();
        demo->dir.Write("storage.ftz", c.text);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, 71) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("storage.ftz"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("line "), std::string::npos) << r.output;
        EXPECT_EQ(demo->dir.Read("storage.ftz"), c.text);
    }
    // A file of an earlier version: no surface routing section at all
    // (defined behaviour: a note, the zones start empty).
    const auto demo = Restart();
    demo->dir.Write("storage.ftz", WithoutRestartSet(good.substr(0, surface)));
    const fqtest::ProgramResult r = demo->Run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no section [SurfaceRoutingModel] in storage.ftz"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("note: no section [restart_set] in storage.ftz"), std::string::npos) << r.output;
}

TEST_F(RestartWhole, ARestartGridOrStackThatEndsEarlyIsRefusedWith22) {
    for (const char* file : {"theta.stack", "gwhead.grd", "qb.grd", "chlunsat.grd"}) {
        const std::string good = first_->dir.Read(file);
        ASSERT_GT(good.size(), 1000u) << file;
        // In the header, at its end, in the first row, at a row's end, the
        // last byte.
        float header[12];
        std::memcpy(header, good.data(), sizeof header);
        const std::size_t row = static_cast<std::size_t>(header[0]) * 4 *
                                (std::string(file).ends_with(".stack") ? static_cast<std::size_t>(header[11]) + 1 : 1);
        for (const std::size_t size : {std::size_t{20}, std::size_t{48}, 48 + row / 2, 48 + 3 * row, good.size() - 1}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(size) + " bytes");
            const auto demo = Restart();
            demo->dir.Write(file, good.substr(0, size));
            const fqtest::ProgramResult r = demo->Run();
            EXPECT_EQ(r.status, 22) << r.output;
            EXPECT_NE(r.output.find(file), std::string::npos) << r.output;
            EXPECT_EQ(demo->dir.Read("storage.ftz"), first_->dir.Read("storage.ftz"));
        }
    }
}

// Watches a folder for the temporary file of a name, which the run creates
// as it begins to write that file.
class creation_watch {
public:
    explicit creation_watch(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE);
    }
    ~creation_watch() {
        if (fd_ >= 0) ::close(fd_);
    }
    creation_watch(const creation_watch&) = delete;
    creation_watch& operator=(const creation_watch&) = delete;

    // Whether name's temporary file was created within the next 100 ms.
    bool Seen(const std::string& name) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) return false;
        alignas(inotify_event) char buffer[8192];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && std::string(e->name).starts_with(name + ".fqtmp-")) return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        return false;
    }

private:
    int fd_;
};

// Starts darudizi in a folder; its output goes nowhere.
pid_t Start(const fs::path& dir, const std::string& control) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            ::dup2(::fileno(null), 1);
            ::dup2(::fileno(null), 2);
        }
        ::execl(DARUDIZI_PATH, "darudizi", control.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Killed while it writes one of its end files (as soon as that file's
// temporary file is seen), or at moments spread over the end of its run,
// the restart run leaves each restart file as the first run left it or as
// the restart, run to its end, writes it: never a part of one, never none.
TEST_F(RestartWhole, ARunKilledWhileWritingItsEndFilesLeavesEveryRestartFileOldOrWholeNew) {
    const auto whole = Restart();
    const auto started = std::chrono::steady_clock::now();
    const fqtest::ProgramResult w = whole->Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(w.status, 0) << w.output;
    const auto old_files = Files(first_->dir);
    const auto new_files = Files(whole->dir);
    int restart_files = 0, changed = 0;
    for (const auto& [name, text] : new_files)
        if (IsRestartFile(name)) {
            ++restart_files;
            if (old_files.count(name) != 0 && old_files.at(name) != text) ++changed;
        }
    ASSERT_GE(restart_files, 20);
    ASSERT_GE(changed, 15);

    struct kill_at {
        std::string writing;  // kill once this file is being written; empty: at a time
        double seconds;
    };
    std::vector<kill_at> kills;
    // On a busy machine the poll may miss a short write: each is tried
    // up to three times.
    for (const char* f : {"ssnow.grd", "theta.stack", "hgeo.stack", "gwhead.grd", "gwhead.held", "chlunsat.grd",
                          "storage.ftz"})
        for (int attempt = 0; attempt < 3; ++attempt) kills.push_back({f, 0.0});
    for (int k = 0; k < 5; ++k) kills.push_back({"", seconds * (0.8 + 0.06 * k)});
    int caught_writing = 0;
    std::set<std::string> caught;
    for (const kill_at& k : kills) {
        if (caught.count(k.writing) != 0) continue;
        SCOPED_TRACE(k.writing.empty() ? "killed after " + std::to_string(k.seconds) + " s"
                                       : "killed while writing " + k.writing);
        const auto demo = Restart();
        const creation_watch watch(demo->dir.path());
        const pid_t pid = Start(demo->dir.path(), "demo.cntrl");
        ASSERT_GT(pid, 0);
        if (k.writing.empty()) {
            std::this_thread::sleep_for(std::chrono::duration<double>(k.seconds));
        } else {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool seen = false;
            while (!(seen = watch.Seen(k.writing)) && std::chrono::steady_clock::now() < give_up &&
                   ::waitpid(pid, nullptr, WNOHANG) == 0) {
            }
            if (seen) {
                ++caught_writing;
                caught.insert(k.writing);
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const auto after = Files(demo->dir);
        for (const auto& [name, text] : old_files) {
            if (!IsRestartFile(name)) continue;
            SCOPED_TRACE(name);
            ASSERT_EQ(after.count(name), 1u);
            const std::string& now = after.at(name);
            EXPECT_TRUE(now == text || now == new_files.at(name)) << "neither the old nor the whole new file";
        }
    }
    // Kills fell while end files were being written.
    EXPECT_GE(caught_writing, 3);
    RecordProperty("killed_while_writing", caught_writing);
}

// A full disk while an end file is written (/dev/full standing in for its
// temporary file): the run fails with the file named, and the file of the
// run before stays as it was.
TEST_F(RestartWhole, AnEndFileThatCannotBeWrittenFailsTheRunAndKeepsTheOldFile) {
    const struct {
        const char* file;
        int code;
        const char* message;
    } cases[] = {
        {"storage.ftz", 61, "error writing file storage.ftz (check user rights or disk space)"},
        {"theta.stack", 18, "write error theta.stack"},
        {"gwhead.held", 18, "write error gwhead.held"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto demo = Restart();
        ::setenv("FQ_WHOLE_FILE_STAND_IN", (std::string(c.file) + "=/dev/full").c_str(), 1);
        const fqtest::ProgramResult r = demo->Run();
        ::unsetenv("FQ_WHOLE_FILE_STAND_IN");
        EXPECT_EQ(r.status, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(demo->dir.Read(c.file), first_->dir.Read(c.file));
    }
}

// A correction computed every third step holds what its last computed step
// left: a section that does not fit the set-up is refused with 71 naming
// the file and the line, a file without the section (of a run that held
// nothing) is read with a note.
TEST(RestartHeldCorrection, ASectionThatDoesNotFitIsRefusedAndAMissingOneNoted) {
    const auto first = ShortDemo();
    ASSERT_TRUE(first->Replace("demo.cntrl", "\n1 compute every step", "\n3 compute every step"));
    ASSERT_TRUE(first->Replace("demo.cntrl", "2 end day", "1 end day"));
    ASSERT_TRUE(first->Replace("demo.cntrl", "23 end hour", "12 end hour"));
    const fqtest::ProgramResult ran = first->Run();
    ASSERT_EQ(ran.status, 0) << ran.output;
    // 13 steps: the last computed was the 13th, one step ago.
    const std::string good = first->dir.Read("storage.ftz");
    const std::size_t section = good.find("[radiation_correction]\n1 3 (steps since");
    ASSERT_NE(section, std::string::npos) << good.substr(0, 200);
    // The line of the cells' count, and the first row of values after it.
    const std::size_t count = good.find('\n', good.find('\n', section) + 1) + 1;
    const std::size_t values = good.find('\n', count) + 1;
    const std::size_t end = good.find("\n\n", values);
    // The first cell's corrected temperature, its third value.
    const std::size_t t0 = good.find(' ', good.find(' ', values) + 1) + 1;
    const std::size_t t1 = good.find_first_of(" \n", t0);
    const auto temperature = [&](const char* t) { return std::string(good).replace(t0, t1 - t0, t); };
    const struct {
        const char* name;
        std::string text;
        int code;
        const char* message;
    } cases[] = {
        {"another interval", std::string(good).replace(section + 25, 1, "4"), 71,
         "error reading the steps since the last correction, 1 to 3 of every 3, in file storage.ftz, line "},
        {"no step counted", std::string(good).replace(section + 23, 1, "0"), 71,
         "error reading the steps since the last correction, 1 to 3 of every 3, in file storage.ftz, line "},
        {"a corrected temperature of 1e30", temperature("1e30"), 71,
         "[radiation_correction], row 2, column 44, corrected temperature: 1.00000002e+30; expected a number in [-273.15, 1000]"},
        {"a corrected temperature of -500", temperature("-500"), 71,
         "corrected temperature: -500; expected a number in [-273.15, 1000]"},
        {"a fraction for the cells", std::string(good).insert(good.find(' ', count), ".5"), 71,
         "error reading the number of domain cells in file storage.ftz, line "},
        {"a correction that is no number", std::string(good).replace(values, 1, "x"), 71,
         "error reading the held correction of row "},
        {"a value more", std::string(good).insert(end, " 1"), 71, "error reading more held values than domain cells"},
        {"a line more", std::string(good).insert(end, "\n1"), 71,
         "the section [radiation_correction] does not end in line "},
        {"no section", WithoutRestartSet(good.substr(0, section) + good.substr(end + 2)), 0,
         "no section [radiation_correction] in storage.ftz; the first step computes the correction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = ShortDemo();
        for (const auto& [name, text] : Files(first->dir))
            if (name != "demo.cntrl") demo->dir.Write(name, text);
        RestartEverything(*demo);
        ASSERT_TRUE(demo->Replace("demo.cntrl", "\n1 compute every step", "\n3 compute every step"));
        ASSERT_TRUE(demo->Replace("demo.cntrl", "\n0 start hour", "\n13 start hour"));
        demo->dir.Write("storage.ftz", c.text);
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// Data that end before the end date: the end files the run owes are those
// of a run whose end date is the data's end. The soil's stacks (and its
// substance's) were written as their first layer's grid, which no restart
// can read as a stack.
TEST(RestartEnd, DataEndingBeforeTheEndDateLeaveTheSameStacks) {
    const fqtest::ExampleCopy at_end("demo", "demo.cntrl");
    const fqtest::ExampleCopy early("demo", "demo.cntrl");
    ASSERT_TRUE(early.Replace("demo.cntrl", "10 end day", "12 end day"));
    for (const fqtest::ExampleCopy* demo : {&at_end, &early}) {
        const fqtest::ProgramResult r = demo->Run();
        ASSERT_EQ(r.status, 0) << r.output;
    }
    for (const char* file : {"theta.stack", "hhyd.stack", "hgeo.stack", "chlunsat.grd"}) {
        SCOPED_TRACE(file);
        const std::string stack = at_end.dir.Read(file);
        ASSERT_GT(stack.size(), 48u + 100u * 100u * 4u * 2u);  // more than one level
        EXPECT_EQ(early.dir.Read(file), stack);
    }
}

}  // namespace
