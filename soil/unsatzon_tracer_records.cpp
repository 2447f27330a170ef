// The soil model's substances: per tracer its stack, statistics, runoff
// grids, input grids, the control cell's file, the links to the
// groundwater model and the values it starts from; their release.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/submodel_grids.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/registered_grid_check.h"
#include "framework/tracer_decay.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "soil/unsatzon.h"
#include "framework/held_files.h"
#include "framework/zone_series.h"

// Builds, starts and releases the records that the soil model keeps for each tracer. Set-up gives
// a record its statistics, input flux, layer stack, runoff grids and, for a control cell, a ring
// buffer with its file. Linking then adds the top aquifer's grid, and StartTracerMaps derives the
// first concentrations, so it has to come after the link. Tracers count from 1 and entry 0 is left
// blank. A stack level holds a concentration if the tracer's evaporating flag is set and an amount
// otherwise, which LayerConcentration evens out. A fresh start needs soil moisture and groundwater
// levels already in place.
void unsatzonmodellklasse::SetupSoilTracers() {
    tracers_.clear();
    tracers_.resize(static_cast<std::size_t>(tracer_count) + 1);
    for (int j = 1; j <= tracer_count; ++j) SetupSoilTracer(j);
}

void unsatzonmodellklasse::SetupSoilTracer(int j) {
    tracer_info& info = tracer_info_table[j];
    soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
    // Kept in the shared tracer table, from which PrepareCellTracers copies it into the lanes, so
    // it must be set before the first step.
    if (info.radioactive) info.decay_per_step = fq::DecayFactorPerStep(time_step, info.half_time);

    t.statistics_file = fq::TracerFileName(info.path, info.name, object_name, info.statext);
    t.title = "tracer concentration for tracer " + std::to_string(j) + " (" + info.name + ") ";
    t.statistics = fq::CreateZoneSeries(*this, registry_, capacity_, t.zones, t.statistics_file, info.statcode, 99,
                                        t.title, object_name);

    const std::string n = std::to_string(j);
    t.input_flux = gridinfo[GetGridIndex(fq::TracerFluxLabel(j, fq::labels::kTracerOfInterception),
                                         fq::TracerFluxLabel(j, fq::labels::kTracerOfSnow),
                                         fq::TracerFluxLabel(j, fq::labels::kTracerOfIrrigation),
                                         fq::TracerFluxLabel(j, fq::labels::kTracerOfInput))]
                       .grid;

    // A control row of 0 or less means no control cell. The ring then stays empty, and the methods
    // that use it test for that.
    if (control_row > 0) {
        const int n_layers = layers;
        // Each record has one value more than there are layers because the layers are stored at 1
        // to n.
        t.ring = std::make_unique<control_point_ring>(fq::ControlPointCapacity((n_layers + 1) * 4 + 32), n_layers + 1,
                                                      n_layers * 4 + 32);
        t.point_file = fq::TracerFileName(info.path, info.name, "point", info.statext);
        // Created anew once the set-up has succeeded.
        fq::CreateWhenSetUp(this, t.point_file, [os = out, file = t.point_file, title = t.title, row = control_row,
                                   col = control_column, n_layers] {
            // The function runs after the set-up has returned, so it uses captured copies of the
            // names and numbers and not the record itself.
            std::FILE* f = std::fopen(file.c_str(), "wt");
            if (f == nullptr) {
                *os << "error opening tracer concentration file " << file << "\n";
                throw fq::kResultFileFailed;
            }
            std::fprintf(f, "YY\tMM\tDD\tHH\t%s[%d][%d]", title.c_str(), row, col);
            for (int k = 1; k <= n_layers; ++k) std::fprintf(f, "[%d]\t", k);
            std::fputs("\n", f);
            // The error state has to be read before fclose, which ends the stream. fclose can fail
            // as well when it writes out the remaining buffer, so both results count. It stands
            // first in the condition so that the file is closed even after a failed write.
            const bool written = std::ferror(f) == 0;
            if (std::fclose(f) != 0 || !written) {
                *os << "error writing tracer concentration file " << file << "\n";
                throw fq::kResultFileFailed;
            }
        });
    }

    full_table_ = &fq::kNoFreeGridGerman;
    t.grid_file = fq::TracerFileName(info.path, info.name, object_name, info.gridext);
    StartTracerStack(t, info, fq::TracerStorageLabel(j, object_name));

    const int silting = FindGridIndex(fq::TracerFluxLabel(j, fq::labels::kSiltingUpModel));
    // The grid is optional. A null pointer tells FillCellTracers that the tracer has no such
    // input.
    t.siltingup_flux = silting > 0 ? gridinfo[silting].grid : nullptr;
    t.conc_qd = OwnLabelGrid(fq::labels::kConcQdPrefix + n + "_");
    t.conc_qi = OwnLabelGrid(fq::labels::kConcQiPrefix + n + "_");
    // A flat array with room for row 0 and column 0, so that cells counted from 1 fit. With 3 rows
    // and 4 columns it has 20 elements, and the last cell is at 3 * 5 + 4 = 19.
    t.conc_baseflow.assign(static_cast<std::size_t>(nrows + 1) * static_cast<std::size_t>(ncols + 1), 0.0f);
    t.baseflow_mass.assign(static_cast<std::size_t>(number_of_zones) + 1, 0.0);
    t.baseflow_water.assign(static_cast<std::size_t>(number_of_zones) + 1, 0.0);
}

// Reads the stack of an earlier run or fills a new one from the starting concentrations. The stack
// belongs to this function until RegisterStack takes it over, so it is freed here before an error
// is raised.
void unsatzonmodellklasse::StartTracerStack(soil_tracer_record& t, const tracer_info& info, const std::string& label) {
    const int n = layers;
    float*** s = nullptr;
    if (readgrid == 1) {
        const int count = ReadStackGrid(t.grid_file, &s);
        if (count != n) {
            // Freed with the count that was read, not with n, because that is the size it was
            // allocated with.
            FreeMatrix3D(s, 1, nrows, 1, ncols, count);
            *out << "wrong number of levels in stack " << t.grid_file << " (there are " << count
                 << " levels, it must be " << n << "\n";
            throw fq::kStackLevelsWrong;
        }
        // What a previous run left: a finite amount or concentration in
        // every level of every domain cell.
        fq::ForEachDomainCell(Domain(), [&](int r, int c) {
            for (int k = 0; k <= n; ++k) {
                if (std::isfinite(s[r][c][k]) && s[r][c][k] != nodata) continue;
                fq::value_place p;
                p.file = t.grid_file;
                p.name = label;
                p.layer = k;
                // Copied before the stack is freed, since the check below still has to report the
                // value.
                const float v = s[r][c][k];
                FreeMatrix3D(s, 1, nrows, 1, ncols, n);
                fq::CheckGridCell(*out, v, nodata, fq::kAnyFinite, p, r, c, fq::kGridValueRefused);
            }
        });
    } else {
        s = AllocMatrix3D(1, nrows, 1, ncols, n);
        const bool amount = info.evaporating == 0;
        // By hand: every cell is written, those beyond the row extents too.
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) {
                float* v = s[r][c];
                if (!InDomain(r, c)) {
                    // Cells outside the domain get nodata in all levels, level 0 included.
                    for (int k = 0; k <= n; ++k) v[k] = nodata;
                    continue;
                }
                const soil_class& soil = SoilOf(r, c);
                const int G = static_cast<int>(grids.groundwater_level[r][c]);
                v[0] = 0.0f;
                for (int k = 1; k <= n; ++k) {
                    // Layers above the groundwater level start with the soil's concentration, the
                    // others with the groundwater's. With G = 4, layers 1 to 3 take soilini and
                    // layer 4 and below take gwini.
                    const double conc = k < G ? info.soilini : info.gwini;
                    // The layer's water turns a concentration into an amount. Moisture 0.3 in a
                    // layer 0.1 thick gives 0.3 * 1000 * 0.1 = 30, so a concentration of 2 is
                    // stored as 60, or as plain 2 if the tracer keeps concentrations.
                    const double water = stacks.theta[r][c][k] * 1000.0 * soil.thickness[k];
                    v[k] = static_cast<float>(amount ? conc * water : conc);
                }
            }
    }
    t.map = RegisterStack(label, t.grid_file, s, info.gridcode);
    t.stack = s;
    // Taken straight after the registration, before another one can change the last entry.
    t.stack_index = owned_.last_entry;
}

// The aquifer's grids must exist by now, as each one is required. Where gw_top is null, the start
// values and the cell step leave the aquifer's tracer out.
void unsatzonmodellklasse::LinkGroundwaterTracers() {
    for (int j = 1; j <= tracer_count; ++j)
        tracers_[static_cast<std::size_t>(j)].gw_top =
            fq::RequiredGrid(*this, fq::TracerStorageLabel(j, fq::labels::kTracerOfTopAquifer));
}

// Undoes the conversion made at the start: an amount of 60 in 30 of water gives 2. At or below the
// moisture dry, the caller's dry_value is returned, which also avoids a division by zero. Tracers
// stored as concentrations are returned unchanged, however dry the layer is.
float unsatzonmodellklasse::LayerConcentration(int r, int c, int j, int k, double dry, float dry_value) const {
    const float v = tracers_[static_cast<std::size_t>(j)].stack[r][c][k];
    if (tracer_info_table[j].evaporating != 0) return v;
    const double theta = stacks.theta[r][c][k];
    return theta > dry ? static_cast<float>(v / (theta * 1000.0 * SoilOf(r, c).thickness[k])) : dry_value;
}

void unsatzonmodellklasse::StartTracerMaps() {
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        const double cap = tracer_info_table[j].max_conc;
        fq::ForEachDomainCell(Domain(), [&](int r, int c) {
            // The groundwater level may lie outside the profile, so it is held within the layers.
            // With 20 layers, 0 becomes 1 and 25 becomes 20.
            const int G = std::clamp(static_cast<int>(grids.groundwater_level[r][c]), 1, layers);
            const float* v = t.stack[r][c];
            double conc = v[G];
            if (tracer_info_table[j].evaporating == 0) {
                const double water = stacks.theta[r][c][G] * 1000.0 * SoilOf(r, c).thickness[G];
                // A layer without water gets 0 instead of a division by zero. The cap applies only
                // to concentrations worked out from amounts, and a cap of 0 means none.
                conc = water > 0.0 ? conc / water : 0.0;
                if (cap > 0.0) conc = std::min(conc, cap);
            }
            t.map[r][c] = static_cast<float>(conc);
            // A restart keeps the aquifer's stored concentrations.
            if (t.gw_top != nullptr && readgrid != 1) t.gw_top[r][c] = static_cast<float>(conc);
        });
    }
}

// Finishes all tracers even if writing one fails, and only then passes on the first failure.
// Control files are written only when state is not 0, but the statistics are closed in either
// case.
void unsatzonmodellklasse::ReleaseSoilTracers() {
    const bool output = state != 0;
    int failure = 0;
    for (soil_tracer_record& t : tracers_) {
        if (t.ring && output) {
            try {
                WriteControlPointFile(t.point_file, *t.ring, 1, layers);
            } catch (int code) {
                if (failure == 0) failure = code;
            }
        }
        if (t.statistics) {
            t.statistics->Destroy();  // writes its pending lines
            t.statistics.reset();
        }
    }
    // The stacks and grids are the model's own and go with them at release.
    tracers_.clear();
    // The lanes still point into the stacks and grids that are about to go, so their records are
    // replaced by empty ones.
    for (const std::unique_ptr<row_worker>& w : row_workers_)
        for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) w->batch.Lane(l).tracers = fq::cell_tracers{};
    if (failure != 0) throw failure;
}
