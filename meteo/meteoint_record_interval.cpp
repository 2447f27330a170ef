// The set-up check of the station files' record interval against the step.
#include "meteo/meteoint.h"
#include "meteo/record_interval.h"

void meteointerpol::CheckRecordInterval(float step, const std::string& section) const {
    for (const auto& f : station_files) {
        fq::record_interval_check c;
        c.path = f->path();
        c.line = f->line();
        c.position = f->position();
        c.start = f->date();
        c.step = step;
        c.step_section = section;
        fq::CheckRecordInterval(*out, c);
    }
}
