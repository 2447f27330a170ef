// A year of a real-sized basin at daily steps, run as a user runs it: the
// built darudizi program started on the control file of a generated basin
// in a folder of its own, with its own wait policy, timed from start to
// exit (set-up, every step, the statistics files, the release). The basin
// is that of whole_step_daily_app_bench (the example's valley over 265 x
// 265 cells of 500 m, 49,713 in the domain, nine soil layers of three
// textures) with a year of weather from 1 January 2001: wet and dry
// spells and a cold winter, so that snow builds up and melts in spring.
// No grid is written during the run; the statistics are.
//
// DailyYear: the run on 1 thread and on all threads (OMP_NUM_THREADS if
// set, else every core); s_per_day is the wall time per simulated day,
// speedup that of all threads over 1 thread, serial_ms_per_step the wall
// time per step outside the parallel loops (the program's loop tally).
// InProcessSolverCounters: the same days through the driver inside this
// process on all threads, for the soil solver's work per cell-step
// (sub-steps, iterations, bisection rounds), which the program does not
// report.
//
// FQ_BENCH_DAYS days (default 365), FQ_BENCH_COUNT_DAYS of them for the
// counters (default all), FQ_BENCH_SIZE cells a side (default 265).
//
// --digest [--threads=N] [--list] runs the program once on N threads
// (default all) and prints one hash over every file the run leaves that
// is new or changed, sorted by name (--list: each file's hash too): two
// builds that print the same hash wrote the same bytes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "bench/whole_step_run.h"

extern char** environ;

namespace {

const int kSize = FromEnvironment("FQ_BENCH_SIZE", 265);
const int kDays = FromEnvironment("FQ_BENCH_DAYS", 365);
const int kCountDays = std::clamp(FromEnvironment("FQ_BENCH_COUNT_DAYS", kDays), 2, kDays < 2 ? 2 : kDays);

const basin_folder& Folder() {
    static const basin_folder folder("fq_daily_year_bench_");
    return folder;
}

std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}
constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;

std::uint64_t FileHash(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Fnv(kFnvStart, bytes.data(), bytes.size());
}

// Each file below dir by its path relative to dir, sorted, with its hash.
std::map<std::string, std::uint64_t> FileHashes(const std::filesystem::path& dir) {
    std::map<std::string, std::uint64_t> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[std::filesystem::relative(e.path(), dir).string()] = FileHash(e.path());
    return files;
}

// The generated basin, and the files it consists of: what a run starts from.
struct year_basin {
    fqbench::whole_step_basin basin;
    std::map<std::string, std::uint64_t> inputs;
};

const year_basin& TheYear() {
    static const year_basin year = [] {
        fqbench::whole_step_basin::daily_steps weather;
        weather.year = 2001, weather.month = 1, weather.days = std::max(kDays, 2), weather.cold_winter = true;
        weather.dynamic_substeps = true;
        fqbench::whole_step_basin b{Folder().dir / "basin", kSize, ExampleControl(), {1, 0}, weather};
        std::map<std::string, std::uint64_t> inputs = FileHashes(b.dir());
        return year_basin{std::move(b), std::move(inputs)};
    }();
    return year;
}

// The in-process runner's basin: the same, in its own folder (its output
// lands there).
const fqbench::whole_step_basin& TheBasin() { return TheYear().basin; }

// A fresh copy of the basin's input files for one run.
std::filesystem::path FreshRunFolder() {
    const std::filesystem::path run = Folder().dir / "run", from = TheYear().basin.dir();
    std::filesystem::remove_all(run);
    for (const auto& [name, hash] : TheYear().inputs) {
        std::filesystem::create_directories((run / name).parent_path());
        std::filesystem::copy_file(from / name, run / name);
    }
    return run;
}

// The program on the control file in dir on the given threads, its output
// to log; the wall time in seconds, or a negative value when it did not
// exit with 0 (the log then says why).
double RunProgram(const std::filesystem::path& dir, int threads, const std::filesystem::path& log) {
    // darudizi sets its own wait policy when none is given: none is.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0 && std::strncmp(*e, "OMP_WAIT_POLICY=", 16) != 0 &&
            std::strncmp(*e, "GOMP_SPINCOUNT=", 15) != 0)
            env.emplace_back(*e);
    env.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
    env.push_back("FQ_LOOP_TALLY=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = FQ_DARUDIZI, control = "demo.cntrl", folder = dir.string(), log_name = log.string();
    char* argv[] = {program.data(), control.data(), nullptr};

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int out = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// What the program's loop tally printed: the serial remainder per step in
// ms, the loops per step on a team and on one thread; zeros without one.
struct tally_line {
    double serial_ms = 0.0, parallel_loops = 0.0, serial_loops = 0.0;
};

tally_line LoopTallyOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    tally_line t;
    for (std::string line; std::getline(in, line);) {
        long steps = 0, parallel = 0, serial = 0;
        double run = 0.0, in_loops = 0.0, remainder = 0.0, per_step = 0.0;
        if (std::sscanf(line.c_str(),
                        "loop tally: %ld steps in %lf s, %lf s in %ld parallel loops, %ld loops on one thread, "
                        "serial remainder %lf s (%lf ms per step)",
                        &steps, &run, &in_loops, &parallel, &serial, &remainder, &per_step) == 7 &&
            steps > 0) {
            t.serial_ms = per_step;
            t.parallel_loops = static_cast<double>(parallel) / static_cast<double>(steps);
            t.serial_loops = static_cast<double>(serial) / static_cast<double>(steps);
        }
    }
    return t;
}

std::string Tail(const std::filesystem::path& file) {
    std::ifstream in(file);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return all.substr(all.size() > 400 ? all.size() - 400 : 0);
}

// Arg: threads.
void DailyYear(benchmark::State& state) {
    static double one_thread = 0.0;  // s per day
    const int threads = static_cast<int>(state.range(0));
    const std::filesystem::path log = Folder().dir / "stdout.txt";
    double seconds = 0.0, serial_ms = 0.0, parallel_loops = 0.0, serial_loops = 0.0;
    for (auto _ : state) {
        const std::filesystem::path run = FreshRunFolder();
        const double s = RunProgram(run, threads, log);
        if (s < 0.0) {
            state.SkipWithError(("darudizi failed: " + Tail(log)).c_str());
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
        const tally_line t = LoopTallyOf(log);
        serial_ms += t.serial_ms;
        parallel_loops += t.parallel_loops;
        serial_loops += t.serial_loops;
    }
    const double per_day = seconds / static_cast<double>(state.iterations()) / kDays;
    if (threads == 1) one_thread = per_day;
    else if (one_thread > 0.0) state.counters["speedup"] = one_thread / per_day;
    state.counters["s_per_day"] = per_day;
    const double runs = static_cast<double>(state.iterations());
    state.counters["serial_ms_per_step"] = serial_ms / runs;
    state.counters["team_loops_per_step"] = parallel_loops / runs;
    state.counters["one_thread_loops_per_step"] = serial_loops / runs;
    state.counters["days"] = kDays;
    state.counters["threads"] = threads;
    state.counters["cells"] = static_cast<double>(TheBasin().cells);
}

// The soil model keeps the solver's counts in its threads' column records,
// which it does not show. A member pointer named in an explicit
// instantiation escapes the access check: the counts without changing the
// model.
long SolverCount(const unsatzonmodellklasse& soil, long fq::soil_column::*count);
template <auto Workers>
struct solver_counts {
    static long Sum(const unsatzonmodellklasse& soil, long fq::soil_column::*count) {
        long sum = 0;
        for (const auto& w : soil.*Workers)
            for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) sum += w->batch.Lane(l).column.*count;
        return sum;
    }
    friend long SolverCount(const unsatzonmodellklasse& soil, long fq::soil_column::*count) { return Sum(soil, count); }
};
template struct solver_counts<&unsatzonmodellklasse::row_workers_>;

double DomainSum(float** grid, int rows, int cols) {
    double sum = 0.0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (grid[r][c] > 0.0f) sum += grid[r][c];
    return sum;
}

// kCountDays days through the driver in this process, all threads; the
// solver's work per cell-step.
void InProcessSolverCounters(benchmark::State& state) {
    const int threads = Threads(state);
    Run run(state);  // its first day
    ModellApplication* app = run.app();
    if (app == nullptr) return;
    const unsatzonmodellklasse& soil = *app->soil;
    if (soil.grids.number_of_substeps == nullptr) {
        state.SkipWithError("the soil model counts no sub-steps (not methode 3)");
        return;
    }
    double substeps = DomainSum(soil.grids.number_of_substeps, soil.nrows, soil.ncols);
    try {
        for (auto _ : state) {
            if (run.Ended()) break;
            app->Step();
            substeps += DomainSum(soil.grids.number_of_substeps, soil.nrows, soil.ncols);
        }
    } catch (int code) {
        run.Fail("a step", code);
        return;
    }
    const double cell_steps = static_cast<double>(state.iterations() + 1) * static_cast<double>(TheBasin().cells);
    state.counters["inproc_substeps_per_cell_step"] = substeps / cell_steps;
    state.counters["inproc_iterations_per_cell_step"] =
        static_cast<double>(SolverCount(soil, &fq::soil_column::iterations_done)) / cell_steps;
    state.counters["inproc_bisection_rounds_per_cell_step"] =
        static_cast<double>(SolverCount(soil, &fq::soil_column::bisection_rounds)) / cell_steps;
    state.counters["days"] = static_cast<double>(state.iterations() + 1);
    state.counters["threads"] = threads;
}

BENCHMARK(DailyYear)->ArgNames({"threads"})->Arg(1)->Arg(kAllThreads)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);
BENCHMARK(InProcessSolverCounters)->ArgNames({"threads"})->Arg(0)->Iterations(kCountDays - 1)->UseRealTime()->Unit(
    benchmark::kSecond);

int Digest(int threads, bool list) {
    const std::filesystem::path run = FreshRunFolder(), log = Folder().dir / "stdout.txt";
    if (RunProgram(run, threads, log) < 0.0) {
        std::fprintf(stderr, "darudizi failed: %s\n", Tail(log).c_str());
        return 1;
    }
    std::uint64_t h = kFnvStart;
    int files = 0;
    for (const auto& [name, hash] : FileHashes(run)) {
        const auto input = TheYear().inputs.find(name);
        if (input != TheYear().inputs.end() && input->second == hash) continue;
        h = Fnv(h, name.c_str(), name.size() + 1);
        h = Fnv(h, &hash, sizeof hash);
        ++files;
        if (list) std::printf("%016llx %s\n", static_cast<unsigned long long>(hash), name.c_str());
    }
    std::printf("%016llx files %d days %d threads %d\n", static_cast<unsigned long long>(h), files, kDays, threads);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = kAllThreads;
    bool digest = false, list = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--digest") == 0) digest = true;
        if (std::strcmp(argv[a], "--list") == 0) list = true;
        if (std::strncmp(argv[a], "--threads=", 10) == 0) threads = std::max(1, std::atoi(argv[a] + 10));
    }
    if (digest) return Digest(threads, list);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
