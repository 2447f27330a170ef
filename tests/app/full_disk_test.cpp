// Every kind of file a run writes, on a full disk: the run ends with the
// code the README's table gives that kind of file, after a message naming
// it, and never as a normal run. The output under test is put on a small
// file system of its own (a tmpfs, filled up or with one page free) through
// its path in the control file, or, for a file of a fixed name in the
// working folder, by binding that name onto a file there. A section of
// storage.ftz is failed to the byte by a limit on the size of the files
// the program may write, which needs no root.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

// A tmpfs of a few pages mounted at a folder, unmounted at the end.
class small_disk {
public:
    small_disk(fs::path at, std::uintmax_t pages) : at_(std::move(at)) {
        fs::create_directories(at_);
        const std::string size = "size=" + std::to_string(pages * 4) + "k";
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, size.c_str()) != 0) error_ = errno;
    }
    ~small_disk() {
        for (auto b = bound_.rbegin(); b != bound_.rend(); ++b) ::umount2(b->c_str(), MNT_DETACH);
        if (error_ == 0) ::umount2(at_.c_str(), MNT_DETACH);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    // errno of the mount; 0 when mounted.
    int Error() const { return error_; }
    // Writes a filler over what is left free.
    void Fill() const {
        struct statvfs s {};
        ASSERT_EQ(::statvfs(at_.c_str(), &s), 0);
        const std::string filler(static_cast<std::size_t>(s.f_bavail) * s.f_frsize, '\0');
        {
            std::ofstream(at_ / "filler", std::ios::binary) << filler;
        }
        ASSERT_EQ(::statvfs(at_.c_str(), &s), 0);
        ASSERT_EQ(s.f_bavail, 0u);
    }
    // The name target (in another folder) stands for a file of the disk.
    void Bind(const fs::path& target) {
        const fs::path on_disk = at_ / target.filename();
        std::ofstream(on_disk).flush();
        std::ofstream(target).flush();
        ASSERT_EQ(::mount(on_disk.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        bound_.push_back(target);
    }

private:
    fs::path at_;
    int error_ = 0;
    std::vector<fs::path> bound_;
};

struct disk_case {
    const char* what;
    // Replacements in demo.cntrl (shortened to one day) that put the
    // output into the folder "full", the small disk.
    std::vector<std::pair<std::string, std::string>> edits;
    const char* bound;          // else a file of this name in the working folder is bound onto the disk
    const char* input_on_disk;  // an input moved onto the disk, whose derived outputs go beside it
    bool page_free;             // one page left: what the set-up writes fits, the rows of the run not
    bool coupled;               // the external coupling exchanges (its partner ready at once)
    int code;
    const char* message;
    const char* on_disk;  // what the file on the disk holds by then; null: not checked
};

void PrintTo(const disk_case& c, std::ostream* os) { *os << c.what; }

const char kCell[] = "0 0 control cell: row and column (none)\ncp_qbottom.txt";
const char kGwCell[] = "0 0 control row and column (none)\ngw_point.txt";
const char kCoupled[] = "2 Coupling mode: 2 reads";

const disk_case kCases[] = {
    // Notes, tables and the compiled control file, under fixed names.
    {"Log", {}, "modell.log", nullptr, false, false, 61, "error writing the log file modell.log", nullptr},
    {"WaterlevelDischargeTable", {}, "wq_table.002", nullptr, false, false, 61, "error writing file wq_table.002",
     nullptr},
    {"InflowChannelTable", {}, "wq_tabZL.003", nullptr, false, false, 61, "error writing file wq_tabZL.003", nullptr},
    {"CompiledControlFile", {}, "demo.$$$", nullptr, false, false, 11, "error closing demo.$$$", nullptr},
    // Statistics.
    {"ZoneStatistics", {{"etp.stat 2024", "full/etp.stat 2024"}}, nullptr, nullptr, false, false, 16,
     "Fehler beim Schliessen full/etp.stat", nullptr},
    {"StorageStatistics", {{"surfstorage.stat", "full/surfstorage.stat"}}, nullptr, nullptr, false, false, 16,
     "Fehler beim Schliessen full/surfstorage.stat", nullptr},
    {"BoundaryOutflowStatistics", {{"gwboundary.stat", "full/gwboundary.stat"}}, nullptr, nullptr, false, false, 16,
     "Fehler beim Schliessen full/gwboundary.stat", nullptr},
    {"TracerStatistics", {{"path = ./", "path = full/"}}, nullptr, nullptr, false, false, 16,
     "Fehler beim Schliessen full/chl", nullptr},
    // The rows of the day fit, the goodness of fit behind them does not.
    {"GoodnessOfFit", {{"discharge.stat 2001", "full/discharge.stat 2001"}}, nullptr, nullptr, true, false, 16,
     "Fehler beim Schliessen full/discharge.stat", "\n----------------------\n"},
    // Grids.
    {"GridOfEachStepAndSum", {{"etp.grd potential", "full/etp.grd potential"}}, nullptr, nullptr, false, false, 18,
     "write error full/etp.grd ! (18)", nullptr},
    {"DatedGrid", {{"temperature.grd result", "full/temperature.grd result"}}, nullptr, nullptr, false, false, 18,
     "write error full/temperature_20000401.023 ! (18)", nullptr},
    {"MeanAndMaximumGrid", {{"exkorr.grd correction", "full/exkorr.grd correction"}}, nullptr, nullptr, false, false,
     18, "write error full/exkorr.", nullptr},
    {"DerivedGridBesideItsInput", {{"zones.asc the zones", "full/zones.asc the zones"}}, nullptr, "zones.asc", false,
     false, 18, "write error full/zones.$", nullptr},
    {"RestartStack", {{"theta.stack water", "full/theta.stack water"}}, nullptr, nullptr, false, false, 18,
     "write error full/theta.stack ! (18)", nullptr},
    {"RestartFile", {{"storage.ftz restart", "full/storage.ftz restart"}}, nullptr, nullptr, false, false, 61,
     "error writing file full/storage.ftz", nullptr},
    // The routing's files.
    {"ReservoirFile", {{"file = reservoir_outlet.txt", "file = full/reservoir_outlet.txt"}}, nullptr, nullptr, false,
     false, 37, "error writing full/reservoir_outlet.txt for reservoir 1 (check disk space)", nullptr},
    {"ReservoirRows",
     {{"file = reservoir_outlet.txt", "file = full/reservoir_outlet.txt"}, {"1 end day", "2 end day"}}, nullptr,
     nullptr, true, false, 61, "error writing reservoir file full/reservoir_outlet.txt", nullptr},
    {"AbstractionFile", {{"extern water_supply.txt", "extern full/water_supply.txt"}}, nullptr, nullptr, false, false,
     37, "error writing full/water_supply.txt for abstraction 1 (check disk space)", nullptr},
    {"RoutingWaterBalance", {{"routing_water.txt 1", "full/routing_water.txt 1"}}, nullptr, nullptr, false, false, 61,
     "the balance file \"full/routing_water.txt\" of the routing's water could not be written completely", nullptr},
    // Control-point files.
    {"SoilControlCell", {{kCell, "50 50 control cell\nfull/cp_qbottom.txt"}}, nullptr, nullptr, false, false, 61,
     "full/cp_qbottom.txt\n-> check disk space or user rights", nullptr},
    {"GroundwaterControlPoint", {{kGwCell, "50 50 control row and column\nfull/gw_point.txt"}}, nullptr, nullptr,
     false, false, 61, "error writing file for gw-fluxes (single point) full/gw_point.txt", nullptr},
    {"TracerControlCell",
     {{"0 0 control cell: row and column (none)", "50 50 control cell"},
      {"statcode = 2024 gridcode = 3 path = ./", "statcode = 0 gridcode = 0 path = full/"}},
     nullptr, nullptr, false, false, 61, "error writing tracer concentration file full/chlpoint.sta", nullptr},
    // Their rows, written during the run.
    {"SoilControlCellRows", {{kCell, "50 50 control cell\nfull/cp_qbottom.txt"}, {"1 end day", "3 end day"}}, nullptr,
     nullptr, true, false, 61, "error writing file full/cp_qbottom.txt\n", nullptr},
    {"GroundwaterControlPointRows",
     {{kGwCell, "50 50 control row and column\nfull/gw_point.txt"}, {"1 end day", "3 end day"}}, nullptr, nullptr,
     true, false, 61, "error writing file full/gw_point.txt\n", nullptr},
    // The external coupling's outputs.
    {"CouplingGrid", {{kCoupled, "1 Coupling mode"}, {"temperature_mean_out.grd", "full/temperature_mean_out.grd"}},
     nullptr, nullptr, false, true, 18, "write error full/temperature_mean_out.grd ! (18)", nullptr},
    {"CouplingStatistics",
     {{kCoupled, "1 Coupling mode"},
      {"0 number external Stats (to write)\n",
       "1 number external Stats (to write)\nfull/precipitation_out.txt precipitation Sum\n"}},
     nullptr, nullptr, false, true, 18, "write error full/precipitation_out.txt ! (18)", nullptr},
    {"CouplingSemaphore", {{kCoupled, "1 Coupling mode"}, {"model.ready semaphore", "full/model.ready semaphore"}},
     nullptr, nullptr, false, true, 255, "error writing semaphore file full/", nullptr},
};

class FullDisk : public ::testing::TestWithParam<disk_case> {};

TEST_P(FullDisk, AWriteThatFailsEndsTheRunWithTheCodeOfItsKindNamingTheFile) {
    const disk_case& c = GetParam();
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    // Room for the input moved onto the disk, and a page.
    const std::uintmax_t input = c.input_on_disk == nullptr ? 0 : fs::file_size(demo.dir / c.input_on_disk);
    small_disk disk(demo.dir / "full", 1 + (input + 4095) / 4096);
    if (disk.Error() != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(disk.Error())
                     << "; mounting needs root): the full disk is not tested";
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
    for (const auto& [from, to] : c.edits) ASSERT_TRUE(demo.Replace("demo.cntrl", from, to)) << from;
    if (c.input_on_disk != nullptr) {
        fs::copy_file(demo.dir / c.input_on_disk, demo.dir / "full" / c.input_on_disk);
        fs::remove(demo.dir / c.input_on_disk);
    }
    if (c.coupled) {
        fs::copy_file(demo.dir / "albedo.asc", demo.dir / "albedo_in.asc");
        demo.dir.Write("external.ready", "");
    }
    if (!c.page_free) disk.Fill();
    if (c.bound != nullptr) disk.Bind(demo.dir / c.bound);

    const fqtest::ProgramResult r = demo.Run();
    EXPECT_EQ(r.status, c.code) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    if (c.on_disk != nullptr) {
        // The file the first edit put on the disk.
        const std::string file = c.edits.front().second.substr(0, c.edits.front().second.find(' '));
        EXPECT_NE(demo.dir.Read(file).find(c.on_disk), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfOutput, FullDisk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<disk_case>& i) { return std::string(i.param.what); });

// The program run in dir, its files unable to grow beyond bytes (as on a
// disk that is full there), its output read through a pipe.
fqtest::ProgramResult RunWithFileSizeLimit(const fs::path& dir, rlim_t bytes) {
    fqtest::ProgramResult r;
    int out[2];
    if (::pipe(out) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        const rlimit limit{bytes, bytes};
        // Ignored, the signal leaves the write failing with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        ::execl(DARUDIZI_PATH, "darudizi", "demo.cntrl", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::array<char, 4096> buf{};
    for (ssize_t n; (n = ::read(out[0], buf.data(), buf.size())) > 0;)
        r.output.append(buf.data(), static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The demo of four days, with the radiation correction's section (computed
// every third step) and without the tracers and the soil stacks, so that
// no file it writes is larger than the storage file up to its last
// sections.
void FourDays(const fqtest::ExampleCopy& demo) {
    const std::pair<const char*, const char*> edits[] = {
        {"10 end day", "4 end day"},
        {"1 tracers: chloride", "0 tracers: chloride"},
        {"1 compute every step", "3 compute every step"},
        {"at the end for a restart\n3 its write code\nhhyd.stack hydraulic heads, at the end\n3 its write code\n"
         "hgeo.stack geodetic heads, at the end\n3",
         "at the end for a restart\n0 its write code\nhhyd.stack hydraulic heads, at the end\n0 its write code\n"
         "hgeo.stack geodetic heads, at the end\n0"},
    };
    for (const auto& [from, to] : edits) ASSERT_TRUE(demo.Replace("demo.cntrl", from, to)) << from;
}

// A write that fails in one of the sections written behind the others in
// storage.ftz (the evapotranspiration's daylight, the radiation correction,
// the land-use parameters) fails the run with 61 naming the file, and the
// old file stays. The disk fills in the middle of the section: the limit
// is set from where a run without it put the section.
TEST(FullDiskInASection, ASectionBehindTheOthersThatCannotBeWrittenFailsTheRunWith61AndKeepsTheOldFile) {
    const fqtest::ExampleCopy whole("demo", "demo.cntrl");
    FourDays(whole);
    const fqtest::ProgramResult w = whole.Run();
    ASSERT_EQ(w.status, 0) << w.output;
    const std::string written = whole.dir.Read("storage.ftz");
    for (const char* section : {"[evapotranspiration_daylight]", "[radiation_correction]", "[landuse_parameters]"}) {
        SCOPED_TRACE(section);
        const std::size_t begin = written.find(std::string("\n") + section + "\n");
        ASSERT_NE(begin, std::string::npos);
        const std::size_t next = written.find("\n[", begin + 1);
        const std::size_t end = next == std::string::npos ? written.size() : next;
        const fqtest::ExampleCopy demo("demo", "demo.cntrl");
        FourDays(demo);
        demo.dir.Write("storage.ftz", "the run before\n");
        const fqtest::ProgramResult r = RunWithFileSizeLimit(demo.dir.path(), (begin + end) / 2);
        EXPECT_EQ(r.status, 61) << r.output;
        // Named by the section's own writer.
        EXPECT_NE(r.output.find(std::string("error writing storage content file storage.ftz: section ") + section +
                                " not written\n"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(demo.dir.Read("storage.ftz"), "the run before\n");
    }
}

}  // namespace
