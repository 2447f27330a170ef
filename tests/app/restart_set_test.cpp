// A restart set is one unit: storage.ftz lists every end file the run wrote
// with it, and a restart refuses files that are not the ones listed. A run
// killed at any moment of its end writing leaves a folder from which the
// next run restarts exactly as from the whole old set or the whole new
// one, or is refused with 71 naming the files that do not belong together.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

using files = std::map<std::string, std::string>;

files Files(const fs::path& dir) {
    files f;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            f[e.path().filename().string()] = ss.str();
        }
    return f;
}

// The demo in a folder of its own with the files of a run before it (the
// control file excepted), every submodel set to restart from them.
std::unique_ptr<fqtest::ExampleCopy> RestartFrom(const files& before) {
    auto demo = fqtest::DemoOfDays(1);
    for (const auto& [name, text] : before)
        if (name != "demo.cntrl") demo->dir.Write(name, text);
    int switched = 0;
    demo->dir.Write("demo.cntrl", fqtest::Restarting(demo->dir.Read("demo.cntrl"), &switched));
    EXPECT_EQ(switched, 6);
    return demo;
}

// The files the demo's restart reads as start states (the README's table).
bool IsRestartFile(const std::string& name) {
    static const std::set<std::string> names = {
        "ssnow.grd", "sliq.grd",      "ssto.grd",    "snowdays.grd", "snowage.grd", "snowfall.grd", "rain.grd",
        "si.grd",    "si_Layer_1.grd", "sdisp.grd",  "rainpause.grd", "ekin.grd",   "tsbb.grd",     "theta.stack",
        "hhyd.stack", "hgeo.stack",   "gwdist.grd",  "thetagw.grd",  "gwlevel.grd", "qb.grd",       "gwhead.grd",
        "gwhead.held", "snowalbedo.grd"};
    return names.count(name) != 0 || (name.starts_with("chl") && name.ends_with(".grd"));
}

fqtest::ProgramResult RunKilledAt(const fqtest::ExampleCopy& demo, long event) {
    return fqtest::RunCommand("cd '" + demo.dir.path().string() + "' && FQ_TEST_KILL_AT_END_WRITE=" +
                              std::to_string(event) + " exec '" DARUDIZI_PATH "' demo.cntrl");
}

// Whether the files of a folder after a run are the ones a reference run
// left (the log, which every run appends to, and leftovers of a killed run
// aside).
bool SameOutputs(const files& got, const files& reference, std::string& first_difference) {
    for (const auto& [name, text] : reference) {
        if (name == "modell.log") continue;
        const auto at = got.find(name);
        if (at == got.end() || at->second != text) {
            first_difference = name;
            return false;
        }
    }
    return true;
}

// The sets of the sweep: the old one (a first run's), a restart from it run
// whole, which leaves the new one, and a restart from the new one.
class KilledEndWriting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto first = fqtest::DemoOfDays(1);
        const fqtest::ProgramResult r1 = first->Run();
        ASSERT_EQ(r1.status, 0) << r1.output;
        old_set_ = new files(Files(first->dir.path()));
        // Told the number of events of its end writing.
        auto from_old = RestartFrom(*old_set_);
        const fqtest::ProgramResult r2 = RunKilledAt(*from_old, 0);
        ASSERT_EQ(r2.status, 0) << r2.output;
        const std::size_t at = r2.output.find("end write events: ");
        ASSERT_NE(at, std::string::npos) << r2.output;
        events_ = std::stol(r2.output.substr(at + 18));
        from_old_ = new files(Files(from_old->dir.path()));
        auto from_new = RestartFrom(*from_old_);
        const fqtest::ProgramResult r3 = from_new->Run();
        ASSERT_EQ(r3.status, 0) << r3.output;
        from_new_ = new files(Files(from_new->dir.path()));
    }
    static void TearDownTestSuite() {
        delete old_set_;
        delete from_old_;
        delete from_new_;
    }

    static files* old_set_;   // the first run's folder: the old set
    static files* from_old_;  // a whole restart from it: the new set
    static files* from_new_;  // a restart from the new set
    static long events_;
};

files* KilledEndWriting::old_set_ = nullptr;
files* KilledEndWriting::from_old_ = nullptr;
files* KilledEndWriting::from_new_ = nullptr;
long KilledEndWriting::events_ = 0;

struct swept {
    long event = 0;
    int killed_status = 0;
    bool storage_new = false;
    std::vector<std::string> mixed;  // start states new beside the old storage.ftz
    fqtest::ProgramResult next;
    files after;
    files restart_files_before;  // as the kill left them
};

// What one kill leaves, and the restart that follows it in the same folder.
swept KillAndRestart(long event, const files& old_set, const files& new_set) {
    swept s;
    s.event = event;
    const auto demo = RestartFrom(old_set);
    s.killed_status = RunKilledAt(*demo, event).status;
    const files left = Files(demo->dir.path());
    s.storage_new = left.at("storage.ftz") == new_set.at("storage.ftz");
    for (const auto& [name, text] : left)
        if (IsRestartFile(name)) {
            s.restart_files_before[name] = text;
            if (!s.storage_new && text != old_set.at(name)) s.mixed.push_back(name);
        }
    s.next = demo->Run();
    s.after = Files(demo->dir.path());
    return s;
}

// Killed with SIGKILL at instants spread over its whole end writing (the
// last step's end grids, each half written, before and after each rename,
// each section of storage.ftz, its list, its rename), the restart run
// leaves a folder whose next restart equals the restart from the whole old
// set, or from the whole new set, or is refused with 71 naming storage.ftz
// and every start state that is new beside the old storage.ftz.
TEST_F(KilledEndWriting, ARunKilledAnywhereInItsEndWritingLeavesAnOldOrNewSetOrARefusalNamingTheFiles) {
    ASSERT_GE(events_, 40) << "the end writing's events";
    // The restart files of the new set differ from the old ones.
    int changed = 0;
    for (const auto& [name, text] : *from_old_)
        if (IsRestartFile(name) && old_set_->at(name) != text) ++changed;
    ASSERT_GE(changed, 8);

    std::set<long> instants = {1, 2, events_ - 2, events_ - 1, events_};
    constexpr int kSpread = 22;
    for (int k = 0; k < kSpread; ++k) instants.insert(1 + (events_ - 1) * k / (kSpread - 1));
    const std::vector<long> sweep(instants.begin(), instants.end());
    ASSERT_GE(sweep.size(), 20u);
    std::vector<swept> results(sweep.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < sweep.size();) results[i] = KillAndRestart(sweep[i], *old_set_, *from_old_);
        });
    for (std::thread& t : workers) t.join();

    int as_old = 0, as_new = 0, refused = 0;
    for (const swept& s : results) {
        SCOPED_TRACE("killed at end write event " + std::to_string(s.event) + " of " + std::to_string(events_));
        EXPECT_EQ(s.killed_status, -1) << "not killed";
        std::string difference;
        if (!s.mixed.empty()) {
            ++refused;
            EXPECT_EQ(s.next.status, 71) << s.next.output;
            EXPECT_NE(s.next.output.find("error in storage file storage.ftz: these restart files are not the ones"),
                      std::string::npos)
                << s.next.output;
            for (const std::string& name : s.mixed)
                EXPECT_NE(s.next.output.find(name + " ("), std::string::npos) << name << "\n" << s.next.output;
            // Refused before anything is written.
            for (const auto& [name, text] : s.restart_files_before) EXPECT_EQ(s.after.at(name), text) << name;
        } else if (s.storage_new) {
            ++as_new;
            EXPECT_EQ(s.next.status, 0) << s.next.output;
            EXPECT_TRUE(SameOutputs(s.after, *from_new_, difference)) << "differs from the restart from the new set: "
                                                                      << difference;
        } else {
            ++as_old;
            EXPECT_EQ(s.next.status, 0) << s.next.output;
            EXPECT_TRUE(SameOutputs(s.after, *from_old_, difference)) << "differs from the restart from the old set: "
                                                                      << difference;
        }
    }
    // The instants fell before, in and after the renames of the end files.
    EXPECT_GE(as_old, 3);
    EXPECT_GE(refused, 5);
    EXPECT_GE(as_new, 1);
    RecordProperty("killed_as_old", as_old);
    RecordProperty("killed_refused", refused);
    RecordProperty("killed_as_new", as_new);
}

// A chain of restarts: the restart from the new set takes files that all
// belong to it. One of them put back from the old set is refused naming
// it; read by no submodel (the snow starting without its grids), it is not
// compared; with the two sections deleted from storage.ftz, the files are
// taken as they are, with a note.
TEST_F(KilledEndWriting, AStartStateFromAnotherSetIsRefusedUnlessNotReadOrTheListIsDeleted) {
    ASSERT_NE(old_set_->at("snowage.grd"), from_old_->at("snowage.grd"));
    const std::string storage = from_old_->at("storage.ftz");
    const std::string head = storage.substr(0, storage.find("\n\n") + 2);
    const std::string without_set =
        storage.substr(head.size(), storage.rfind("\n[restart_set_files]\n") + 1 - head.size());
    const struct {
        const char* name;
        bool snow_reads;
        std::string storage;
        int code;
        const char* message;
    } cases[] = {
        {"put back from the old set", true, storage, 71, "\n  snowage.grd (40048 bytes, content hash "},
        {"not read", false, storage, 0, ""},
        {"the list deleted", true, without_set, 0,
         "note: no section [restart_set] in storage.ftz (a file of an earlier version): the restart files are taken "
         "without checking that they belong together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto demo = RestartFrom(*from_old_);
        demo->dir.Write("snowage.grd", old_set_->at("snowage.grd"));
        demo->dir.Write("storage.ftz", c.storage);
        if (!c.snow_reads) {
            ASSERT_TRUE(demo->Replace("demo.cntrl", "1 readgrid: start without snow", "0 readgrid"));
        }
        const fqtest::ProgramResult r = demo->Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (c.code != 0) {
            EXPECT_EQ(r.output.find("sliq.grd ("), std::string::npos) << "a file of the set named";
            EXPECT_EQ(demo->dir.Read("snowage.grd"), old_set_->at("snowage.grd"));
        }
    }
}

}  // namespace
