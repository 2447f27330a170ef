#include "app/later_files.h"

#include "app/semaphore_file.h"
#include "control/defltuzr.h"
#include "framework/held_files.h"
#include "framework/planned_outputs.h"
#include "soil/unsatzon.h"

namespace fq {

namespace {
// What a restart reads from the restart file and writes back to it.
const char kRestartState = 0;
}  // namespace

void NoteLaterFiles(const gridinfo_entry* table, const defaultini& reader, unsatzonmodellklasse& soil,
                    teilmodellklasse& routing, const control_settings& settings) {
    NoteRunPeriod(settings.start_year, settings.start_month, settings.start_day, settings.end_year,
                  settings.end_month, settings.end_day);
    NoteGridTableOutputs(table);
    // The soil model writes it under its name when on, an active routing
    // under the same name or, without the soil model, "storage.ftz".
    const std::optional<std::string> soil_file = soil.GetStorageFileName();
    if (soil_file || routing.GetMethod() != 0) {
        const std::string restart = soil_file.value_or("storage.ftz");
        const int readgrid = soil.GetReadGridParameter();
        if (soil_file && (readgrid == 1 || readgrid == 3)) {
            NoteInputFile(restart, "the restart file the run starts from");
            NoteInputReadInto(restart, &kRestartState);
        }
        NoteOutputFile(restart, "the restart file", &kRestartState);
    }
    if (reader.GetCouplingSettings().mode == coupling_settings::kCouple)
        NoteCouplingFiles(reader.GetCouplingSettings(),
                          TemporarySemaphorePath(reader.GetCouplingSettings().inform_semaphore_file));
}

}  // namespace fq
