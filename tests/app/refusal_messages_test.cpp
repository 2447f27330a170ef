// Refusals of the example basin that must say what was refused and where:
// a step the meteorological records cannot serve, a nan or inf in a control
// line, the lists of the external coupling, a step shorter than the shift of
// the record hours, a land-use albedo out of its range. Each row: the file,
// the one change, the code, the words that must appear and those that must
// not (the message of a value that was never the fault); no input changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/example_copy.h"

namespace {

struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

struct RefusalCase {
    const char* name;
    Edit edit;  // every occurrence is replaced
    int code;
    std::vector<std::string> messages;
    std::vector<std::string> absent;
};

std::map<std::string, std::string> Inputs(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.find(".$$$") == std::string::npos) files[name] = dir.Read(name);
    }
    return files;
}

void ExpectRefusal(const RefusalCase& c) {
    SCOPED_TRACE(c.name);
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    std::string text = demo.dir.Read(c.edit.file);
    const std::string from = c.edit.from, to = c.edit.to;
    std::size_t n = 0;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()), ++n)
        text.replace(at, from.size(), to);
    ASSERT_GT(n, 0u) << c.edit.from;
    demo.dir.Write(c.edit.file, text);
    const auto before = Inputs(demo.dir);
    const fqtest::ProgramResult r = demo.Run();
    EXPECT_EQ(r.status, c.code) << r.output;
    for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    for (const std::string& m : c.absent) EXPECT_EQ(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    for (const auto& [name, content] : before) EXPECT_EQ(demo.dir.Read(name), content) << name;
}

const std::string kCouplingReason =
    "\npossible reason: parameter missing or a linefeed \nbefore the end of the parameter block\n"
    "[ExternalCoupling] in demo.$$$, line ";

TEST(RefusalMessages, SayWhatWasRefusedAndWhere) {
    const RefusalCase cases[] = {
        // The step against the interval of the station records (hourly in
        // the example); each step would take one record as its step.
        {"a daily step on hourly records",
         {"demo.cntrl", "\n60 time step in minutes", "\n1440 time step in minutes"},
         17,
         {"error: the records of the station file temperature.txt cannot serve the time step of "
          "[radiation_correction], 1440 minutes: they follow each other at 60 minutes (line 6: 1.4.2000, hour 0, line 7: "
          "1.4.2000, hour 1)"}, {}},
        {"a step of 31 days on hourly records",
         {"demo.cntrl", "\n60 time step in minutes", "\n44640 time step in minutes"},
         17,
         {"station file temperature.txt cannot serve the time step of [radiation_correction], 44640 minutes"}, {}},
        {"an hourly step on daily records", {"temperature.txt", "\n2000 4 1 1 ", "\n2000 4 2 0 "}, 17,
         {"station file temperature.txt cannot serve the time step of [radiation_correction], 60 minutes: they "
          "follow each other at 1440 minutes (line 6: 1.4.2000, hour 0, line 7: 2.4.2000, hour 0)"}, {}},
        // A nan or inf is a value found and refused, not a value not found.
        {"nan rain slope", {"demo.cntrl", "\n0.015 rain slope", "\nnan rain slope"}, 17,
         {"value refused in demo.$$$, line 105, [precipitation_correction], Anstieg Regen: nan; expected a finite "
          "number"},
         {"not found!"}},
        {"-inf interception depth", {"demo.cntrl", "\n0.35 SIdicke", "\n-inf SIdicke"}, 17,
         {"value refused in demo.$$$, line 197, [interception_model], SIdicke: -inf; expected a finite number"},
         {"not found!"}},
        // The lists of the external coupling: negative counts, short entries.
        {"negative count of grids to read",
         {"demo.cntrl", "\n1 number external grids (to read)", "\n-1 number external grids (to read)"},
         17,
         {"value refused in demo.$$$, line 472, [ExternalCoupling], number external grids (to read): -1; expected "
          "a whole number >= 0"}, {}},
        {"negative count of grids to write",
         {"demo.cntrl", "\n2 number external grids (to write)", "\n-2 number external grids (to write)"},
         17,
         {"line 474, [ExternalCoupling], number external grids (to write): -2; expected a whole number >= 0"}, {}},
        {"negative count of statistics",
         {"demo.cntrl", "\n0 number external Stats (to write)", "\n-1 number external Stats (to write)"},
         17,
         {"line 477, [ExternalCoupling], number external Stats (to write): -1; expected a whole number >= 0"}, {}},
        // A field missing in a list (whose fields run on over line ends)
        // shows only at a later item: the first entry off its own line is
        // named with it.
        {"read grid without its rename code", {"demo.cntrl", "albedo_in.asc albedo 0 1", "albedo_in.asc albedo 0"},
         17,
         {"error in control file, number external grids (to write)defaultsnot found!",
          "[ExternalCoupling] in demo.$$$: read grid 1 of 1 begins on line 473 and ends on line 474; a field "
          "missing there moves every field after it onto the wrong item"},
         {}},
        {"read grid with a word for its rename code",
         {"demo.cntrl", "albedo_in.asc albedo 0 1", "albedo_in.asc albedo 0 one"},
         10,
         {"error reading external (read) grid name/entity/fill code/rename code defaults" + kCouplingReason +
          "473: read grid 1 of 1 lacks a field, or a code is not a whole number"},
         {}},
        {"first write grid without its code",
         {"demo.cntrl", "temperature_mean_out.grd temperature Mean", "temperature_mean_out.grd temperature"},
         17,
         {"error in control file, number external Stats (to write)defaultsnot found!",
          "[ExternalCoupling] in demo.$$$: write grid 1 of 2 begins on line 475 and ends on line 476;"},
         {}},
        {"last write grid without its code",
         {"demo.cntrl", "precipitation_sum_out.grd precipitation Sum", "precipitation_sum_out.grd precipitation"},
         17, {"[ExternalCoupling] in demo.$$$: write grid 2 of 2 begins on line 476 and ends on line 477;"}, {}},
        {"text after a write grid that is not the last",
         {"demo.cntrl", "temperature_mean_out.grd temperature Mean", "temperature_mean_out.grd temperature Mean x"},
         255,
         {"Execption 1004 caught at top level!", "error looking for internal grid to write to x with internal name \"precipitation_sum_out.grd\"",
          "[ExternalCoupling] in demo.$$$: write grid 2 of 2 begins on line 475, where the entry before it ends;"},
         {}},
        {"statistic without its code", {"demo.cntrl", "\n0 number external Stats (to write)",
                                         "\n1 number external Stats (to write)\nprec.txt precipitation"},
         17,
         {"error in control file, semaphore Content for informing the external model defaultsnot found!",
          "[ExternalCoupling] in demo.$$$: statistic 1 of 1 begins on line 478 and ends on line 479;"},
         {}},
        // A step shorter than the shift of the record hours to the step end.
        {"a step shorter than min_to_int_end",
         {"demo.cntrl", "\n60 time step in minutes\n2 correction method", "\n30 time step in minutes\n2 correction method"},
         63,
         {"the time step 30 minutes as given in the section for the module radiation_correction \nis shorter than "
          "the parameter min_to_int_end with 60 minutes\n",
          "\n-------- error --------\nvalue refused in demo.$$$, line 60, [radiation_correction], time interval: 30; "
          "expected a time step of at least min_to_int_end, 60 minutes"}, {}},
        // The albedo grid is filled from the land-use table: the table's
        // entry is at fault, not the grid file.
        {"land-use albedo 5", {"demo.cntrl", "Albedo = 0.2 0.2 0.2 0.2", "Albedo = 0.2 5 0.2 0.2"}, 29,
         {"value refused in demo.$$$, [landuse_table], land use 5, Albedo, sample day 2: 5; expected a number in "
          "[0, 1]"},
         {"value refused in albedo.asc"}},
        {"old-format land-use albedo -1", {"demo.cntrl", " 3 meadow 0.2 80", " 3 meadow -1 80"}, 29,
         {"[landuse_table], land use 3, Albedo, sample day 1: -1; expected a number in [0, 1]"},
         {"value refused in albedo.asc"}},
    };
    for (const RefusalCase& c : cases) ExpectRefusal(c);
}

}  // namespace
