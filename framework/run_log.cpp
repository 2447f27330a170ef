/*
 * Appends notes to the log file, or gathers them in memory while a set-up is pending. HoldRunLog
 * starts the waiting; ReleaseRunLog then writes the gathered text to the file, or DropRunLog
 * discards it. held_mutex guards the gathered text and the list of open streams, and the atomic
 * lost carries a failure from its first warning to ReportRunLogLoss.
 */
#include "framework/run_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <ostream>
#include <string>

#include "framework/error_codes.h"

namespace fq {
namespace {
std::atomic<bool> lost{false};

// A note written while the log is held: a stream into memory.
struct held_stream {
    std::FILE* file = nullptr;
    char* buffer = nullptr;
    std::size_t size = 0;
    bool dropped = false;  // its set-up failed while it was open
};

std::mutex held_mutex;
bool held = false;
std::string held_text;
std::list<held_stream> open_streams;  // stable addresses for open_memstream
}  // namespace

void WarnRunLogLost(std::ostream& os) {
    // The exchange lets one thread alone see false, so several threads failing at once still give
    // one warning.
    if (lost.exchange(true)) return;
    os << "warning: the log file " << kRunLogName
       << " cannot be opened or written (check disk space and user rights); its notes are lost, the run goes on "
          "and ends with "
       << kResultFileFailed << "\n";
}

std::FILE* OpenRunLog(std::ostream& os) {
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        if (held) {
            held_stream& s = open_streams.emplace_back();
            s.file = ::open_memstream(&s.buffer, &s.size);
            if (s.file != nullptr) return s.file;
            // Taken out again, so that the list holds open streams only; the note then goes to the
            // file at once.
            open_streams.pop_back();
        }
    }
    std::FILE* f = std::fopen(kRunLogName, "a");
    if (f == nullptr) WarnRunLogLost(os);
    return f;
}

void CloseRunLog(std::FILE* f, std::ostream& os) {
    if (f == nullptr) return;
    std::string late;  // a note the set-up began and closed once released
    bool in_memory = false;
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        for (auto it = open_streams.begin(); it != open_streams.end(); ++it) {
            if (it->file != f) continue;
            // The buffer holds what was written once the stream is closed.
            std::fclose(it->file);
            // The mark is kept per stream, so a note begun before DropRunLog stays out even when a
            // new HoldRunLog has set held again.
            if (!it->dropped && it->buffer != nullptr) (held ? held_text : late).append(it->buffer, it->size);
            std::free(it->buffer);
            open_streams.erase(it);
            in_memory = true;
            break;
        }
    }
    if (in_memory) {
        // Done after the lock is given up, as OpenRunLog takes held_mutex again and would block on
        // it.
        if (!late.empty()) AppendToRunLog(late, os);
        return;
    }
    // Read before std::fclose, which ends the stream; the result of the close then tells whether
    // the last buffered text went out.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) WarnRunLogLost(os);
}

void AppendToRunLog(const std::string& text, std::ostream& os) {
    std::FILE* f = OpenRunLog(os);
    if (f == nullptr) return;
    std::fputs(text.c_str(), f);
    CloseRunLog(f, os);
}

void HoldRunLog() {
    std::lock_guard<std::mutex> lock(held_mutex);
    held = true;
    held_text.clear();
}

void ReleaseRunLog(std::ostream& os) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        if (!held) return;
        // Cleared before the append below, which would otherwise land in held_text again.
        held = false;
        text.swap(held_text);
    }
    if (!text.empty()) AppendToRunLog(text, os);
}

void DropRunLog() {
    std::lock_guard<std::mutex> lock(held_mutex);
    held = false;
    held_text.clear();
    // A stream still open is freed when its writer closes it.
    for (held_stream& s : open_streams) s.dropped = true;
}

void ReportRunLogLoss(std::ostream& os) {
    if (!lost.exchange(false)) return;
    os << "error writing the log file " << kRunLogName
       << ": notes of this run are lost (check disk space and user rights)\n";
    throw kResultFileFailed;
}

void ForgetRunLogLoss() { lost.store(false); }

}  // namespace fq
