// The silting-up model's time step: every domain cell, rows in parallel,
// then the statistics and the grids.
#include "control/landuse_calendar.h"
#include "control/landuse_class.h"
#include "framework/cell_zone.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/parallel_rows.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "lateral/days_since_tillage.h"
#include "lateral/siltingup.h"
#include "lateral/siltingup_tracers.h"

namespace {
// A cell looks up its residue coverage on the land use's fix points: some
// tens of cheap cells' work.
constexpr long kCellWork = 20;
}  // namespace

// Runs the cells first, then the statistics that read the finished grids, then the output. With
// method 0 only the base class's step is done and the grids keep their values.
void siltingupclass::Step(long hour, long day, long month, long year) {
    teilmodellklasse::Step(hour, day, month, year);
    if (method == 0) return;
    if (!first_step_done) {
        // Surface routing registers its weights after this model was built.
        surface_routing_present = FindGridIndex(fq::labels::kSurfaceRoutingWeights) > 0 ? 1 : 0;
        // The lookup happens once, so weights registered after the first active step are not
        // noticed.
        first_step_done = 1;
    }
    // Every series is opened here, filled after the rows and closed in CloseSteps; the pointers
    // are used unchecked, so the series must exist by now.
    for (siltingup_statistic& s : statistics) s.series->StartStep();
    for (int t = 1; t <= tracer_count; ++t) tracer_records[t].statistics->StartStep();

    const int julian_day =
        fq::GregorianJulianDay(static_cast<int>(day), static_cast<int>(month), static_cast<int>(year));
    // Rows can run in parallel because StepRow and StepTracers write only to cells of their own
    // row; messages go to the row's own stream instead of straight to out.
    fq::ParallelRowsInOrder(*out, 1, nrows, kCellWork * ncols,
                            [&](int r, std::ostream& row_out) { StepRow(r, julian_day, row_out); });

    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    statistics[0].series->AddGrid(grids[kSDISP].grid, reference_grid, row_extents, nodata, zone_code_index);
    statistics[1].series->AddGrid(grids[kQDSU].grid, reference_grid, row_extents, nodata, zone_code_index);
    if (tracer_count > 0) AddTracerStatistics(domain);
    CloseSteps(hour, day, month, year);
}

// Rain pause and kinetic energy live in their grids between steps: each cell loads them, lets
// StepSiltingUpCell change them and stores them back as float.
void siltingupclass::StepRow(int r, int julian_day, std::ostream& row_out) {
    const float* zone = reference_grid[r];
    float* water = inputs.water_input[r];
    float* storage = inputs.surface_storage[r];
    float* rain_pause = grids[kRAINPAUSE].grid[r];
    float* energy = grids[kEKIN].grid[r];
    float* disposition = grids[kSDISP].grid[r];
    float* tillage = grids[kTSBB].grid[r];
    float* runoff = grids[kQDSU].grid[r];
    const float* landuse = inputs.landuse[1][r];
    // Coverage comes from the layer with the highest number, while the land use comes from layer
    // 1; with a single layer both are index 1.
    const float* coverage = inputs.coverage[static_cast<std::size_t>(vegetation_layers)][r];
    const int d = static_cast<int>(current_day), m = static_cast<int>(current_month),
              y = static_cast<int>(current_year);
    for (int c = row_extents[r].first; c <= row_extents[r].last; ++c) {
        if (!fq::InDomain(zone, c, nodata)) continue;
        // Without routing, last step's P + S is still in the grid although that water has gone on,
        // so it is cleared before being read or it would count twice.
        if (!surface_routing_present) storage[c] = 0.0f;
        // The land use of layer 1 gives the cell its tillage days and residues.
        const landuse_class& lu = landuse_table[static_cast<int>(landuse[c])];
        // A count left at 0 makes the cell untilled: no disposition, no accumulated energy and no
        // direct runoff.
        int count = 0;
        const int* list = nullptr;
        lu.GetSoilTillage(count, list);

        fq::siltingup_cell_input in;
        in.water_input = water[c];
        in.surface_storage = storage[c];
        in.time_step = time_step;
        // An empty lowest layer covers nothing.
        const float vegetation = coverage[c] != nodata ? coverage[c] : 0.0f;
        // The sum may exceed 1, for example 0.7 + 0.5; StepSiltingUpCell caps it, and such a cell
        // receives no rain energy.
        in.cover = lu.GetResidueCoverageByDate(row_out, d, m, y, 1, r, c, inputs.elevation[r][c]) + vegetation;
        // The soil code is used directly as an index, so soil_constants must reach the highest
        // code in the grid.
        in.soil = soil_constants[static_cast<std::size_t>(inputs.soil_types[r][c])];
        in.tilled = count > 0;
        // Also called with an empty list; StepSiltingUpCell ignores the result when tilled is
        // false.
        in.days_since_tillage = fq::DaysSinceTillage(julian_day, count, list);
        in.min_rain_pause = ParA[static_cast<std::size_t>(fq::ZoneOf(zone_code_index, reference_grid, r, c))];
        fq::siltingup_cell_state st{rain_pause[c], energy[c]};

        const fq::siltingup_cell_result res = fq::StepSiltingUpCell(in, st);

        rain_pause[c] = static_cast<float>(st.rain_pause);
        energy[c] = static_cast<float>(st.kinetic_energy);
        disposition[c] = static_cast<float>(res.disposition);
        tillage[c] = static_cast<float>(res.days_since_tillage);
        runoff[c] = static_cast<float>(res.direct_runoff);
        // From here the input grid holds only what may infiltrate. The tracers still need the
        // original P and S, so StepTracers takes them from the copies in the cell input.
        water[c] = static_cast<float>(res.water_passed_on);
        storage[c] = static_cast<float>(res.surface_storage);
        StepTracers(r, c, in, res);
    }
}

// For each tracer, the input is added to the storage as it was before the step (S), then the
// runoff is taken from the storage after it (P + S). Swapping the two depths would give wrong
// concentrations.
void siltingupclass::StepTracers(int r, int c, const fq::siltingup_cell_input& in,
                                 const fq::siltingup_cell_result& res) {
    for (int t = 1; t <= tracer_count; ++t) {
        const tracer_info& info = tracer_info_table[t];
        tracer_record& rec = tracer_records[t];
        const fq::siltingup_tracer tracer{info.radioactive ? info.decay_per_step : 1.0, info.evaporating != 0,
                                          info.max_conc};
        double stored = rec.storage_grid[r][c];
        // A mass stays with its water: without routing the storage's water
        // went on last step, and so did its substance.
        if (!surface_routing_present && !tracer.evaporating) stored = 0.0;
        // An evaporating tracer keeps its old concentration even without routing, but S is then 0,
        // so any water input replaces it entirely.
        stored = fq::TracerAfterInput(tracer, stored, in.surface_storage, in.water_input, rec.input_flux_grid[r][c]);
        const fq::tracer_runoff out_of_cell = fq::TracerWithRunoff(tracer, stored, res.surface_storage, res.direct_runoff);
        rec.storage_grid[r][c] = static_cast<float>(out_of_cell.stored);
        rec.flux_grid[r][c] = static_cast<float>(out_of_cell.outflow_concentration);
    }
}

// Needs the runoff and outflow concentrations of all rows, so it runs after the row loop.
void siltingupclass::AddTracerStatistics(const fq::grid_domain& domain) {
    float** runoff = grids[kQDSU].grid;
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    for (int t = 1; t <= tracer_count; ++t) {
        zonalstatistic& s = *tracer_records[t].statistics;
        // A series that is switched off is spared the pass over the grid.
        if (!s.IsOn()) continue;
        float** outflow = tracer_records[t].flux_grid;
        // The runoff-weighted mean concentration of each zone.
        s.StartBlocks(blocks);
        fq::ParallelForEachDomainCellInBlocks(domain, blocks, [&](int b, int r, int c) {
            const double g = cell_weights != nullptr ? cell_weights[r][c] : 1.0;
            const double q = runoff[r][c];
            // Weighted mass and weighted runoff are summed separately. With weights of 1, 2 mm at
            // concentration 10 and 6 mm at 2 give 32 / 8 = 4; cells without runoff add nothing to
            // either sum.
            s.AddSumsToBlock(b, fq::ZoneOf(zone_code_index, reference_grid, r, c), q, outflow[r][c] * g * q, q * g);
        });
        s.AddBlocks();
    }
}

void siltingupclass::CloseSteps(long hour, long day, long month, long year) {
    // EndStep takes the date from year down to hour, the reverse of this method's own parameters;
    // all are plain integers, so a mix-up would still compile.
    for (siltingup_statistic& s : statistics) s.series->EndStep(year, month, day, hour);
    for (const siltingup_output& o : grids) WriteGridsByCode(o.index);
    for (int t = 1; t <= tracer_count; ++t) {
        tracer_records[t].statistics->EndStep(year, month, day, hour);
        // The storage by the tracer's grid code: a restart reads it back.
        WriteGridsByCode(tracer_records[t].storage_index);
        WriteGridsByCode(tracer_records[t].flux_index);
    }
}
