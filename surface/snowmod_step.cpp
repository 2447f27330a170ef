// The snow model's time step: the cell loop, the statistics, the glacier
// reservoirs and the output.
#include <algorithm>
#include <cmath>

#include "control/landuse_class.h"
#include "framework/cell_zone.h"
#include "framework/parallel_rows.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "surface/snow_cover_indicators.h"
#include "surface/snowmod.h"

// The factors are set and the series started before the cell loop, which uses the factors. The
// statistics are gathered after it from the finished grids, and only then are the glacier zones
// stepped and the grids written. With method 0 nothing but the base class step runs.
void schneemodellklasse::Step(long hour, long day, long month, long year) {
    teilmodellklasse::Step(hour, day, month, year);
    if (method == 0) return;
    radiation_melt_factor = RadiationMeltFactor(day, month);
    if (grids.ice_firn != nullptr) {
        glacier.snow_radiation_factor = SnowRadiationFactor(day, month);
        glacier.ice_radiation_factor = IceRadiationFactor(day, month);
    }
    DaylightFraction();
    for (snow_series* s : AllSeries()) s->series->StartStep();
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->StartStep();

    // A row writes the model's grids only in its own cells and sends its messages to row_out, not
    // to the shared stream. Code added to StepRow must keep to this, since rows run at the same
    // time.
    fq::ParallelRowsInOrder(*out, 1, nrows, ncols, [&](int r, std::ostream& row_out) { StepRow(r, row_out); });

    GatherStatistics();
    // Only the snow series end here. The glacier ones were started with AllSeries but end in
    // StepGlacierZones, once the total has its values.
    for (snow_series* s : SnowSeries()) s->series->EndStep(year, month, day, hour);
    if (grids.ice_firn != nullptr) StepGlacierZones(year, month, day, hour);
    for (int index : own.indices) WriteGridsByCode(index);
    for (int j = 1; j <= tracer_count; ++j) {
        tracer_records[j].statistics->EndStep(year, month, day, hour);
        WriteGridsByCode(tracer_records[j].storage_index);
    }
}

// The row's extent is cut to columns 1 to ncols: an extent of 0 to 12 with 10 columns runs from 1
// to 10. Cells that are nodata in the reference grid keep what their grids hold.
void schneemodellklasse::StepRow(int r, std::ostream& row_out) {
    const int first = std::max(1, row_extents[r].first), last = std::min(ncols, row_extents[r].last);
    for (int c = first; c <= last; ++c) {
        if (!fq::IsDataCell(reference_grid, r, c, nodata)) continue;
        // Any value but nodata makes this a glacier cell. It takes no part in the tracer balance,
        // since TracerInput and TracerOutflow are called from SnowCellStep alone.
        if (grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata) {
            GlacierCellStep(r, c, grids.ice_firn[r][c]);
            SnowIndicators(r, c, grids.temperature[r][c], row_out);
        } else {
            SnowCellStep(r, c, row_out);
        }
        // Both branches change the solid and liquid storage, so the total is formed after them.
        own.total[r][c] = own.solid[r][c] + own.liquid[r][c];
    }
}

// Exactly 2 is firn; the rest of the range, such as 1 or 1.5, is ice. A value outside 1 to 2, or
// NaN, leaves storages and rates as they were. The firn and ice grids written below exist only if
// there was an ice_firn grid at registration.
void schneemodellklasse::GlacierCellStep(int r, int c, float v) {
    if (!(v >= 1.0f && v <= 2.0f)) return;
    const fq::snow_parameters& s = section.melt;
    const glacier_section& g = glacier_settings;
    fq::glacier_parameters p;
    p.method = g.method;
    p.DDFice = g.DDFice;
    p.DDFfirn = g.DDFfirn;
    p.DDFsnow = g.DDFsnow;
    p.MF = g.MF;
    p.snow_radiation_factor = glacier.snow_radiation_factor;
    p.ice_radiation_factor = glacier.ice_radiation_factor;
    p.T0 = s.T0;
    p.T0R = s.T0R;
    p.transzone = s.transzone;
    p.CWH = s.CWH;
    p.steps_per_day = steps_per_day;
    fq::glacier_cell_input in;
    in.surface = v == 2.0f ? fq::kFirn : fq::kIce;
    in.temperature = grids.temperature[r][c];
    in.precipitation = grids.precipitation[r][c];
    if (grids.global_radiation != nullptr) in.radiation = grids.global_radiation[r][c];
    // GlacierCell works on this copy of the storages, which has to be written back to the grids
    // afterwards.
    fq::snow_storage st{own.solid[r][c], own.liquid[r][c]};
    const fq::glacier_cell_result out_ = fq::GlacierCell(p, in, st);
    own.solid[r][c] = st.solid;
    own.liquid[r][c] = st.liquid;
    own.snow_rate[r][c] = out_.snow;
    own.rain_rate[r][c] = out_.rain;
    own.outflow[r][c] = out_.outflow;
    own.melt_only[r][c] = out_.melt_only;
    own.firn[r][c] = out_.firn;
    own.ice[r][c] = out_.ice;
}

// The order matters for the tracers: TracerInput needs the water stored before this step's
// precipitation, TracerOutflow the new outflow together with the storages left after it.
void schneemodellklasse::SnowCellStep(int r, int c, std::ostream& row_out) {
    TracerInput(r, c);
    const float p_step = grids.precipitation[r][c];
    fq::snow_part_input in;
    in.precipitation = p_step;
    if (grids.wind_speed != nullptr) in.wind_speed = grids.wind_speed[r][c];
    if (grids.vapour_pressure != nullptr) in.vapour_pressure = grids.vapour_pressure[r][c];
    in.radiation_melt_factor = radiation_melt_factor;
    // A correction of -1 gives 0, 0 gives 0.5 and 0.6 gives 0.8. Without a correction grid the
    // factor is 1.
    in.exposure = radiation_correction != nullptr ? (radiation_correction[r][c] + 1.0f) * 0.5f : 1.0f;
    in.open_water = OpenWater(r, c);
    fq::snow_storage s{own.solid[r][c], own.liquid[r][c]};
    float melt = 0.0f;
    fq::snow_part_result part;
    // A step longer than 720 is split into a night and a day part, each with its own temperature
    // and weight. Both work on the same s, so the day part starts from the storage the night part
    // leaves.
    if (time_step > 720.0f) {
        in.temperature = grids.night_temperature[r][c];
        in.weight = night_fraction;
        melt += fq::PartitionAndMelt(section.melt, in, s).potential_melt;
        in.temperature = grids.temperature[r][c];
        in.weight = day_fraction;
    } else {
        in.temperature = grids.temperature[r][c];
        in.weight = 1.0f;
    }
    part = fq::PartitionAndMelt(section.melt, in, s);
    melt += part.potential_melt;
    // Water is released once, with the potential melt summed over the parts, and s then holds what
    // remains.
    const fq::snow_release w = fq::ReleaseWater(s, melt, section.melt.CWH);
    own.solid[r][c] = s.solid;
    own.liquid[r][c] = s.liquid;
    own.outflow[r][c] = w.outflow;
    own.melt_only[r][c] = w.melt_only;
    // The two rates add up to the precipitation: 10 mm with a snow fraction of 0.3 give 3 mm of
    // snow and 7 mm of rain.
    own.snow_rate[r][c] = p_step * part.snow_fraction;
    own.rain_rate[r][c] = (1.0f - part.snow_fraction) * p_step;
    SnowIndicators(r, c, grids.temperature[r][c], row_out);
    TracerOutflow(r, c);
}

// Takes the storages already updated for this step, so it must follow the melt. The age is read
// from its grid and written back, so a second call in the same step would start from the new age.
void schneemodellklasse::SnowIndicators(int r, int c, float t, std::ostream& row_out) {
    fq::snow_indicator_input in;
    in.storage = own.solid[r][c] + own.liquid[r][c];
    in.temperature = t;
    in.precipitation = grids.precipitation[r][c];
    in.fresh_snow_limit = section.melt.T0R + section.melt.transzone;
    in.steps_per_day = steps_per_day;
    in.albedo_min = section.ALBsnow_min;
    in.albedo_max = section.ALBsnow_max;
    const fq::snow_indicators i = fq::SnowCoverIndicators(in, own.age[r][c]);
    own.days[r][c] = i.snow_day;
    own.age[r][c] = i.snow_age;
    // Under snow the snow albedo goes into the shared albedo grid. Otherwise the land use's albedo
    // of the day replaces it, so that no snow albedo stays behind after the melt.
    if (i.snow_albedo) {
        grids.albedo[r][c] = i.albedo;
        return;
    }
    // A cell without a land use keeps the albedo it has.
    const float use = grids.landuse[1][r][c];
    if (use == nodata || landuse_table == nullptr) return;
    const int k = static_cast<int>(use);
    // Entry 0 of the table carries the highest valid index as its code, and the classes start at
    // 1. A value outside that range leaves the albedo unchanged.
    if (k < 1 || k > landuse_table[0].GetCode()) return;
    grids.albedo[r][c] = landuse_table[k].GetAlbedoByDate(row_out, static_cast<int>(current_day),
                                                          static_cast<int>(current_month),
                                                          static_cast<int>(current_year), 1, r, c,
                                                          grids.elevation[r][c]);
}

// ---- tracers ----

void schneemodellklasse::TracerInput(int r, int c) {
    // The stored value is a concentration for an evaporating tracer and a mass for the others; the
    // two methods here and the statistics all depend on that distinction.
    const float p = grids.precipitation[r][c];
    const double s = own.solid[r][c] + own.liquid[r][c];
    for (int j = 1; j <= tracer_count; ++j) {
        const tracer_info& t = tracer_info_table[j];
        float& stored = tracer_records[j].storage_grid[r][c];
        // Decay comes before the precipitation test, so it acts in dry steps too.
        if (t.radioactive) stored = static_cast<float>(stored * t.decay_per_step);
        if (!(p > 0.0f)) continue;
        const double input = tracer_records[j].input_flux_grid[r][c];
        // The concentration is mixed using the stored water and the precipitation as weights,
        // while a mass just grows: 5 stored plus an input of 2 in 10 mm gives 25.
        stored = t.evaporating ? static_cast<float>(WeightedMean(stored, input, s, p))
                               : static_cast<float>(stored + input * p);
    }
}

void schneemodellklasse::TracerOutflow(int r, int c) {
    const float q = own.outflow[r][c];
    // The outflow takes its share of the mass of all the water there was.
    const double water = static_cast<double>(q) + own.liquid[r][c] + own.solid[r][c];
    for (int j = 1; j <= tracer_count; ++j) {
        const tracer_info& t = tracer_info_table[j];
        float& stored = tracer_records[j].storage_grid[r][c];
        float& flux = tracer_records[j].flux_grid[r][c];
        // The outflow carries the concentration of the store, which itself does not change when
        // water leaves.
        if (t.evaporating) {
            flux = stored;
            continue;
        }
        // With 5 mm of outflow, 15 mm left and a mass of 40, the share is 5 * 40 / 20 = 10. A
        // max_conc of 1 limits it to 5, so 35 stays in the snow and the flux is 5 / 5 = 1.
        const double share = water > 0.0 ? q * stored / water : 0.0;
        const double v = std::min(static_cast<double>(q) * t.max_conc, share);
        stored = static_cast<float>(stored - v);
        flux = q > 0.0f ? static_cast<float>(v / q) : 0.0f;
    }
}

// ---- statistics and glacier zones ----

void schneemodellklasse::GatherStatistics() {
    // Runs after all rows are done. Besides filling the series it prepares the zone means in
    // glacier.inputs, which StepGlacierZones feeds to the reservoirs.
    const snow_own_grids& g = own;
    snow_statistics& t = statistics;
    auto add = [&](snow_series& s, float** values) {
        s.series->AddGrid(values, reference_grid, row_extents, nodata, zone_code_index);
    };
    add(t.storage, g.total);
    add(t.outflow, g.outflow);
    add(t.melt_only, g.melt_only);
    add(t.days, g.days);
    add(t.age, g.age);
    add(t.snowfall, g.snow_rate);
    add(t.rainfall, g.rain_rate);
    add(t.albedo, grids.albedo);
    if (grids.ice_firn != nullptr) {
        // The inputs are summed up below, so they must start from zero in each step.
        for (fq::glacier_inputs& in : glacier.inputs) in = fq::glacier_inputs{};
        std::vector<double> melt_weight(glacier.inputs.size(), 0.0), zone_weight(glacier.inputs.size(), 0.0);
        for (const glacier_cell& cell : glacier.cells) {
            const auto z = static_cast<std::size_t>(cell.zone);
            const float cw = cell_weights != nullptr ? cell_weights[cell.row][cell.col] : 1.0f;
            // A weight not above the nodata mark counts as 1, so the cell still enters the means.
            const double w = cw > zonalstatistic::kWeightNodata ? cw : 1.0;
            glacier.inputs[z].snow += w * g.outflow[cell.row][cell.col];
            zone_weight[z] += w;
            // Snow outflow is averaged over all glacier cells of the zone, firn and ice melt only
            // over those that melt. Two cells of weight 1 with outflows 4 and 2, of which one
            // melts with 6 from firn, give 3 for snow and 6 for firn.
            if (!cell.melts) continue;
            t.firn.series->AddCell(cell.row, cell.col, cell.zone, g.firn[cell.row][cell.col]);
            t.ice.series->AddCell(cell.row, cell.col, cell.zone, g.ice[cell.row][cell.col]);
            glacier.inputs[z].firn += w * g.firn[cell.row][cell.col];
            glacier.inputs[z].ice += w * g.ice[cell.row][cell.col];
            melt_weight[z] += w;
        }
        for (std::size_t z = 0; z < glacier.inputs.size(); ++z) {
            fq::glacier_inputs& in = glacier.inputs[z];
            // A zone without cells, or without melting ones, gets 0 rather than a division by
            // zero.
            in.snow = zone_weight[z] > 0.0 ? in.snow / zone_weight[z] : 0.0;
            in.firn = melt_weight[z] > 0.0 ? in.firn / melt_weight[z] : 0.0;
            in.ice = melt_weight[z] > 0.0 ? in.ice / melt_weight[z] : 0.0;
        }
    }
    if (tracer_count > 0) GatherTracerStatistics();
}

// Each block of rows adds to its own sums while the blocks run in parallel. StartBlocks must come
// before the loop, and AddBlocks after it brings the sums into the series.
void schneemodellklasse::GatherTracerStatistics() {
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->StartBlocks(blocks);
    fq::ParallelForEachDomainCellInBlocks(
        fq::DomainOf(fq::grid_view{reference_grid, nrows, ncols, nodata}, row_extents), blocks, [&](int b, int r, int c) {
            // This leaves only the current cell: the step does not update tracers on glacier
            // cells.
            if (grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata) return;
            const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
            const double w = cell_weights != nullptr ? cell_weights[r][c] : 1.0;
            const double s = own.solid[r][c] + own.liquid[r][c];
            for (int j = 1; j <= tracer_count; ++j) {
                zonalstatistic& series = *tracer_records[j].statistics;
                const double v = tracer_records[j].storage_grid[r][c];
                // Concentrations are weighted by the water that holds them: -10 in 30 mm and -14
                // in 10 mm, at cell weight 1, sum to -440 over 40, a mean of -11. A cell without
                // water adds nothing. Masses take the cell weight alone.
                if (tracer_info_table[j].evaporating) series.AddSumsToBlock(b, z, s, w * v * s, w * s);
                else series.AddSumsToBlock(b, z, 1.0, w * v, w);
            }
        });
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->AddBlocks();
}

void schneemodellklasse::StepGlacierZones(long year, long month, long day, long hour) {
    for (int z = 1; z <= number_of_zones; ++z) {
        const auto at = static_cast<std::size_t>(z);
        if (glacier.zone_flags[at] == 0) continue;
        const float q = fq::StepGlacierReservoirs(glacier.outflow[at], glacier.inputs[at], glacier_settings.k);
        // The total has no cell values behind it, so the zone's outflow is entered as one record
        // of weight 1.
        if (statistics.total.series->IsOn()) {
            zone_record& rec = statistics.total.zones[at];
            rec.n = 1.0;
            rec.sx = q;
            rec.RelCellSum = 1.0;
        }
        // Without a subbasin number above 0 the zone has no place in Qg.
        if (Qg != nullptr && glacier.subbasin[at] > 0) Qg[0][glacier.subbasin[at]] = q;
    }
    // The series end after the loop, since the total's records are filled there.
    statistics.firn.series->EndStep(year, month, day, hour);
    statistics.ice.series->EndStep(year, month, day, hour);
    statistics.total.series->EndStep(year, month, day, hour);
}
