/*
 * Decides how many OpenMP threads the run takes. CapThreadTeam gathers the request, the limit and
 * the processor count, ChooseThreadTeam works out the team from these numbers alone, and
 * ThreadTeamNote words the message if the team shrank.
 */
#include "app/thread_team.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

thread_team ChooseThreadTeam(int asked, int limit, int processors) {
    thread_team t;
    t.asked = std::max(asked, 1);
    t.limit = limit > 0 ? limit : 0;
    t.processors = std::max(processors, 1);
    // A team the processors can give is the user's choice, whatever the
    // runtime's limit makes of it.
    t.used = t.asked;
    // With 16 asked on 8 processors, a limit of 4 gives 4 and no limit gives 8.
    if (t.asked > t.processors) t.used = t.limit > 0 ? std::min(t.processors, t.limit) : t.processors;
    return t;
}

int LargestListedThreads(const char* setting) {
    if (setting == nullptr) return 0;
    long largest = 0;
    const char* p = setting;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // Also rejects a trailing comma: in "8," strtol finds no digits after it, so the whole
        // setting counts as 0.
        if (end == p || n < 1) return 0;
        // strtol returns the largest long on overflow; the cap keeps the later cast to int in
        // range.
        largest = std::max(largest, std::min(n, static_cast<long>(INT_MAX)));
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return static_cast<int>(largest);
        if (*p != ',') return 0;
        ++p;
    }
}

std::string ThreadTeamNote(const thread_team& team, const char* setting) {
    if (team.used >= team.asked) return {};
    std::string note = "note: ";
    note += setting != nullptr ? std::string("OMP_NUM_THREADS=") + setting : std::string("the OpenMP runtime");
    note += " asks for " + std::to_string(team.asked) + " threads; this process may use " +
            std::to_string(team.processors) + (team.processors == 1 ? " processor" : " processors");
    // The limit is named only when it, not the processor count, set the team.
    if (team.limit > 0 && team.limit < team.processors)
        note += " and OMP_THREAD_LIMIT allows " + std::to_string(team.limit);
    note += ": the run takes at most " + std::to_string(team.used) + (team.used == 1 ? " thread" : " threads") +
            " (the results are the same)\n";
    return note;
}

thread_team CapThreadTeam(std::ostream& out) {
    // The runtime gives the largest int for an unlimited thread limit.
    const int limit = omp_get_thread_limit();
    const char* setting = std::getenv("OMP_NUM_THREADS");
    const int first_level = omp_get_max_threads();
    const thread_team team = ChooseThreadTeam(std::max(first_level, LargestListedThreads(setting)),
                                              limit == INT_MAX ? 0 : limit, omp_get_num_procs());
    if (team.used < team.asked) {
        // A large count may come from a nested level only: "4,64" on 8 processors asks for 64 and
        // yields 8, but the first level's 4 must not be raised to 8.
        if (team.used < first_level) omp_set_num_threads(team.used);
        out << ThreadTeamNote(team, setting) << std::flush;
    }
    return team;
}
