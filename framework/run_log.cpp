#include "framework/run_log.h"

#include <atomic>
#include <ostream>

#include "framework/error_codes.h"

namespace fq {
namespace {
std::atomic<bool> lost{false};
}  // namespace

void WarnRunLogLost(std::ostream& os) {
    if (lost.exchange(true)) return;
    os << "warning: the log file " << kRunLogName
       << " cannot be opened or written (check disk space and user rights); its notes are lost, the run goes on "
          "and ends with "
       << kResultFileFailed << "\n";
}

std::FILE* OpenRunLog(std::ostream& os) {
    std::FILE* f = std::fopen(kRunLogName, "a");
    if (f == nullptr) WarnRunLogLost(os);
    return f;
}

void CloseRunLog(std::FILE* f, std::ostream& os) {
    if (f == nullptr) return;
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) WarnRunLogLost(os);
}

void AppendToRunLog(const std::string& text, std::ostream& os) {
    std::FILE* f = OpenRunLog(os);
    if (f == nullptr) return;
    std::fputs(text.c_str(), f);
    CloseRunLog(f, os);
}

void ReportRunLogLoss(std::ostream& os) {
    if (!lost.exchange(false)) return;
    os << "error writing the log file " << kRunLogName
       << ": notes of this run are lost (check disk space and user rights)\n";
    throw kResultFileFailed;
}

void ForgetRunLogLoss() { lost.store(false); }

}  // namespace fq
