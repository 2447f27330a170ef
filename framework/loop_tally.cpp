/*
 * Adds up how long loops run and how long their threads work, for the whole run and for each loop
 * site, and can print the sums at exit. Loops report through the two Note functions for loops,
 * which add to the run's tally and, given a site and a measured time, to that site's counters. The
 * counters are atomics, so reports take no lock; the mutex guards just the list of sites.
 * LoopTally turns the counters into seconds and counts, which the exit handler prints before the
 * sites.
 */
#include "framework/loop_tally.h"

#include <omp.h>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace fq {

// Holds atomics, so it can be neither copied nor moved. It is built in place in the deque, and
// loops keep a bare pointer to it.
struct loop_site {
    std::string name;
    std::atomic<long> loops{0};
    // The difference of the two is the time waited, so a loop must add to both.
    std::atomic<long long> wall_ns{0}, work_ns{0};
};

bool LoopTallyAsked() {
    // The environment is read once, at the first call; a later change has no effect.
    static const bool asked = std::getenv("FQ_LOOP_TALLY") != nullptr;
    return asked;
}

namespace {

std::mutex sites_lock;
// Never destroyed: the tally is printed at exit, after the destructors of
// statics made later than its handler was registered.
std::deque<loop_site>& Sites() {
    static auto* const sites = new std::deque<loop_site>;
    return *sites;
}


std::string Demangled(const std::string& name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // A name that can't be demangled is printed as it stands.
    std::string s = status == 0 && d != nullptr ? d : name;
    // The demangler allocates its result with malloc, so it goes back through free, which accepts
    // null as well.
    std::free(d);
    return s.size() > 200 ? s.substr(0, 200) + "..." : s;
}

void PrintSites() {
    // Pointers are collected under the lock and used after it, which works because sites are never
    // removed or moved.
    std::vector<const loop_site*> sites;
    {
        const std::lock_guard<std::mutex> hold(sites_lock);
        for (const loop_site& s : Sites())
            if (s.loops.load() > 0) sites.push_back(&s);
    }
    // A loop of 5 s whose threads worked 3 s on average waited 2 s.
    const auto waited = [](const loop_site* s) { return s->wall_ns.load() - s->work_ns.load(); };
    // By the time waited; on one thread, where no loop waits, by the time.
    std::sort(sites.begin(), sites.end(), [&](const loop_site* a, const loop_site* b) {
        return waited(a) != waited(b) ? waited(a) > waited(b) : a->wall_ns.load() > b->wall_ns.load();
    });
    if (sites.size() > 40) sites.resize(40);
    for (const loop_site* s : sites)
        std::fprintf(stderr, "  %8.3f s waited of %8.3f s in %6ld loops: %s\n", static_cast<double>(waited(s)) * 1e-9,
                     static_cast<double>(s->wall_ns.load()) * 1e-9, s->loops.load(), Demangled(s->name).c_str());
}

struct tally {
    // Zero means the tally has not been started.
    std::atomic<double> start{0.0};
    std::atomic<long long> parallel_ns{0};
    std::atomic<long> parallel_loops{0};
    std::atomic<long> serial_loops{0};
    std::atomic<long> steps{0};
};

tally& Tally() {
    static tally t;
    return t;
}

void PrintAtExit() {
    const loop_tally_figures f = LoopTally();
    // With 10 s run, 8 s in parallel loops and 1000 steps, the remainder is 2 s, or 2 ms per step.
    const double serial = f.run_seconds - f.parallel_seconds;
    const double per_step = f.steps > 0 ? serial / static_cast<double>(f.steps) : 0.0;
    std::fprintf(stderr,
                 "loop tally: %ld steps in %.3f s, %.3f s in %ld parallel loops, %ld loops on one thread, "
                 "serial remainder %.3f s (%.3f ms per step)\n",
                 f.steps, f.run_seconds, f.parallel_seconds, f.parallel_loops, f.serial_loops, serial,
                 per_step * 1e3);
    PrintSites();
}

}  // namespace

void StartLoopTally() {
    tally& t = Tally();
    t.start.store(omp_get_wtime());
    t.parallel_ns.store(0);
    t.parallel_loops.store(0);
    t.serial_loops.store(0);
    t.steps.store(0);
    // The static's initialiser runs once, so starting the tally again does not register a second
    // exit handler.
    static const bool printed = [] {
        if (LoopTallyAsked()) std::atexit(PrintAtExit);
        return true;
    }();
    (void)printed;
}

void NoteLoopTallyStep() { Tally().steps.fetch_add(1, std::memory_order_relaxed); }

void NoteParallelLoop(double wall_seconds, double work_seconds, loop_site* site) {
    tally& t = Tally();
    t.parallel_ns.fetch_add(static_cast<long long>(wall_seconds * 1e9), std::memory_order_relaxed);
    t.parallel_loops.fetch_add(1, std::memory_order_relaxed);
    // Without a site or a measured working time, the loop counts in the run's totals alone.
    if (site == nullptr || work_seconds < 0.0) return;
    site->loops.fetch_add(1, std::memory_order_relaxed);
    site->wall_ns.fetch_add(static_cast<long long>(wall_seconds * 1e9), std::memory_order_relaxed);
    site->work_ns.fetch_add(static_cast<long long>(work_seconds * 1e9), std::memory_order_relaxed);
}

loop_site* RegisterLoopSite(const char* name) {
    const std::lock_guard<std::mutex> hold(sites_lock);
    // Appending to a deque leaves its elements where they are, so pointers handed out earlier stay
    // valid.
    Sites().emplace_back();
    Sites().back().name = name;
    return &Sites().back();
}

void NoteSerialLoop(double seconds, loop_site* site) {
    Tally().serial_loops.fetch_add(1, std::memory_order_relaxed);
    if (site == nullptr || seconds < 0.0) return;
    site->loops.fetch_add(1, std::memory_order_relaxed);
    site->wall_ns.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
    // One thread waits for nobody: the same time goes into both sums, and the wait comes out as
    // zero.
    site->work_ns.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
}

loop_tally_figures LoopTally() {
    const tally& t = Tally();
    loop_tally_figures f;
    const double start = t.start.load();
    f.run_seconds = start > 0.0 ? omp_get_wtime() - start : 0.0;
    f.parallel_seconds = static_cast<double>(t.parallel_ns.load()) * 1e-9;
    f.parallel_loops = t.parallel_loops.load();
    f.serial_loops = t.serial_loops.load();
    f.steps = t.steps.load();
    return f;
}

}  // namespace fq
