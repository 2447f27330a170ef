#pragma once
// The irrigation water one cell asks for in a step: from a date schedule or
// from a soil-moisture rule, limited by what the cell may pump when it draws
// on groundwater.
class irrigation_type_class;

namespace fq {

// The methods and origins of the irrigation table's types are those of
// control/irrigation_type_class.h (fq::irrigation_method, fq::irrigation_origin).

// The first schedule entry of the date gives its daily amount, spread over
// the step: amount · dt / 1440 [mm]; 0 on dates without an entry.
double ScheduledAmount(const irrigation_type_class& type, long month, long day, double dt);

// The soil-moisture rule in volumetric water contents: the root zone's
// water content and the type's thresholds as the soil model derives them
// from its suctions.
struct soil_moisture_rule_input {
    double current = 0.0;     // the cell's amount at the start of the step [mm]
    double theta = 0.0;       // water content of the root zone
    double theta_low = 0.0;   // irrigation starts below it
    double theta_high = 0.0;  // and fills the root zone up to it
    double root_depth = 0.0;  // [m]
    double dt = 0.0;          // [min]
};

// Below theta_low a new irrigation fills the root zone to theta_high within
// a day, (theta_high - theta) · root depth · 1000 · dt / 1440 [mm], never
// below 0 (theta_low may lie above theta_high); an
// irrigation in progress keeps its amount. From theta_low on it stops at a
// daily step or at theta_high, and goes on otherwise.
double SoilMoistureAmount(const soil_moisture_rule_input& in);

// The root zone's relative saturation as a water content.
inline double WaterContentOfSaturation(double relative, double theta_sat) { return relative * theta_sat; }

// Groundwater irrigation takes at most what the cell may pump in the step.
double GroundwaterLimited(double amount, double max_pumping);

// One cell of an irrigation type.
struct irrigation_cell_input {
    const irrigation_type_class* type = nullptr;  // null: the cell is not irrigated
    long month = 0;
    long day = 0;
    soil_moisture_rule_input soil;  // current amount and dt also for the schedules
    double max_pumping = 0.0;       // [mm]
};

// The cell's amount [mm]: 0 without a type, with a method below 1 or with
// an origin that is neither groundwater (1) nor surface water (2), which
// would bring water from nowhere; methods other than 1 to 3 keep the
// current amount.
double CellIrrigationAmount(const irrigation_cell_input& in);

}  // namespace fq
