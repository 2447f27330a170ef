/*
 * Trades grids with an external model in two halves, paced by files. The import blocks until the
 * external semaphore file can be opened, records the date of the exchange and reads the grids. The
 * export collects output until the next exchange is due, then writes it and announces it with a
 * semaphore file of its own. Both measure the interval from last_exchange_*, which the import
 * moves forward.
 */
#include "app/modapuzr.h"

#include <cstdlib>

#include "app/coupling_schedule.h"
#include "app/file_polling.h"
#include "app/semaphore_file.h"
#include "app/signal_handlers.h"
#include "control/defltuzr.h"
#include "framework/ctrlc_handling.h"
#include "meteo/meteoint.h"
#include "soil/unsatzon.h"

// ---- external coupling ----

namespace {
// Hour first, as in last_exchange_*; all four are long, so swapped arguments would compile
// unnoticed, and the reader's calls below take other orders.
fq::calendar_date date_of(long hour, long day, long month, long year) { return {hour, day, month, year}; }
}  // namespace

void ModellApplication::ImportCouplingGrids() {
    const fq::calendar_date now = date_of(current_hour, current_day, current_month, current_year);
    const fq::calendar_date last =
        date_of(last_exchange_hour, last_exchange_day, last_exchange_month, last_exchange_year);
    if (!fq::ExchangeDue(reader->GetCouplingInterval(), now, last)) return;
    WaitForFile(reader->GetSemaphoreFile(), reader->GetWaitInterval());
    // Set only after the wait has returned: a wait that throws leaves the old date in place. The
    // export passes this date on with the output it writes.
    last_exchange_hour = current_hour;
    last_exchange_day = current_day;
    last_exchange_month = current_month;
    last_exchange_year = current_year;
    reader->ReadExternalGrids(current_year, current_month, current_day, current_hour);
    if (reader->HasExternalGWTable()) soil->ApplyExternalGWTable(reader->GetExternalTimeStep());
}

void ModellApplication::ExportCouplingGrids() {
    // The date of the next step.
    if (meteo_count > 0) meteo[1]->GetDate(current_hour, current_day, current_month, current_year);
    const fq::calendar_date now = date_of(current_hour, current_day, current_month, current_year);
    const fq::calendar_date last =
        date_of(last_exchange_hour, last_exchange_day, last_exchange_month, last_exchange_year);
    // Once the data have ended, the output collected so far is written even if the coupling
    // interval has not elapsed.
    const bool run_ended = end_of_data != 0;
    if (!run_ended && !fq::ExchangeDue(reader->GetCouplingInterval(), now, last)) {
        reader->AccumulateCouplingOutput();
        return;
    }
    const fq::ended_periods ended = fq::EndedPeriods(now, last, run_ended);
    reader->WriteCouplingOutput(static_cast<int>(last.day), static_cast<int>(last.month), static_cast<int>(last.year),
                                ended.day, ended.month, ended.year);
    WriteSemaphoreFile(reader->GetInformSemaphoreFile(), reader->GetInformSemaphoreContent());
}

void ModellApplication::WaitTicks(long ticks) { fq::WaitWallTicks(ticks); }

bool ModellApplication::WaitForFile(const std::string& path, long ticks) {
    try {
        *out << "waiting for external synchronisation file " << path << "..." << std::flush;
        // The wait has no time limit: without the file, only an exception or the menu's exit ends
        // it.
        for (;;) {
            if (fq::FileOpensForReading(path)) {
                *out << "found it! " << std::endl;
                return true;
            }
            StopOnTermination();
            // A pending Ctrl-C; a stop already chosen (99) stays as it is.
            if (run_state != 0 && run_state != 99) WaitMenu(path);
            WaitTicks(ticks);
            ArmCtrlCHandler();
        }
    } catch (int) {
        *out << "Exception in Modellapplication::WaitForFile() caught!" << std::endl;
        throw;
    }
}

void ModellApplication::WaitMenu(const std::string& path) {
    run_state = 0;
    *out << "\n\nCtrl-C pressed while waiting for " << path
         << "\nCancel the model? \n0 = no (continue)\n2 = cancel now without saving buffers!\n\nchoose one of "
            "the above options: "
         << std::flush;
    const char c = MenuAnswer();
    if (c == '2') {
        out->flush();
        // Ends the process on the spot: no ClearMemory follows, so buffered statistics and the
        // restart file stay unwritten.
        std::exit(98);
    }
    // The menu offers no other answer; every other one goes on waiting.
    run_state = 0;
    // OnCtrlC left the signal ignored when it took the press, so another Ctrl-C counts only once
    // the handler is armed again.
    ArmCtrlCHandler();
}

void ModellApplication::WriteSemaphoreFile(const std::string& target, const std::string& content) {
    fq::WriteSemaphoreFile(*out, target, content);
}
