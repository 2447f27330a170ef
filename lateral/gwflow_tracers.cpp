// Substances in the groundwater: per tracer and layer a concentration grid
// and a zone series, the decay at the step's start, the upwind transport
// after the flows and the output at the step's end.
#include <algorithm>

#include "framework/capture_status.h"
#include "framework/cell_zone.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/parallel_errors.h"
#include "framework/parallel_rows.h"
#include "framework/registered_grid_check.h"
#include "framework/row_blocks.h"
#include "framework/tracer_decay.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "lateral/gw_transport.h"
#include "lateral/gwflow.h"
#include "framework/zone_series.h"

namespace {

std::string Prefix(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

}  // namespace

void gwflowclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                               int capacity) {
    status = 0;
    if (method == 0) return;
    if (registry != nullptr) {
        registry_ = registry;
        capacity_ = capacity;
    }
    fq::CaptureStatus(status, *out, object_name, [&] {
        tracer_count = count;
        tracer_info_table = table;
        CreateBoundaryStatistic();
        if (count <= 0) return;
        if (table == nullptr) throw fq::kUnexpectedFailure;
        // The statistics index their zones by the code map: the codes of
        // the reference grid must lie within it.
        fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}), [&](int r, int c) {
            const float code = reference_grid[r][c];
            if (code >= 0.0f && code <= static_cast<float>(largest_zone_code)) return;
            *out << "[" << object_name << "]: row " << r << ", column " << c << " of the zone grid "
                 << (gridinfo != nullptr ? gridinfo[1].file_name : std::string()) << " holds " << code
                 << ", which is no subbasin code (0 to " << largest_zone_code << ")\n";
            throw fq::kGridCodeNoEntry;
        });
        tracers_.clear();
        tracers_.resize(static_cast<std::size_t>(count) + 1);
        fq::ThrowOutOfMemory(*out, fq::OutOfMemoryIn(object_name), [&] {
            for (int t = 1; t <= count; ++t) SetupTracer(t);
        });
    });
}

void gwflowclass::SetupTracer(int t) {
    tracer_info& info = tracer_info_table[t];
    gw_tracer& tr = tracers_[static_cast<std::size_t>(t)];
    const int L = section.layers;
    if (info.radioactive) info.decay_per_step = fq::DecayFactorPerStep(time_step, info.half_time);
    tr.layers.resize(static_cast<std::size_t>(L) + 1);
    const std::string module4 = Prefix(object_name, 4), name3 = Prefix(info.name, 3);
    const auto inside = [&](long r, long c) { return geometry.Inside(static_cast<int>(r), static_cast<int>(c)); };
    for (int l = 1; l <= L; ++l) {
        gw_tracer_layer& tl = tr.layers[static_cast<std::size_t>(l)];
        const std::string layer = std::to_string(l);
        tl.statistics_file = info.path + name3 + module4 + layer + "." + info.statext;
        tl.statistics = fq::CreateZoneSeries(*this, registry_, capacity_, tl.zones, tl.statistics_file, info.statcode,
                                             99,
                                             "tracer concentration for tracer " + std::to_string(t) + " in layer " +
                                                 layer + " (" + info.name + ") ",
                                             object_name);

        tl.grid_file = info.path + name3 + layer + module4 + "." + info.gridext;
        const std::string label =
            fq::labels::kTracerStoragePrefix + std::to_string(t) + fq::labels::kLayerInfix + layer + "_" + object_name;
        // Each grid takes the table's first free entry.
        tracer_owned_.next_entry = 1;
        if (readgrid == 1) {
            tl.conc = tracer_owned_.ReadAndAdopt(*this, label, tl.grid_file, info.gridcode, inside, fq::kAnyFinite,
                                                 std::string(), &tl.grid_index,
                                                 "tracer " + std::to_string(t) + " in layer " + layer);
        } else {
            // Every tracer starts as a concentration: the transport reads
            // the grid as one.
            const auto start = static_cast<float>(info.gwini);
            tl.conc = tracer_owned_.Own(
                *this, label, tl.grid_file, info.gridcode,
                [&](int r, int c) { return geometry.Inside(r, c) ? start : nodata; }, std::string(), &tl.grid_index);
        }
    }
    const auto empty = [&](int r, int c) { return geometry.Inside(r, c) ? 0.0f : nodata; };
    const std::string label = fq::TracerFluxLabel(t, object_name);
    tracer_owned_.next_entry = 1;
    tr.scratch = tracer_owned_.Own(*this, label, label, 0, empty, std::string(), &tr.scratch_index);
    // The layer above's start values: a working copy no other component sees.
    tr.previous = matrix<float>(1, nrows, 1, ncols);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) tr.previous[r][c] = empty(r, c);
}

void gwflowclass::ReleaseTracers() {
    for (gw_tracer& tr : tracers_) {
        for (gw_tracer_layer& tl : tr.layers)
            if (tl.statistics) {
                tl.statistics->Destroy();  // writes its pending lines
                tl.statistics.reset();
            }
        FreeMatrix(tr.previous, 1, nrows, 1, ncols);
    }
    tracer_owned_.Release(*this);
    tracers_.clear();
}

void gwflowclass::DecayTracers() {
    for (int t = 1; t <= tracer_count; ++t) {
        const tracer_info& info = tracer_info_table[t];
        gw_tracer& tr = tracers_[static_cast<std::size_t>(t)];
        for (gw_tracer_layer& tl : tr.layers) {
            if (tl.statistics) tl.statistics->StartStep();
            if (info.radioactive == 0 || tl.conc == nullptr) continue;
            const auto f = static_cast<float>(info.decay_per_step);
            fq::ParallelForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents),
                                          [&](int r, int c) { tl.conc[r][c] *= f; });
        }
    }
}

void gwflowclass::TransportTracers() {
    for (int l = 1; l <= section.layers; ++l)
        for (int t = 1; t <= tracer_count; ++t) TransportTracerLayer(t, l);
}

void gwflowclass::TransportTracerLayer(int t, int l) {
    const int L = section.layers;
    gw_tracer& tr = tracers_[static_cast<std::size_t>(t)];
    gw_tracer_layer& tl = tr.layers[static_cast<std::size_t>(l)];
    fq::gw_transport_input in;
    in.geometry = &geometry;
    in.layer = &layers[static_cast<std::size_t>(l)];
    in.first = &layers[1];
    in.above = l > 1 ? &layers[static_cast<std::size_t>(l) - 1] : nullptr;
    in.conc = tl.conc;
    // The layer above has been transported already; its water leaves it
    // with the concentration it had, so the exchange reads that one.
    in.conc_above = l > 1 ? tr.previous : nullptr;
    in.conc_below = l < L ? tr.layers[static_cast<std::size_t>(l) + 1].conc : nullptr;
    in.dt_s = StepSeconds();
    zonalstatistic* stats = tl.statistics && tl.statistics->IsOn() ? tl.statistics.get() : nullptr;
    // The cells in fixed blocks of rows in parallel, each into the scratch
    // grid and into its block's zone sums, which are added in block order:
    // the same sums on any number of threads.
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    if (stats) stats->StartBlocks(blocks);
    constexpr long kTransportCellWork = 20;
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForRowBlocks(blocks, kTransportCellWork * ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachDomainCellInRow(domain, r, [&](int rr, int c) {
                const fq::gw_cell_transport x = fq::TransportGroundwaterCell(in, rr, c);
                tr.scratch[rr][c] = static_cast<float>(x.concentration);
                if (stats) AddTransportToBlock(*stats, b, rr, c, x);
                // Read first: the report's exchange on the shared flag, per
                // cell and thread, would make every thread wait for the others.
                if (fpe_flag != 0) FpeReport(rr, c, t, l, x.north, x.east, x.south, x.west, x.upper);
            });
    });
    if (stats) stats->AddBlocks();
    fq::ParallelForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}), [&](int r, int c) {
        tr.previous[r][c] = tl.conc[r][c];
        tl.conc[r][c] = tr.scratch[r][c];
    });
}

void gwflowclass::AddTransportToBlock(zonalstatistic& stats, int b, int r, int c,
                                      const fq::gw_cell_transport& x) const {
    const int zi = fq::ZoneOf(zone_code_index, reference_grid, r, c);
    if (zi < 0 || zi > number_of_zones) return;
    const double g = cell_weights != nullptr ? cell_weights[r][c] : 1.0;
    stats.AddSumsToBlock(b, zi, x.W * g, x.concentration * g, g);
}

void gwflowclass::EndTracerStep() {
    for (int t = 1; t <= tracer_count; ++t)
        for (gw_tracer_layer& tl : tracers_[static_cast<std::size_t>(t)].layers) {
            if (tl.grid_index > 0) WriteGridsByCode(tl.grid_index);
            if (tl.statistics) tl.statistics->EndStep(current_year, current_month, current_day, current_hour);
        }
}
