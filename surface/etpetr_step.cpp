// The evapotranspiration model's time steps: potential rates, snow
// evaporation and real evapotranspiration.
#include <omp.h>

#include <algorithm>

#include "framework/console_output.h"
#include "framework/grid_view.h"
#include "framework/parallel_errors.h"
#include "framework/parallel_rows.h"
#include "surface/etpetr.h"
#include "surface/evaporation_sources.h"
#include "surface/potential_rates.h"

// ComputePotentialET, ComputeSnowEvaporation and both real evapotranspiration entries call this
// first, because PrepareSun and EndRealETStep take the date from these members and not from
// arguments.
void verdunstungsmodellklasse::StoreDate(long hour, long day, long month, long year) {
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
}

void verdunstungsmodellklasse::ProgressLine(const char* name, long hour, long day, long month, long year) {
    if (fq::ProgressLineDue(output_interval, hour, hour_shift))
        fq::WriteLocked(*out, fq::ProgressLine(name, hour, day, month, year));
}

// ---- potential rates ----

void verdunstungsmodellklasse::ComputePotentialET(long hour, long day, long month, long year) {
    // Method 0 switches the model off: no grid, series or stored date is touched.
    if (method == 0) return;
    // PrepareSun needs the hour in local time, so the shifted hour is stored for the calculation;
    // the cast drops the fraction, and hour 12 with a shift of 1.5 is stored as 13. The unshifted
    // hour is put back before the output.
    StoreDate(static_cast<int>(static_cast<float>(hour) + local_time_shift), day, month, year);
    ProgressLine("pot. evaptranspir.", hour, day, month, year);
    const int m = static_cast<int>(month);
    day_of_year = static_cast<int>(day);
    // Adds the lengths of the months before this one: 15 March gives 15 + 31 + 28 = 74 where
    // February is held with 28 days. PrepareAmplitude takes the seasonal cosine from it.
    for (int k = 1; k < m && k <= 12; ++k) day_of_year += days_per_month[k];
    // Index 0 holds the sum over the layers, the indices from 1 on the vegetation layers
    // themselves, hence the loop to vegetation_layers inclusive.
    for (int i = 0; i <= vegetation_layers; ++i) {
        statistics.pot_transpiration[static_cast<std::size_t>(i)].series->StartStep();
        statistics.pot_interception[static_cast<std::size_t>(i)].series->StartStep();
    }
    statistics.potential_evaporation.series->StartStep();
    statistics.radiation.series->StartStep();

    DaylightFraction();
    const et_method::row& method_row = *method_row_;
    // A method without modelled radiation is sent through the night branch: PrepareSun returns
    // early, the cells keep a corrected radiation of 0, and no sunshine is summed for the day
    // records.
    if (!method_row.models_radiation) night_flag = 1;
    PrepareSun();
    // Has to precede the cell loop, since night cells read the mean that this call closes at the
    // end of the day. The sums of the current step are added only afterwards, in
    // GatherPotentialStatistics.
    if (time_step < 720.0f) UpdateDayRecords();
    if (method_row.factor_of_day != nullptr)
        factor_of_day_ = method_row.factor_of_day(section.PEC, section.fh, day, m, days_per_month[m]);
    // Besides the amplitude this sizes the grids of the unsplit temperatures, which must be
    // finished before several threads write their cells through SplitTemperature.
    if (SplitsDayAndNight()) PrepareAmplitude(day, m);

    // A cell's radiation and rates (exponentials and powers) are worth some
    // twenty cheap cells: a basin of some 50,000 cells takes every thread.
    constexpr long kCellWork = 20;
    // Each row writes only its own cells. The statistics are left to a second pass, so that no two
    // threads add to one series here.
    fq::ParallelFor(1, nrows, kCellWork * ncols, [&](long r) { ComputePotentialETRows(static_cast<int>(r)); });
    GatherPotentialStatistics();

    // Back from local time to the caller's hour, the same one that the series get in EndStep.
    current_hour = hour;
    for (int i = 0; i <= vegetation_layers; ++i) {
        const auto at = static_cast<std::size_t>(i);
        statistics.pot_transpiration[at].series->EndStep(year, month, day, hour);
        statistics.pot_interception[at].series->EndStep(year, month, day, hour);
        WriteGridsByCode(layers.pot_transpiration_index[at]);
        WriteGridsByCode(layers.pot_interception_index[at]);
    }
    statistics.potential_evaporation.series->EndStep(year, month, day, hour);
    WriteGridsByCode(own.potential_evaporation_index);
    statistics.radiation.series->EndStep(year, month, day, hour);
}

// Prepares the sun's course and the clear sky radiation once per step for all cells, which then
// only read them.
void verdunstungsmodellklasse::PrepareSun() {
    sun_ = fq::sun_substeps{};
    clear_sky_ = 0.0;
    // With night, or with both radiation and sunshine in the mask, the zeros set above stand. tau_
    // is not reset, but it is used only below, together with a new sun_.
    if (night_flag != 0 || (mask.Has(et_mask::kRadiation) && mask.Has(et_mask::kSunshine))) return;
    fq::sun_substep_input in;
    in.day = current_day;
    in.month = static_cast<int>(current_month);
    in.latitude = latitude;
    in.longitude = longitude;
    in.meridian = reference_meridian;
    // The end of the step in decimal hours of the shifted time: hour 14 with 30 minutes gives
    // 14.5.
    in.step_end = static_cast<double>(current_hour) + min_to_int_end / 60.0;
    in.step_minutes = time_step;
    in.day_fraction = day_fraction;
    in.dark_before_sunrise = dark_before_sunrise;
    sun_ = fq::SunSubsteps(in);
    tau_ = fq::Transmissivity(section.a, section.b, current_day, in.month);
    clear_sky_ = fq::ClearSkyRadiation(sun_, tau_);
}

// Switches the zones between day and night when day_fraction crosses 0.05; steps that stay on one
// side change nothing. At nightfall the mean is fixed for the night cells, at daybreak the sums
// start again from 0.
void verdunstungsmodellklasse::UpdateDayRecords() {
    // Index 0 belongs to no zone, so fewer than two records means there is no zone 1 to ask.
    if (day_records.size() < 2) return;
    // Zone 1 stands for all zones.
    const bool day_flag = day_records[1].day_flag == 1.0;
    if (day_fraction <= 0.05f && day_flag) {
        for (std::size_t z = 1; z < day_records.size(); ++z) {
            et_day_record& d = day_records[z];
            d.day_flag = 0.0;
            // Weighted by cell area: weights 2 and 1 with sunshine 0.5 and 0.8 give 1.8 / 3 = 0.6.
            // A zone that gathered no weight keeps the mean it has, which avoids a division by
            // zero.
            if (d.weight_sum > 0.0) d.mean = d.weighted_sum / d.weight_sum;
        }
    } else if (day_fraction > 0.05f && !day_flag) {
        for (std::size_t z = 1; z < day_records.size(); ++z) day_records[z] = et_day_record{0.0, 0.0, 0.0, 1.0, 0.0};
    }
}

// Collects one cell's input for the methods that give a single rate per day. The function behind
// method_row_ decides which of the values it uses; the caller converts the result to the step.
double verdunstungsmodellklasse::DailyRate(int r, int c, double corrected, double albedo) const {
    et_method::daily_input in;
    in.factor = factor_of_day_;
    in.day_fraction = day_fraction;
    in.temperature = grids.day_temperature[r][c];
    in.radiation = corrected;
    in.step_minutes = time_step;
    in.albedo = albedo;
    in.coast_factor = section.fk;
    // Humidity has precedence; vapour pressure is handed over only when the mask has no humidity.
    if (mask.Has(et_mask::kHumidity)) {
        in.has_humidity = true;
        in.humidity = grids.humidity[r][c];
    } else if (grids.vapour_pressure != nullptr) {
        in.vapour_pressure = grids.vapour_pressure[r][c];
    }
    return method_row_->daily_rate(in);
}

// Fills one row in two ways: per_layer methods leave the layers to PenmanMonteithCell, the others
// give one rate for the whole cell. Rows are independent, so they may run in any order.
void verdunstungsmodellklasse::ComputePotentialETRows(int r) {
    const int first = row_extents[r].first, last = row_extents[r].last;
    // The upper bound passed to CellRadiation grows with the step and its daylit part: 60 minutes
    // with a day_fraction of 0.5 give 630.
    const double limit = time_step * 1260.0 / 60.0 * day_fraction;
    for (int c = first; c <= last; ++c) {
        if (!fq::InDomain(reference_grid, r, c, nodata)) {
            for (int i = 0; i <= vegetation_layers; ++i) {
                layers.pot_transpiration[static_cast<std::size_t>(i)][r][c] = nodata;
                layers.pot_interception[static_cast<std::size_t>(i)][r][c] = nodata;
            }
            continue;
        }
        double corrected = 0.0, sunshine = 0.0, relative = 0.0;
        // At night corrected and relative stay 0, and the sunshine is the zone's mean of the past
        // day. A zone without a record keeps a sunshine of 0.
        if (night_flag != 0) {
            // GatherPotentialStatistics reads this grid only when night_flag is 0, so the nodata
            // never enters a sum.
            own.ssd_temp[r][c] = nodata;
            const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
            if (z >= 1 && static_cast<std::size_t>(z) < day_records.size())
                sunshine = day_records[static_cast<std::size_t>(z)].mean;
        } else {
            fq::cell_radiation_input in;
            in.clear_sky = clear_sky_;
            in.has_radiation = grids.radiation != nullptr;
            if (in.has_radiation) in.radiation = grids.radiation[r][c];
            in.has_sunshine = grids.sunshine != nullptr;
            if (in.has_sunshine) in.sunshine = grids.sunshine[r][c];
            in.has_correction = radiation_correction != nullptr;
            if (in.has_correction) in.correction = radiation_correction[r][c];
            in.limit = limit;
            const fq::cell_radiation cell = fq::CellRadiation(in, polynomials_);
            // The result goes back into the shared input grid, so whatever reads the radiation
            // later in the step, PenmanMonteithCell included, gets this value.
            if (cell.overwrite_radiation) grids.radiation[r][c] = static_cast<float>(cell.radiation);
            own.ssd_temp[r][c] = static_cast<float>(cell.sunshine);
            corrected = cell.corrected;
            sunshine = cell.sunshine;
            relative = cell.relative;
        }
        own.corrected_radiation[r][c] = static_cast<float>(corrected);
        // Open water comes before the albedo grid, and without a grid nothing is reflected.
        // PenmanMonteithCell gets the rest: an albedo of 0.25 and a corrected radiation of 400
        // leave 300.
        const double albedo = OpenWater(r, c) ? lake.albedo : grids.albedo != nullptr ? grids.albedo[r][c] : 0.0;
        // Must be cleared before PenmanMonteithCell, which adds the soil's share of each layer to
        // it.
        own.potential_evaporation[r][c] = 0.0f;
        own.real_evaporation[r][c] = 0.0f;
        own.snow_evaporation[r][c] = 0.0f;
        // The soil model adds the real rates of every layer anew each step.
        for (int i = 0; i <= vegetation_layers; ++i) layers.real_transpiration[static_cast<std::size_t>(i)][r][c] = 0.0f;
        if (method_row_->per_layer) {
            PenmanMonteithCell(r, c, sunshine, relative, (1.0 - albedo) * corrected);
            continue;
        }

        // The same rate stands for the total and for layer 1, for transpiration and interception
        // alike. The potential soil evaporation stays at the 0 set above.
        const float rate = static_cast<float>(fq::RateOfStep(DailyRate(r, c, corrected, albedo), time_step));
        layers.pot_transpiration[0][r][c] = rate;
        layers.pot_interception[0][r][c] = rate;
        layers.pot_transpiration[1][r][c] = rate;
        layers.pot_interception[1][r][c] = rate;
    }
}

// Lists the series that GatherPotentialStatistics opens and closes together. The pointers are
// borrowed; the statistics keep ownership. A series filled in that pass has to be in this list, or
// its blocks are never started or added.
std::vector<zonalstatistic*> verdunstungsmodellklasse::PotentialSeries() {
    std::vector<zonalstatistic*> all;
    for (et_series& s : statistics.pot_transpiration) all.push_back(s.series.get());
    for (et_series& s : statistics.pot_interception) all.push_back(s.series.get());
    all.push_back(statistics.potential_evaporation.series.get());
    all.push_back(statistics.radiation.series.get());
    return all;
}

// The same for ComputeRealET. Snow evaporation is missing because ComputeSnowEvaporation runs its
// own series.
std::vector<zonalstatistic*> verdunstungsmodellklasse::RealSeries() {
    std::vector<zonalstatistic*> all;
    for (et_series& s : statistics.real_transpiration) all.push_back(s.series.get());
    all.push_back(statistics.real_evaporation.series.get());
    return all;
}

// Every block of rows sums separately and the blocks are joined after the parallel pass, so
// threads share no running total. It must run before the EndStep calls in ComputePotentialET.
void verdunstungsmodellklasse::GatherPotentialStatistics() {
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    const std::vector<zonalstatistic*> series = PotentialSeries();
    for (zonalstatistic* s : series) s->StartBlocks(blocks);
    const bool day_sums = night_flag == 0 && day_records.size() > 1;
    const std::size_t zones = day_records.size();
    if (day_sums) day_blocks_.Start(blocks, static_cast<int>(zones) - 1);
    fq::ParallelForEachDomainCellInBlocks(Domain(), blocks, [&](int b, int r, int c) {
        const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
        for (int k = 0; k <= vegetation_layers; ++k) {
            const auto at = static_cast<std::size_t>(k);
            // Every layer's series, so that layer 1 of an unlayered
            // model reports what its grid holds.
            const bool land = k == 0 || HasLanduse(k, r, c);
            // Cells without this land use count as 0 and are not left out.
            statistics.pot_transpiration[at].series->AddCellToBlock(b, r, c, z,
                                                                    land ? layers.pot_transpiration[at][r][c] : 0.0);
            statistics.pot_interception[at].series->AddCellToBlock(b, r, c, z,
                                                                   land ? layers.pot_interception[at][r][c] : 0.0);
        }
        statistics.potential_evaporation.series->AddCellToBlock(b, r, c, z, own.potential_evaporation[r][c]);
        statistics.radiation.series->AddCellToBlock(b, r, c, z, own.corrected_radiation[r][c]);
        if (day_sums && z >= 1 && static_cast<std::size_t>(z) < zones) {
            const double w = cell_weights != nullptr ? cell_weights[r][c] : 1.0;
            sunshine_sums& d = day_blocks_.At(b, z);
            // Count and weight grow together, cell by cell. CheckDayRecord relies on this when it
            // bounds the weights of a restart by the count times the heaviest cell.
            d.count += 1.0;
            d.weight_sum += w;
            d.weighted_sum += w * own.ssd_temp[r][c];
        }
    });
    for (zonalstatistic* s : series) s->AddBlocks();
    if (!day_sums) return;
    // The fixed order of the blocks keeps the floating-point sums independent of which thread
    // finishes first.
    day_blocks_.AddInBlockOrder([&](int z, const sunshine_sums& sums) {
        // Zone 0 holds no day record's cells.
        if (z < 1) return;
        et_day_record& d = day_records[static_cast<std::size_t>(z)];
        d.count += sums.count;
        d.weight_sum += sums.weight_sum;
        d.weighted_sum += sums.weighted_sum;
    });
}

// ---- snow evaporation ----

void verdunstungsmodellklasse::ComputeSnowEvaporation(long hour, long day, long month, long year) {
    if (method == 0) return;
    StoreDate(hour, day, month, year);
    // Without a snow grid the date is stored, but the series does not step and no grid is written.
    if (solid_snow_storage == nullptr) return;
    ProgressLine("snow_evaporation", hour, day, month, year);
    zonalstatistic& stat = *statistics.snow_evaporation.series;
    stat.StartStep();
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    stat.StartBlocks(blocks);
    fq::ParallelForEachDomainCellInBlocks(Domain(), blocks, [&](int b, int r, int c) {
        float& evaporated = own.snow_evaporation[r][c];
        evaporated = 0.0f;
        float& snow = solid_snow_storage[r][c];
        if (snow > 0.0f) {
            // Layers draw from the top down and the soil comes last. With 1.0 of snow and demands
            // of 0.7 and 0.5, the first layer gets 0.7, the second 0.3, and 0.2 of its demand
            // remains.
            for (int k = 1; k <= vegetation_layers; ++k) {
                const auto at = static_cast<std::size_t>(k);
                // The potential rate itself is lowered, so ComputeRealETFromSoilStorage later asks
                // the soil only for what the snow did not cover. The potential statistics were
                // gathered before and keep the full rate.
                if (HasLanduse(k, r, c)) evaporated += fq::TakeFromSnow(snow, layers.pot_transpiration[at][r][c]);
                else layers.real_transpiration[at][r][c] = 0.0f;
            }
            evaporated += fq::TakeFromSnow(snow, own.potential_evaporation[r][c]);
        }
        stat.AddCellToBlock(b, r, c, fq::ZoneOf(zone_code_index, reference_grid, r, c), evaporated);
    });
    stat.AddBlocks();
    stat.EndStep(year, month, day, hour);
    WriteGridsByCode(own.snow_evaporation_index);
}

// ---- real evapotranspiration ----

void verdunstungsmodellklasse::ComputeRealET(long hour, long day, long month, long year) {
    if (method == 0) return;
    StoreDate(hour, day, month, year);
    // Inside the driver's parallel section the driver prints the line.
    if (!omp_in_parallel()) ProgressLine("real evapotranspir.", hour, day, month, year);
    // The grid is looked up by its label in each step until it is found, then kept. Until then the
    // total goes without interception evaporation.
    if (!grids.interception_found) {
        const int i = FindGridIndex(fq::labels::kInterceptionEvaporation0);
        if (i > 0) {
            grids.interception_evaporation = gridinfo[i].grid;
            grids.interception_found = true;
        }
    }
    StartRealETStep();
    // The total is added to, not set: it was cleared in ComputePotentialETRows and keeps what has
    // been added since. A second call in the same step would count snow and interception twice.
    float** total = layers.real_transpiration[0];
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    const std::vector<zonalstatistic*> series = RealSeries();
    for (zonalstatistic* s : series) s->StartBlocks(blocks);
    fq::ParallelForEachDomainCellInBlocks(Domain(), blocks, [&](int b, int r, int c) {
        const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
        for (int k = 1; k <= vegetation_layers; ++k) {
            const auto at = static_cast<std::size_t>(k);
            statistics.real_transpiration[at].series->AddCellToBlock(
                b, r, c, z, HasLanduse(k, r, c) ? layers.real_transpiration[at][r][c] : 0.0);
        }
        total[r][c] += own.snow_evaporation[r][c];
        if (grids.interception_found) total[r][c] += grids.interception_evaporation[r][c];
        statistics.real_transpiration[0].series->AddCellToBlock(b, r, c, z, total[r][c]);
        statistics.real_evaporation.series->AddCellToBlock(b, r, c, z, own.real_evaporation[r][c]);
    });
    // The blocks must be in the series before EndRealETStep closes the step.
    for (zonalstatistic* s : series) s->AddBlocks();
    EndRealETStep();
}

void verdunstungsmodellklasse::StartRealETStep() {
    for (et_series& s : statistics.real_transpiration) s.series->StartStep();
    statistics.real_evaporation.series->StartStep();
}

// Closes the step for both ways of computing the real rates, with the date that StoreDate left in
// the members.
void verdunstungsmodellklasse::EndRealETStep() {
    for (int i = 0; i <= vegetation_layers; ++i) {
        const auto at = static_cast<std::size_t>(i);
        statistics.real_transpiration[at].series->EndStep(current_year, current_month, current_day, current_hour);
        WriteGridsByCode(layers.real_transpiration_index[at]);
    }
    statistics.real_evaporation.series->EndStep(current_year, current_month, current_day, current_hour);
    WriteGridsByCode(own.real_evaporation_index);
}

void verdunstungsmodellklasse::ComputeRealETFromSoilStorage(long hour, long day, long month, long year) {
    if (method == 0) return;
    StoreDate(hour, day, month, year);
    // Linked on first use and again for as long as one of the two grids is missing.
    if (grids.soil_storage == nullptr || grids.available_soil_moisture == nullptr) LinkSoilStorageGrids();
    StartRealETStep();
    float** total = layers.real_transpiration[0];
    // Cells go straight into the series through AddCell, without the blocks that keep threads
    // apart in ComputeRealET.
    fq::ForEachCellWithin(Domain(), [&](int r, int c, bool domain) {
        if (!domain) {
            for (float** g : layers.real_transpiration) g[r][c] = nodata;
            return;
        }
        const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
        float& theta = grids.soil_storage[r][c];
        const double capacity = grids.available_soil_moisture[r][c];
        // Taken once, before any layer draws, so that all layers are reduced by the same moisture.
        // Without capacity the 1.0 only avoids a reduction; TakeFromSoilStorage still returns 0.
        const double rho = capacity > 0.0 ? theta : 1.0;
        // Also decided once: a pond that falls to 1 or below while the layers draw remains a lake
        // cell for this step.
        const bool lake_cell = lake.flag == 1 && grids.lake_codes != nullptr && grids.ponding != nullptr &&
                               grids.lake_codes[r][c] != nodata && grids.ponding[r][c] > 1.0f;
        // Here the total is built from 0, since the loop itself adds every layer's share.
        total[r][c] = 0.0f;
        for (int k = 1; k <= vegetation_layers; ++k) {
            const auto at = static_cast<std::size_t>(k);
            float& real = layers.real_transpiration[at][r][c];
            if (!HasLanduse(k, r, c)) {
                real = 0.0f;
                statistics.real_transpiration[at].series->AddCell(r, c, z, 0.0);
                continue;
            }
            float& demand = layers.pot_transpiration[at][r][c];
            double taken;
            if (lake_cell) {
                float& pond = grids.ponding[r][c];
                taken = std::min(pond, demand);
                pond -= static_cast<float>(taken);
                // Pond and demand lose the same amount: a pond of 3 and a demand of 2 leave 1 and
                // 0.
                demand -= static_cast<float>(taken);
            } else {
                // With theta 0.3, a capacity of 100 and a demand of 4, the dryness halves the
                // demand to 2 and theta falls to 0.28. The potential rate in the grid is not
                // lowered on this path.
                taken = fq::TakeFromSoilStorage(theta, capacity, fq::SoilStorageDemand(demand, rho));
            }
            real += static_cast<float>(taken);
            statistics.real_transpiration[at].series->AddCell(r, c, z, taken);
            total[r][c] += static_cast<float>(taken);
        }
        float& soil = own.real_evaporation[r][c];
        // The soil draws after the layers, from what they left in theta, and its demand is not
        // reduced for dryness. Under a lake it gives nothing.
        if (lake_cell) soil = 0.0f;
        else soil += static_cast<float>(fq::TakeFromSoilStorage(theta, capacity, own.potential_evaporation[r][c]));
        statistics.real_evaporation.series->AddCell(r, c, z, soil);
        total[r][c] += own.snow_evaporation[r][c] + soil;
        if (grids.interception_found) total[r][c] += grids.interception_evaporation[r][c];
        statistics.real_transpiration[0].series->AddCell(r, c, z, total[r][c]);
    });
    EndRealETStep();
}
