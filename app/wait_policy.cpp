#include "app/wait_policy.h"

#include <unistd.h>

#include <cstdlib>

std::vector<environment_setting> DefaultWaitSettings(const std::function<const char*(const char*)>& lookup) {
    if (lookup("OMP_WAIT_POLICY") != nullptr || lookup("GOMP_SPINCOUNT") != nullptr) return {};
    // An explicit spin count outranks the policy where the runtime knows one.
    return {{"OMP_WAIT_POLICY", "passive"}, {"GOMP_SPINCOUNT", kDefaultSpinCount}};
}

void RestartWithDefaultWaitPolicy(const char* program, char** argv) {
    const std::vector<environment_setting> add = DefaultWaitSettings([](const char* n) { return std::getenv(n); });
    if (add.empty() || program == nullptr || argv == nullptr || argv[0] == nullptr) return;
    for (const environment_setting& s : add)
        if (::setenv(s.name.c_str(), s.value.c_str(), 0) != 0) return;
    ::execv(program, argv);
    // Still here: the run goes on with the defaults the runtime has read.
    for (const environment_setting& s : add) ::unsetenv(s.name.c_str());
}
