#pragma once
// How idle OpenMP threads wait. By default the runtime lets them spin for
// milliseconds at every barrier and at the end of every parallel loop; on a
// machine busy with other work they then take the cores from the threads
// they wait for, and a run becomes many times slower than on one thread.
// Unless the user chose a policy, darudizi therefore starts itself once
// more with a short spin before sleeping. The runtime reads its settings
// when it is loaded, before main, so they cannot be changed in the process.
#include <functional>
#include <string>
#include <vector>

// Added when neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set: about
// 0.1 ms of spinning (the runtime counts some 100000 spins per ms), long
// enough for the barriers within a loop, then sleeping; runtimes that know
// no spin count wait passively.
inline constexpr const char* kDefaultSpinCount = "10000";

struct environment_setting {
    std::string name;
    std::string value;
};

// The settings to add, given how to look up a variable (null: not set);
// none when the user set either variable, even to an empty value.
std::vector<environment_setting> DefaultWaitSettings(const std::function<const char*(const char*)>& lookup);

// Adds the default settings to the environment and replaces the process by
// program with argv; returns only when nothing is to be added or the
// replacement failed, and the run then goes on as it is. The added
// settings keep the new process from doing it again.
void RestartWithDefaultWaitPolicy(const char* program, char** argv);
