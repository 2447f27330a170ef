#pragma once
// The team of the parallel loops. A team larger than the machine can run
// gains nothing (the results do not depend on the number of threads), and
// one of tens of thousands of threads overflows the runtime's stack at the
// first parallel region: a count from the environment above the processors
// this process may use is lowered to them, with a note.
#include <ostream>
#include <string>

struct thread_team {
    int asked = 1;       // the team the runtime would start
    int limit = 0;       // OMP_THREAD_LIMIT's bound (0: none)
    int processors = 1;  // the processors this process may run on
    int used = 1;        // the team the run takes
};

// The team for a request of asked threads under the runtime's thread limit
// (0 or less: none) on the given processors: the request when the
// processors can give it, else the processors or the limit, the smaller.
thread_team ChooseThreadTeam(int asked, int limit, int processors);

// The largest count of an OMP_NUM_THREADS setting, a list of the teams of
// the nested levels ("8,4") included; 0 for none or a setting that is no
// such list (the runtime then ignores it).
int LargestListedThreads(const char* setting);

// The note for a team that was lowered; empty when it was not. setting is
// OMP_NUM_THREADS as the environment gives it (null: not set).
std::string ThreadTeamNote(const thread_team& team, const char* setting);

// Before the first parallel region: lowers the runtime's team as
// ChooseThreadTeam says for the largest team asked at any level, and
// writes the note on out. The loops keep the teams of nested levels at the
// processors themselves.
thread_team CapThreadTeam(std::ostream& out);
