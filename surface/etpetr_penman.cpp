// The evapotranspiration model's Penman-Monteith step of one cell: the
// day/night temperature split and the cascade through the vegetation layers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "control/multilayer_landuse_class.h"
#include "surface/etpetr.h"
#include "surface/penman_monteith.h"

// The temperature amplitude factor of the day and the seasonal variation of
// the day's share of it (steps above 720 minutes).
void verdunstungsmodellklasse::PrepareAmplitude(long day, int month) {
    const float* amp = section.amplitude;
    const double d = static_cast<double>(day);
    amplitude_of_day = static_cast<float>(
        day <= 15 ? Interpolate(-15.5, amp[month - 1], 15.0, amp[month], d)
                  : Interpolate(16.0, amp[month], days_per_month[month] + 15.0, amp[month + 1], d));
    day_share_variation = static_cast<float>(section.dtj * std::cos(2.0 * 3.14159265359 * day_of_year / 365.0));
    const std::size_t cells = static_cast<std::size_t>(nrows + 1) * static_cast<std::size_t>(ncols + 1);
    if (split_.split_day.size() != cells) {
        // NaN equals nothing: the first step takes the grids as unsplit.
        const float none = std::numeric_limits<float>::quiet_NaN();
        split_.unsplit_day.assign(cells, none);
        split_.split_day.assign(cells, none);
        split_.unsplit_night.assign(cells, none);
        split_.split_night.assign(cells, none);
    }
}

// The split changes the shared grids, which the meteorological input does not
// rewrite every step: it starts each step from the unsplit values, so that
// the day temperature cannot drift.
void verdunstungsmodellklasse::SplitTemperature(int r, int c, double relative) {
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols + 1) + static_cast<std::size_t>(c);
    float& day = grids.day_temperature[r][c];
    float& night = grids.night_temperature[r][c];
    if (day != split_.split_day[i]) split_.unsplit_day[i] = day;
    if (night != split_.split_night[i]) split_.unsplit_night[i] = night;
    const double change = relative * amplitude_of_day * std::exp(-grids.elevation[r][c] / section.h);
    const double share = static_cast<double>(section.day_share) + day_share_variation;
    day = static_cast<float>(split_.unsplit_day[i] + share * change);
    night = static_cast<float>(split_.unsplit_night[i] - (1.0 - share) * change);
    split_.split_day[i] = day;
    split_.split_night[i] = night;
}

void verdunstungsmodellklasse::PenmanMonteithCell(int r, int c, double sunshine, double relative,
                                                  double net_shortwave) {
    if (time_step > 720.0f) SplitTemperature(r, c, relative);
    layers.pot_transpiration[0][r][c] = 0.0f;
    layers.pot_interception[0][r][c] = 0.0f;

    fq::pm_input in;
    in.step_minutes = time_step;
    in.has_air_pressure = grids.air_pressure != nullptr;
    if (in.has_air_pressure) in.air_pressure = grids.air_pressure[r][c];
    in.elevation = grids.elevation[r][c];
    in.has_vapour_pressure = grids.vapour_pressure != nullptr;
    if (in.has_vapour_pressure) in.vapour_pressure = grids.vapour_pressure[r][c];
    else in.humidity = grids.humidity[r][c];
    in.wind_speed = grids.wind_speed[r][c];
    in.has_net_radiation = mask.net_radiation != 0;
    if (in.has_net_radiation) in.net_radiation = grids.radiation[r][c];
    in.sunshine = sunshine;
    in.net_shortwave = net_shortwave;
    in.c0 = section.c[0];
    in.sigma_dt = sigma_dt;
    in.evaporation_resistance = grids.evaporation_resistance[r][c];
    if (vegetation_layers > 1) {
        const float code = layers.landuse[0][r][c];
        if (code >= 1.0f && code <= static_cast<float>(multilayer_table[0].code)) {
            const multilayer_landuse_class& type = multilayer_table[static_cast<int>(code)];
            in.extinction = type.k_extinct;
            in.lai_scale = type.LAI_scale;
        }
    }
    // The soil evaporates below the last layer with a land use.
    int lowest = 0;
    for (int k = vegetation_layers; k >= 1 && lowest == 0; --k)
        if (HasLanduse(k, r, c)) lowest = k;
    const bool open_water = OpenWater(r, c);

    fq::pm_cascade cascade;
    bool top = true;
    for (int k = 1; k <= vegetation_layers; ++k) {
        const auto at = static_cast<std::size_t>(k);
        float& transpiration = layers.pot_transpiration[at][r][c];
        float& interception = layers.pot_interception[at][r][c];
        if (!HasLanduse(k, r, c)) {
            transpiration = interception = 0.0f;
            continue;
        }
        in.top = top;
        in.lowest = k == lowest;
        in.open_water = in.lowest && open_water;
        in.lai = layers.leaf_area_index[at][r][c];
        in.cover = layers.coverage[at][r][c];
        in.canopy_resistance = layers.canopy_resistance[at][r][c];
        in.intercep_resistance = layers.intercep_resistance[at][r][c];
        in.roughness = in.open_water ? lake.z0 : layers.roughness[at][r][c];
        fq::pm_result night, day;
        if (night_fraction >= 0.01f) {
            in.temperature = grids.night_temperature[r][c];
            in.weight = night_fraction;
            in.day = false;
            night = fq::PenmanMonteith(in, cascade);
        }
        if (day_fraction >= 0.01f) {
            in.temperature = grids.day_temperature[r][c];
            in.weight = day_fraction;
            in.day = true;
            day = fq::PenmanMonteith(in, cascade);
        }
        // Later layers take r_a from the leaf area of the layers above the
        // first one with a land use.
        top = false;
        cascade.cumulative_lai += static_cast<float>(in.lai);
        transpiration = static_cast<float>(std::max(day.transpiration + night.transpiration, 0.0));
        interception = static_cast<float>(std::max(day.interception + night.interception, 0.0));
        own.potential_evaporation[r][c] += static_cast<float>(day.soil + night.soil);
        layers.pot_transpiration[0][r][c] += transpiration;
        layers.pot_interception[0][r][c] += interception;
        layers.pot_transpiration[0][r][c] += own.potential_evaporation[r][c];
    }
}
