#include "app/program_entry.h"

#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "app/modapuzr.h"
#include "framework/error_codes.h"
#include "app/signal_handlers.h"
#include "app/thread_team.h"
#include "app/working_folder_lock.h"

int exit_code = 0;

namespace {
// The banner writes "Version: " before it: the number carries no keyword.
const char kVersionText[] =
    "0.1.0, $LastChange: 2026-12-15 $, $Revision: 1 $, $Build: " __DATE__ " " __TIME__ " $";

void print_banner() {
    std::cout << "\n----------------------------------------------------------------------------\n"
                 "Fluvo-QOR \nVersion: "
              << PrintableVersionText(kVersionText) << "\n"
              << "A spatially distributed, grid-based hydrological model of river basins.\n"
                 "(c) 2026 the Fluvo-QOR developers\n"
                 "This program comes with no warranty; use its results with hydrological judgement.\n"
                 "You may use, copy and pass it on under the terms that come with it.\n"
                 "Good luck with your simulations!\n"
                 "\n"
                 "Contact: the Fluvo-QOR developers, through the project's issue tracker\n"
                 "---------------------------------------------------------------------------\n";
}

int abort_with(int code) {
    std::cout << "Execption " << code << " caught at top level!\n"
              << "Program aborted with exit code " << code << std::endl;
    return ExitStatusFor(code);
}
}  // namespace

std::string PrintableVersionText(std::string text) {
    for (auto pos = text.find('$'); pos != std::string::npos; pos = text.find('$')) text.erase(pos, 1);
    return text;
}

int ExitStatusFor(int code) { return code >= 1 && code <= 255 ? code : 255; }

int RunControlFiles(int argc, char** argv) {
    current_application.store(nullptr);
    switch (fq::RequestOf(argc, argv)) {
        case fq::command_line_request::help:
            fq::PrintUsage(std::cout);
            return 0;
        case fq::command_line_request::version:
            std::cout << "Fluvo-QOR " << PrintableVersionText(kVersionText) << "\n";
            return 0;
        case fq::command_line_request::run: break;
    }
    print_banner();
    // Before the first parallel region starts the team.
    CapThreadTeam(std::cout);
    const int first = argc < 2 ? 0 : 1;
    const int last = argc < 2 ? 0 : argc - 1;
    // Before the first set-up: a termination asked for while a control file
    // is set up stops the run before it changes a file.
    InstallSignalHandlers();
    try {
        // Once, before any set-up opens a file; held to the end of the process.
        LockWorkingFolder();
        for (int k = first; k <= last; ++k) {
            auto* app = new ModellApplication(std::cout, argc, argv, k);
            current_application.store(app);
            exit_code = 0;
            InstallSignalHandlers();
            exit_code = app->run();
            // A release that fails has freed everything else: the
            // application goes too before its code leaves.
            try {
                app->ClearMemory();
            } catch (...) {
                current_application.store(nullptr);
                delete app;
                throw;
            }
            current_application.store(nullptr);
            delete app;
            // A termination that came in the run's last step or while its
            // end files were written found the run finished, end files and
            // restart file included: it ends as a finished run. A control
            // file still to come is not run, and the job is not finished.
            if (termination_signal != 0) {
                std::cout << "\nsignal " << termination_signal << " came as the run of " << argv[k]
                          << " ended: it finished, with every end file written\n";
                if (k < last) throw TerminationStatus(termination_signal);
            }
        }
    } catch (int code) {
        return abort_with(code);
    } catch (const std::exception& e) {
        // Not one of the model's own codes (e.g. memory exhausted inside
        // the standard library): report it as an unspecified failure.
        std::cout << "unexpected failure: " << e.what() << "\n";
        return abort_with(fq::kUnexpectedFailure);
    }
    std::cout << "exitcode " << exit_code << std::endl;
    std::cout << "o.k.\n\nthe end.\n";
    return exit_code;
}
