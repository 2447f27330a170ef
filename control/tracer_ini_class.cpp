/*
 * Reads the tracer section in one pass during construction and keeps the resulting table until
 * Release. The constructor runs ReadSection under CaptureStatus, which opens the control file,
 * reads the count, then takes one line per tracer through name, duplicate, parse and value checks.
 * Errors travel as thrown codes and end in the status, after which the constructor closes the file
 * and drops what was built. The caller receives a pointer to the same table that the object owns,
 * so it must not delete it or use it after Release.
 */
#include "control/tracer_ini_class.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "control/tracer_line.h"
#include "framework/capture_status.h"
#include "framework/control_file_session.h"
#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/value_checks.h"

tracer_ini_class::tracer_ini_class(int& status, std::ostream& os, const std::string& path, int& count_out,
                                   tracer_info*& table_out)
    : modelobject(os, path) {
    status = 0;
    object_name = "tracer_ini";
    fq::CaptureStatus(status, *out, object_name, [&] {
        // The outputs are assigned only after the whole section has been read and the file closed,
        // so a throw on the way leaves the caller's variables as they were.
        ReadSection();
        count_out = tracer_count;
        table_out = tracer_info_table;
    });
    if (status != 0) {
        fq::CloseControlFileQuietly(*this);
        // The table can already belong to the object here, since closing the file is the last step
        // of ReadSection and may fail after the table was handed over. Deleting a null pointer
        // does nothing, which covers the earlier failures.
        delete[] tracer_info_table;
        tracer_info_table = nullptr;
        tracer_count = 0;
    }
}

int tracer_ini_class::ReadTracerCount() {
    const std::string description = " number of tracers in ";
    int count = 0;
    ReadValue(control_file, count, description, line_buffer);
    // Read as a decimal number: "08" is 8 and "010" is 10. A count that goes
    // on past its digits ("0x3", "3.0") would be taken for another number.
    if (!line_buffer.empty() && !std::isspace(static_cast<unsigned char>(line_buffer[0]))) {
        *out << "the number of tracers in [substance_transport] of " << control_file_path
             << " must be a whole decimal number (read " << count << " before \"" << line_buffer[0] << "\")\n";
        ControlFileError(description, object_name);
    }
    return count;
}

void tracer_ini_class::ReadSection() {
    fq::OpenControlFile(*this, control_file_path);
    FindSection("[substance_transport]", true);
    const int n = ReadTracerCount();
    // Tested before the allocation, so an oversized count never reaches new.
    if (n > fq::kMaxTracers) {
        *out << "not more than 9 tracer species are allowed at one time (they need a very lot of memory!)\n";
        throw fq::kTooManyTracers;
    }
    if (n > 0) {
        // One element more than n because entries are numbered from 1 and element 0 stays unused.
        // The unique_ptr frees the table when a later line throws.
        std::unique_ptr<tracer_info[]> table(new tracer_info[static_cast<std::size_t>(n) + 1]);
        std::string line;
        for (int j = 1; j <= n; ++j) {
            *out << "reading parameters for tracer " << j << " ...";
            fq::ReadRestOfLine(control_file, line);
            if (line.empty()) {
                *out << "\nerror reading parameters for tracer " << j << ":\n the control file "
                     << control_file_path << " ends before the line of this tracer\n"
                     << "(may be, the number of tracers (" << n << ") is wrong?\n";
                throw fq::kTracerLineError;
            }
            tracer_info& t = table[j];
            t.name = fq::TracerName(line);
            // Only the entries before j are filled, so each pair is compared once. Names are
            // already cut to three lower-case characters: "NO3" and "no3_b" both become "no3" and
            // clash.
            for (int i = 1; i < j; ++i) {
                if (table[i].name != t.name) continue;
                *out << "\n\n----------- ERROR in substance_transport ---------\n\nsubstance #" << j
                     << " and substance #" << i << " have the same\nfirst 3 chars (lowercase) in its name ("
                     << t.name << " <-> " << table[i].name
                     << ")\n\n--------------------------------------------------\n";
                throw fq::kTracerOrGlacierRefused;
            }
            fq::ParseTracerLine(*out, line, j, n, t);
            // When the line kept its newline, the file's current line is already the next one, so
            // one is taken off to name the tracer's own line. back() is valid because an empty
            // line was refused above.
            CheckTracerValues(t, j, fq::CurrentLine(control_file) - (line.back() == '\n' ? 1 : 0));
            *out << "done.\n";
        }
        tracer_info_table = table.release();
    }
    // A count of 0 or less arrives here with the table pointer still null.
    tracer_count = n;
    fq::CloseControlFile(*this, control_file_path);
}

void tracer_ini_class::CheckTracerValues(const tracer_info& t, int j, long line) {
    // Concentrations are amounts per water: finite, not negative, the
    // minimum not above the maximum. A half time is finite too.
    fq::value_place p;
    p.file = control_file_path;
    p.line = line;
    p.section = "[substance_transport], tracer " + std::to_string(j);
    // A refusal starts a line of its own after the progress dots.
    const auto check = [&](const char* name, double v, const fq::value_bounds& b) {
        if (fq::InBounds(v, b)) return;
        p.name = name;
        *out << "\n";
        fq::CheckValue(*out, v, b, p, kTracerLineError);
    };
    // Without radioactive decay half_time holds the placeholder kNoHalfTime, not a value from the
    // control file, so it is not checked.
    if (t.radioactive) check("half_time", t.half_time, fq::kPositive);
    check("min_conc", t.min_conc, fq::kNonNegative);
    check("max_conc", t.max_conc, fq::kNonNegative);
    if (!(t.min_conc <= t.max_conc)) {
        p.name = "min_conc and max_conc";
        *out << "\n";
        fq::CheckOrder(*out, t.min_conc, t.max_conc, p, kTracerLineError);
    }
    check("soilini", t.soilini, fq::kNonNegative);
    check("gwini", t.gwini, fq::kNonNegative);
}

void tracer_ini_class::Release() {
    delete[] tracer_info_table;
    // The pointer is cleared so that a second Release deletes nothing.
    tracer_info_table = nullptr;
    tracer_count = 0;
    modelobject::Release();
}
