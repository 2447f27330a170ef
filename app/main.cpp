#include <cstdio>

#include "app/program_entry.h"
#include "app/wait_policy.h"

int main(int argc, char** argv) {
    RestartWithDefaultWaitPolicy("/proc/self/exe", argv);
    // Redirected to a log, standard output would be fully buffered: a batch
    // job that hangs or is killed would leave nothing of what it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return RunControlFiles(argc, argv);
}
