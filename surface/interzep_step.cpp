// The interception model's time step.
#include <omp.h>

#include <algorithm>

#include "control/landuse_parameter_grids.h"
#include "framework/error_codes.h"
#include "framework/parallel_rows.h"
#include "framework/row_blocks.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "surface/interception_tracer_layers.h"
#include "surface/interzep.h"

// Works in two passes over the domain. The first computes water and tracers cell by cell and
// leaves the results in the grids and in tracer_cell_statistics_; the second only reads them to
// feed the statistics, so it must not start before the first has finished. With method 0 nothing
// runs, not even the base class's step.
void interzeptionsmodellklasse::Step(long hour, long day, long month, long year) {
    if (method == 0) return;
    teilmodellklasse::Step(hour, day, month, year);
    StartStatistics();
    const auto threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    // New entries are copies of the first, so set-up must have left at least one entry with its
    // vectors sized. The growth happens before the parallel loop, as a resize inside it would move
    // entries that other threads are using.
    if (scratch_.size() < threads) scratch_.resize(threads, scratch_.front());
    if (tracer_count > 0)
        tracer_cell_statistics_.resize((static_cast<std::size_t>(nrows) + 1) * (static_cast<std::size_t>(ncols) + 1) *
                                       static_cast<std::size_t>(tracer_count));
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const auto t = static_cast<std::size_t>(omp_get_thread_num());
        if (t >= scratch_.size()) throw fq::kUnexpectedFailure;
        fq::ForEachCellWithinRow(domain, static_cast<int>(row), [&](int r, int c, bool inside) {
            if (!inside) OutsideCell(r, c);
            else if (Glacier(r, c)) GlacierWater(r, c, scratch_[t]);
            else VegetationWater(r, c, scratch_[t]);
        });
    });
    // The statistics in fixed blocks of rows, added in block order.
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    // The blocks are cut from the number of rows alone, so the order in which the floating-point
    // sums are added does not change with the number of threads.
    ForEachSeries([&](zonalstatistic& s) { s.StartBlocks(blocks); });
    fq::ParallelForEachDomainCellInBlocks(domain, blocks, [&](int b, int r, int c) {
        const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
        // Has to choose as the first pass did, since each branch reads what the water method of
        // the same kind wrote for the cell.
        if (Glacier(r, c)) GlacierStatistics(b, r, c, z);
        else VegetationStatistics(b, r, c, z);
    });
    ForEachSeries([](zonalstatistic& s) { s.AddBlocks(); });
    EndStatistics(hour, day, month, year);
}

template <class F>
void interzeptionsmodellklasse::ForEachSeries(F&& f) {
    // Dereferences each series without a test, so set-up must have created those of every layer
    // and tracer before the first step.
    for (interception_layer_grids& l : layers)
        for (interception_grid* g : {&l.evaporation, &l.storage, &l.throughfall}) f(*g->statistics.series);
    for (int j = 1; j <= tracer_count; ++j) f(*tracer_records[j].statistics);
}

void interzeptionsmodellklasse::StartStatistics() {
    for (interception_layer_grids& l : layers)
        for (interception_grid* g : {&l.evaporation, &l.storage, &l.throughfall}) g->statistics.series->StartStep();
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->StartStep();
}

void interzeptionsmodellklasse::EndStatistics(long hour, long day, long month, long year) {
    for (interception_layer_grids& l : layers) {
        // EndStep takes the date as year, month, day, hour, the reverse of the order of this
        // method's own parameters.
        for (interception_grid* g : {&l.evaporation, &l.storage, &l.throughfall})
            g->statistics.series->EndStep(year, month, day, hour);
        for (interception_grid* g : {&l.throughfall, &l.evaporation, &l.storage}) WriteGridsByCode(g->index);
    }
    for (int j = 1; j <= tracer_count; ++j) {
        tracer_records[j].statistics->EndStep(year, month, day, hour);
        WriteGridsByCode(tracer_records[j].storage_index);
        const interception_tracer_stores& s = tracer_stores[static_cast<std::size_t>(j)];
        // Starts at 2 because layer 1 uses the tracer's own storage grid, which was written just
        // above through storage_index.
        for (std::size_t i = 2; i < s.index.size(); ++i) WriteGridsByCode(s.index[i]);
    }
}

void interzeptionsmodellklasse::OutsideCell(int r, int c) {
    // The storages keep their values.
    for (interception_layer_grids& l : layers) l.evaporation.grid[r][c] = l.throughfall.grid[r][c] = nodata;
}

void interzeptionsmodellklasse::GlacierWater(int r, int c, cell_scratch& s) {
    // No interception on ice: the water reaches the ground, with whatever a
    // storage read at the start still held. The throughfall of layers 1..N
    // is not the cell's and keeps its value.
    double held = 0.0;
    // Layer 0 is left out, as it holds the sum of the others and would count the water twice. The
    // old storage is also kept in the scratch, because the grids are zeroed next and TracerWater
    // still needs it. With an input of 3 and storages of 0.4 and 0.1 the throughfall becomes 3.5.
    for (int i = 1; i <= vegetation_layers; ++i) {
        const double h = layers[static_cast<std::size_t>(i)].storage.grid[r][c];
        held += h;
        s.states[static_cast<std::size_t>(i)].storage = h;
    }
    for (interception_layer_grids& l : layers) l.storage.grid[r][c] = l.evaporation.grid[r][c] = 0.0f;
    interception_layer_grids& total = layers[0];
    const double throughfall = water_input[r][c] + held;
    total.throughfall.grid[r][c] = static_cast<float>(throughfall);
    if (tracer_count > 0) TracerWater(r, c, s, nullptr);
}

// Only layer 0 receives the cell's water: the throughfall of layers 1..N is not current here, so
// their series leave glacier cells out.
void interzeptionsmodellklasse::GlacierStatistics(int b, int r, int c, int z) {
    if (tracer_count > 0) TracerStatistics(b, r, c, z);
    interception_layer_grids& total = layers[0];
    total.evaporation.statistics.series->AddCellToBlock(b, r, c, z, 0.0);
    total.storage.statistics.series->AddCellToBlock(b, r, c, z, 0.0);
    total.throughfall.statistics.series->AddCellToBlock(b, r, c, z, total.throughfall.grid[r][c]);
}

// Gathers the cell's layers into the scratch, lets InterceptLayers balance them and writes the
// results back. The potential transpiration is reduced in place, so a second call for the same
// cell in one step could take the evaporation off twice.
void interzeptionsmodellklasse::VegetationWater(int r, int c, cell_scratch& s) {
    // Entry 0 of the capacities belongs to no land use, so a vector of 6 means table entries 1 to
    // 5.
    const int count = static_cast<int>(intercep_caps_.size()) - 1;
    for (int j = 1; j <= vegetation_layers; ++j) {
        const interception_layer_grids& l = layers[static_cast<std::size_t>(j)];
        fq::vegetation_layer& v = s.vegetation[static_cast<std::size_t>(j)];
        const float code = l.landuse[r][c];
        // Checked at set-up; a grid changed since then is bare where it holds no entry.
        const int entry = code > nodata ? fq::LandusePosition(code, count) : 0;
        v.vegetated = entry > 0;
        // On a bare layer capacity, cover and pot_interception keep what an earlier cell left in
        // the scratch; whoever reads them has to test vegetated first.
        if (v.vegetated) {
            v.capacity = fq::InterceptionCapacity(intercep_caps_[static_cast<std::size_t>(entry)],
                                                  l.leaf_area_index[r][c], section.sidicke);
            v.cover = l.coverage[r][c];
            v.pot_interception = l.pot_interception[r][c];
        }
        s.states[static_cast<std::size_t>(j)] = {l.storage.grid[r][c], l.pot_transpiration[r][c]};
    }
    const fq::interception_totals t =
        fq::InterceptLayers(water_input[r][c], section.method, s.vegetation.data(), s.states.data(), s.results.data(), vegetation_layers);
    for (int j = 1; j <= vegetation_layers; ++j) {
        interception_layer_grids& l = layers[static_cast<std::size_t>(j)];
        const auto at = static_cast<std::size_t>(j);
        l.storage.grid[r][c] = static_cast<float>(s.states[at].storage);
        l.pot_transpiration[r][c] = static_cast<float>(s.states[at].pot_transpiration);
        l.evaporation.grid[r][c] = static_cast<float>(s.results[at].evaporation);
        l.throughfall.grid[r][c] = static_cast<float>(s.results[at].throughfall);
    }
    interception_layer_grids& total = layers[0];
    total.evaporation.grid[r][c] = static_cast<float>(t.evaporation);
    total.storage.grid[r][c] = static_cast<float>(t.storage);
    total.throughfall.grid[r][c] = static_cast<float>(t.throughfall);
    total.pot_transpiration[r][c] = static_cast<float>(total.pot_transpiration[r][c] - t.transpiration_taken);
    // Comes last because it needs the results and the new storages of the water balance.
    if (tracer_count > 0) TracerWater(r, c, s, s.results.data());
}

void interzeptionsmodellklasse::VegetationStatistics(int b, int r, int c, int z) {
    if (tracer_count > 0) TracerStatistics(b, r, c, z);
    // Layers 1..N, then layer 0 with their totals.
    for (int j = 1; j <= vegetation_layers + 1; ++j) {
        // The remainder puts layer 0 at the end: with 2 vegetation layers j = 1, 2, 3 gives layers
        // 1, 2, 0.
        interception_layer_grids& l = layers[static_cast<std::size_t>(j % (vegetation_layers + 1))];
        l.evaporation.statistics.series->AddCellToBlock(b, r, c, z, l.evaporation.grid[r][c]);
        l.storage.statistics.series->AddCellToBlock(b, r, c, z, l.storage.grid[r][c]);
        l.throughfall.statistics.series->AddCellToBlock(b, r, c, z, l.throughfall.grid[r][c]);
    }
}

void interzeptionsmodellklasse::TracerWater(int r, int c, cell_scratch& s, const fq::interception_layer_result* water) {
    // The tracers of a cell lie next to each other. With ncols = 3 and 2 tracers, cell (1, 2)
    // starts at (1 * 4 + 2) * 2 = 12 and owns slots 12 and 13, so parallel rows never write the
    // same slot.
    fq::interception_tracer_statistic* cell =
        &tracer_cell_statistics_[((static_cast<std::size_t>(r) * (static_cast<std::size_t>(ncols) + 1)) +
                                  static_cast<std::size_t>(c)) * static_cast<std::size_t>(tracer_count)];
    double* stored = s.stored.data();
    for (int j = 1; j <= tracer_count; ++j) {
        const tracer_info& t = tracer_info_table[j];
        tracer_record& rec = tracer_records[j];
        float** const* stores = tracer_stores[static_cast<std::size_t>(j)].grid.data();
        const float inflow = rec.input_flux_grid[r][c];
        for (int i = 1; i <= vegetation_layers; ++i) stored[i] = stores[i][r][c];
        fq::interception_tracer_input in;
        in.inflow = inflow;
        in.evaporating = t.evaporating != 0;
        in.radioactive = t.radioactive != 0;
        in.decay_per_step = t.decay_per_step;
        in.max_conc = t.max_conc;
        // On ice (no water record) the water passes, with what the layers
        // held at the start.
        rec.flux_grid[r][c] = static_cast<float>(
            water != nullptr ? fq::InterceptTracerLayers(in, s.vegetation.data(), water, stored, vegetation_layers)
                             : fq::GlacierTracerThroughfall(in, water_input[r][c], s.states.data(), stored, vegetation_layers));
        double left = 0.0;
        for (int i = 1; i <= vegetation_layers; ++i) {
            float& g = stores[i][r][c];
            // The statistic is formed from the value as rounded to float, the one the grid holds,
            // and not from the double.
            g = static_cast<float>(stored[i]);
            stored[i] = g;
            left += stored[i];
        }
        if (water == nullptr) {
            // Nothing is held on ice: a mass the water could not carry waits alone.
            cell[j - 1] = {0.0, in.evaporating ? 0.0 : left};
            continue;
        }
        // From the storage of all layers, as the water's statistics of layer 0.
        cell[j - 1] = fq::LayeredTracerStatistic(t.evaporating != 0, s.states.data(), stored, vegetation_layers);
    }
}

// Reads the slots TracerWater filled for this cell in the same step, so the index has to be formed
// alike in both. A missing weight or a nodata weight counts as 1.
void interzeptionsmodellklasse::TracerStatistics(int b, int r, int c, int z) {
    // Weighted as the series weigh their cells.
    const double w = cell_weights != nullptr && cell_weights[r][c] > zonalstatistic::kWeightNodata
                         ? cell_weights[r][c] : 1.0;
    const fq::interception_tracer_statistic* cell =
        &tracer_cell_statistics_[((static_cast<std::size_t>(r) * (static_cast<std::size_t>(ncols) + 1)) +
                                  static_cast<std::size_t>(c)) * static_cast<std::size_t>(tracer_count)];
    for (int j = 1; j <= tracer_count; ++j) {
        const tracer_info& t = tracer_info_table[j];
        tracer_record& rec = tracer_records[j];
        if (!rec.statistics->IsOn()) continue;
        const fq::interception_tracer_statistic& s = cell[j - 1];
        // An evaporating tracer's value is weighted by the cell's storage as well, so that nearly
        // empty cells hardly count: values 10 and 20 with storages 1 and 3 and weights of 1 give
        // the sums 70 and 4, a ratio of 17.5 instead of 15. Other tracers count each cell by its
        // weight alone.
        if (t.evaporating != 0) rec.statistics->AddSumsToBlock(b, z, s.storage, w * s.value * s.storage, w * s.storage);
        else rec.statistics->AddSumsToBlock(b, z, 1.0, w * s.value, w);
    }
}
