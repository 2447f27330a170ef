/*
 * Splits one cell's water input and stored water into direct runoff and water passed on. The rain
 * pause is updated first because it decides whether kinetic energy accumulates or restarts; the
 * capacity then uses that energy, this step's share included.
 */
#include "lateral/siltingup_cell.h"

#include <algorithm>

#include "lateral/infiltration_capacity.h"
#include "lateral/kinetic_energy.h"

namespace fq {

siltingup_cell_result StepSiltingUpCell(const siltingup_cell_input& in, siltingup_cell_state& state) {
    const double cover = std::min(1.0, in.cover);
    const double hours = in.time_step / 60.0;
    const double intensity = in.water_input / hours;
    const double energy_per_mm = KineticEnergyPerMm(intensity);

    siltingup_cell_result res;
    res.days_since_tillage = in.tilled ? in.days_since_tillage : 0.0;
    res.disposition = in.tilled ? SiltingUpDisposition(in.soil.disposition_factor, in.days_since_tillage) : 0.0;

    // An hourly step at or below the threshold adds 60 / 1440, about 0.042 days.
    if (intensity > kRainPauseIntensity) state.rain_pause = 0.0;
    else state.rain_pause += in.time_step / 1440.0;

    if (!in.tilled) {
        state.kinetic_energy = 0.0;
    } else {
        const double step_energy = energy_per_mm * intensity * (1.0 - cover) * hours;
        // A pause as long as ParA ends the accumulation.
        state.kinetic_energy =
            in.min_rain_pause > state.rain_pause ? state.kinetic_energy + step_energy : step_energy;
    }

    const double capacity =
        StepInfiltrationCapacity(in.soil.final_capacity, res.disposition, state.kinetic_energy, in.time_step);
    const double water = in.water_input + in.surface_storage;
    res.surface_storage = water;
    // An untilled cell passes on all its water. A tilled one with 12 mm and a capacity of 8 mm
    // sheds 4.
    res.direct_runoff = in.tilled ? water - std::min(water, capacity) : 0.0;
    res.water_passed_on = water - res.direct_runoff;
    return res;
}

}  // namespace fq
