/*
 * Walks the grid table and the coupling settings and reports the file names they imply, opening
 * none of the files here. A name known in advance goes to NoteOutputFile or NoteInputFile as a
 * string; a name that carries a date goes to NoteDatedOutputFile as a function that builds it from
 * year, month, day and hour. The codes G, S and V of an entry are tested independently of each
 * other, so one grid can yield several notes.
 */
#include "framework/planned_outputs.h"

#include "framework/coupling_codes.h"
#include "framework/coupling_file_names.h"
#include "framework/held_files.h"
#include "framework/output_file_names.h"

namespace fq {

namespace {

// Units 1, 3 and 4 write under the registered name; the others stamp a date.
bool Undated(int G) { return G == 1 || G == 3 || G == 4; }

std::string What(const gridinfo_entry& e, const char* kind) {
    return std::string(kind) + " \"" + e.label.value_or("") + "\" written by its write code";
}

void NoteDatedGridOutputs(const gridinfo_entry& e) {
    // Copied, as are the names below, so that each function owns its name and does not refer back
    // to the entry.
    const std::string file = e.file_name;
    if (e.G == 2 || e.G >= 5)
        NoteDatedOutputFile([file](long y, long m, long d, long h) { return StampedGridName(file, y, m, d, h); },
                            What(e, "the dated grid"));
    // The stack's note comes on top of the grid's: with a stack, code 2 gives two notes, code 6
    // only the grid's.
    if (e.stack != nullptr && (e.G == 2 || e.G == 5))
        NoteDatedOutputFile([file](long, long m, long d, long h) { return StampedStackName(file, m, d, h); },
                            What(e, "the dated stack"));
    // 0 asks for no sum, and 1 and 5 have an undated name that NoteGridTableOutputs notes.
    if (e.S != 0 && e.S != 1 && e.S != 5) {
        const std::string sum = e.sum_file_name;
        const int S = e.S;
        NoteDatedOutputFile([sum, S](long y, long m, long d, long) { return SumGridName(sum, S, y, m, d); },
                            What(e, "the dated sum or mean of the grid"));
    }
    if (e.V != 0) {
        const std::string veg = e.veg_file_name;
        const int V = e.V;
        NoteDatedOutputFile([veg, V](long y, long, long, long) { return VegetationGridName(veg, V, y); },
                            What(e, "the vegetation-period sum or mean of the grid"));
    }
}

}  // namespace

void NoteGridTableOutputs(const gridinfo_entry* table) {
    if (table == nullptr) return;
    // Slots count from 1; CheckRegisteredGrid likewise takes an index of 0 or below as not found.
    for (int i = 1; i < gridmaxanzahl; ++i) {
        const gridinfo_entry& e = table[i];
        if (!e.label || e.grid == nullptr) continue;
        // An undated stack replaces the grid's file: what was read is the stack.
        const void* state = e.restart_state != nullptr ? e.restart_state
                            : e.stack != nullptr       ? static_cast<const void*>(e.stack)
                                                       : static_cast<const void*>(e.grid);
        if (Undated(e.G)) {
            const char* kind = e.stack != nullptr ? "the stack" : "the grid";
            // Only code 3 hands over the memory that was read, which ties the file to the grid
            // allowed to rewrite it; codes 1 and 4 pass null.
            NoteOutputFile(e.file_name, What(e, kind), e.G == 3 ? state : nullptr);
        }
        // The extremes do not depend on G: an entry with G = 0 still gets these notes when its
        // flags are set.
        if (e.min_flag) NoteOutputFile(SuffixedName(e.min_file_name, ".min"), What(e, "the minimum of the grid"));
        if (e.max_flag) NoteOutputFile(SuffixedName(e.max_file_name, ".max"), What(e, "the maximum of the grid"));
        // Complements the test in NoteDatedGridOutputs, so a nonzero S is noted exactly once.
        if (e.S == 1 || e.S == 5)
            NoteOutputFile(SumGridName(e.sum_file_name, e.S, 0, 0, 0), What(e, "the sum or mean of the grid"));
        NoteDatedGridOutputs(e);
    }
}

void NoteCouplingFiles(const coupling_settings& s, const std::string& temporary_semaphore) {
    NoteInputFile(s.semaphore_file, "the external model's semaphore file");
    for (const coupling_read_grid& g : s.read_grids) NoteInputFile(g.file_name, "a grid of the external model");
    for (const coupling_write_grid& g : s.write_grids) {
        const std::string what = "the coupling's grid \"" + g.internal_name + "\" for the external model";
        NoteOutputFile(g.file_name, what);
        // The plain name is noted for every code; only a sum total adds dated names, one for each
        // period its code wants.
        if (CouplingCodeKind(g.code) != coupling_code_kind::sum_total) continue;
        const std::string file = g.file_name;
        const std::pair<bool, coupling_period> ends[] = {{WantsEndOfDayFile(g.code), coupling_period::day},
                                                         {WantsEndOfMonthFile(g.code), coupling_period::month},
                                                         {WantsEndOfYearFile(g.code), coupling_period::year}};
        for (const auto& [wanted, period] : ends)
            if (wanted)
                NoteDatedOutputFile(
                    [file, period](long y, long m, long d, long) {
                        return EndOfPeriodName(file, period, static_cast<int>(d), static_cast<int>(m),
                                               static_cast<int>(y));
                    },
                    what + " at the end of a period");
    }
    for (const coupling_statistic& st : s.statistics)
        NoteOutputFile(st.file_name, "the coupling's statistics \"" + st.internal_name + "\" for the external model");
    // Without an inform file the temporary one is not noted either, so notes that do not depend on
    // it must stand above this return.
    if (s.inform_semaphore_file.empty()) return;
    NoteOutputFile(s.inform_semaphore_file, "the coupling's semaphore file for the external model");
    NoteOutputFile(temporary_semaphore, "the coupling's temporary semaphore file");
}

}  // namespace fq
