#pragma once
// What the run will read and write after its set-up, noted before the
// first file is written so that no output replaces an input.
class defaultini;
struct control_settings;
class teilmodellklasse;
class unsatzonmodellklasse;
struct gridinfo_entry;

namespace fq {

// The grid table's outputs, the restart file (an input too when the run
// starts from it) and the coupling's files.
void NoteLaterFiles(const gridinfo_entry* table, const defaultini& reader, unsatzonmodellklasse& soil,
                    teilmodellklasse& routing, const control_settings& settings);

}  // namespace fq
