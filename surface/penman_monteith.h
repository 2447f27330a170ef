#pragma once
// Penman-Monteith potential rates of one vegetation layer of one cell for
// one part of a step (night or day), with the net radiation passed down
// through the layers by Beer-Lambert extinction.

namespace fq {

// What the layers above leave to the next one; private to the cell.
struct pm_cascade {
    double aerodynamic_resistance = 0.0;  // of the top layer [s/m]
    float remaining_night = 0.0f;         // net radiation left [mm]
    float remaining_day = 0.0f;
    float cumulative_lai = 0.0f;          // leaf area of the layers above
};

struct pm_input {
    double temperature = 0.0;  // deg C, night or day
    double weight = 0.0;       // night or daylight fraction of the step
    bool day = false;
    // The first layer with a land use at the cell takes the radiation at
    // the top and sets the aerodynamic resistance for those below.
    bool top = false;
    bool lowest = false;  // the soil below evaporates
    bool open_water = false;
    double step_minutes = 0.0;
    // Layer parameters (open water: the lake's roughness, the rest unused).
    double lai = 0.0, cover = 0.0, canopy_resistance = 0.0, roughness = 0.0, intercep_resistance = 0.0;
    double evaporation_resistance = 0.0;  // of the soil
    double extinction = 0.3, lai_scale = 10.0;
    // Air.
    bool has_air_pressure = false;
    double air_pressure = 0.0;  // hPa
    double elevation = 0.0;     // m, for the pressure without a grid
    bool has_vapour_pressure = false;
    double vapour_pressure = 0.0;  // hPa
    double humidity = 0.0;         // relative, 0..1, without a vapour pressure
    double wind_speed = 0.0;       // m/s
    // Radiation.
    bool has_net_radiation = false;
    double net_radiation = 0.0;   // of the whole step [Wh/m^2]
    double sunshine = 0.0;        // relative sunshine duration
    double net_shortwave = 0.0;   // (1 - albedo) * global radiation [Wh/m^2]
    double c0 = 0.0;              // RG/RGmax without sunshine
    double sigma_dt = 0.0;        // Stefan-Boltzmann constant times the step in hours
};

struct pm_result {
    double transpiration = 0.0;  // or open-water evaporation [mm]
    double interception = 0.0;
    double soil = 0.0;
};

pm_result PenmanMonteith(const pm_input& in, pm_cascade& cascade);

// Slope of the saturation curve over the psychrometric constant.
double SlopeToPsychrometric(double temperature, double pressure);
// Aerodynamic term [mm] of a part of a step with vapour pressure deficit D [hPa].
double AerodynamicTerm(double step_minutes, double weight, double deficit, double temperature,
                       double aerodynamic_resistance);
// The combination equation [mm]: radiation term [mm], X = Delta / gamma.
double CombinationRate(double radiation, double ratio, double aerodynamic, double surface_resistance,
                       double aerodynamic_resistance);
// Surface resistance of the canopy [s/m].
double CanopyResistance(double lai, double cover, double canopy_resistance, bool day_form);
// Aerodynamic resistance of the top layer [s/m] from the roughness [m].
double TopAerodynamicResistance(double roughness, double wind_speed);

}  // namespace fq
