#pragma once
// The files a run will write after its set-up, noted for the check against
// its inputs before the first write: the grids, stacks and their minimum,
// maximum, sum and vegetation-period grids that the grid table's write
// codes ask for (also those stamped with a date), and the files of the
// external coupling.
#include <string>

#include "framework/coupling_record.h"
#include "framework/gridinfo_entry.h"

namespace fq {

// Every registered grid with a write code. A grid or stack written at the
// run's end (write code 3) may rewrite the file it was read from.
void NoteGridTableOutputs(const gridinfo_entry* table);
// The external model's semaphore file and grids are read at every exchange;
// the grids and statistics handed back, the inform file and its temporary
// file are written.
void NoteCouplingFiles(const coupling_settings& s, const std::string& temporary_semaphore);

}  // namespace fq
