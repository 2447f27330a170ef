#pragma once
// The potential-evapotranspiration methods of the section's first line, one
// row each: the reader's checks, its refusal messages, the statistics
// titles, the grids looked up and the kernel all read the row. A new method
// is an enumerator, its row and its kernel (in et_methods.cpp).
#include <span>
#include <string>

namespace et_method {

enum id : int {
    kPenmanMonteith = 1,  // per vegetation layer; day and night parts above 720 minutes
    kHamon = 2,           // temperature and monthly factors, daily steps
    kWendling = 3,        // radiation and temperature, daily steps
    kHaude = 4,           // temperature and humidity at 14 h, daily steps
    kEnd                  // one past the last: every number below it has a row
};

// What a daily kernel takes of a cell and the step.
struct daily_input {
    double factor = 0.0;        // the method's monthly factor of the day
    double day_fraction = 0.0;  // daylight share of the day
    double temperature = 0.0;   // deg C, at 14 h for the methods that ask for it
    double radiation = 0.0;     // exposure-corrected global radiation of the step [Wh/m^2]
    double step_minutes = 0.0;
    double albedo = 0.0;
    double coast_factor = 0.0;  // fk
    bool has_humidity = false;
    double humidity = 0.0;         // relative, 0..1
    double vapour_pressure = 0.0;  // hPa, used without a humidity
};

struct row {
    int number;
    const char* name;        // in the refusal of an unknown method: "2 (Hamon)"
    const char* title_name;  // the statistics title "(HAMON)_" and the step and layer refusals
    // Works per vegetation layer by its own kernel (Penman-Monteith), and
    // with steps above 720 minutes splits the temperature into day and
    // night; the others take one layer and daily steps or longer.
    bool per_layer;
    bool daily_steps;
    bool models_radiation;  // false: every step is taken as night, no sun is modelled
    bool needs_radiation;   // radiation or sunshine data
    bool needs_albedo;
    bool needs_humidity;    // humidity or vapour pressure data
    bool at_14h;            // temperature and humidity of 14 h
    // The monthly factor of the day from the section's tables (PEC, fh);
    // null for none.
    float (*factor_of_day)(const float (&pec)[14], const float (&fh)[14], long day, int month, int month_length);
    // mm per day; null for the per-layer method.
    double (*daily_rate)(const daily_input& in);
};

std::span<const row> Rows();
// The row of a method number; null for none.
const row* Find(int number);

// "1 (Penman-Monteith), 2 (Hamon), ... or 4 (Haude)"
std::string NumberedNames();
// The title names of the rows that take one layer, and of those that take
// daily steps: "HAMON, WENDLING or HAUDE".
std::string UnlayeredTitleNames();
std::string DailyTitleNames();
// "(HAMON)_"
std::string StatisticsTitle(const row& r);

}  // namespace et_method
