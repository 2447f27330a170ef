#include "surface/irrigation_amount.h"

#include <algorithm>

#include "control/irrigation_type_class.h"

namespace fq {

double ScheduledAmount(const irrigation_type_class& type, long month, long day, double dt) {
    const int count = std::min<int>(type.tabcnt, static_cast<int>(type.amount.size()) - 1);
    for (int l = 1; l <= count; ++l)
        if (type.month[static_cast<std::size_t>(l)] == month && type.day[static_cast<std::size_t>(l)] == day)
            return type.amount[static_cast<std::size_t>(l)] * dt / 1440.0;
    return 0.0;
}

double SoilMoistureAmount(const soil_moisture_rule_input& in) {
    if (in.theta < in.theta_low) {
        if (in.current != 0.0) return in.current;
        // A root zone already at or above theta_high takes nothing: with the
        // thresholds from suctions the wrong way round (psi_dry below
        // psi_wet) theta_low lies above theta_high, and the difference would
        // take water out of the cell.
        return std::max(0.0, (in.theta_high - in.theta) * in.root_depth * 1000.0 * in.dt / 1440.0);
    }
    if (in.dt >= 1440.0 || in.theta >= in.theta_high) return 0.0;
    return in.current;
}

double GroundwaterLimited(double amount, double max_pumping) {
    return std::max(0.0, std::min(amount, max_pumping));
}

double CellIrrigationAmount(const irrigation_cell_input& in) {
    const irrigation_type_class* t = in.type;
    if (t == nullptr || t->method < kIrrigationDates ||
        (t->origin != kIrrigationFromGroundwater && t->origin != kIrrigationFromSurfaceWater)) return 0.0;
    double amount = in.soil.current;
    if (t->method == kIrrigationSoilMoisture)
        amount = SoilMoistureAmount(in.soil);
    else if (t->method == kIrrigationDates || t->method == kIrrigationPhrases)
        amount = ScheduledAmount(*t, in.month, in.day, in.soil.dt);
    return t->origin == kIrrigationFromGroundwater ? GroundwaterLimited(amount, in.max_pumping) : amount;
}

}  // namespace fq
