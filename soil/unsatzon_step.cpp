// The soil model's row loop: every domain cell's column by one step.
#include <omp.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "control/landuse_class.h"
#include "control/soil_class.h"
#include "framework/error_codes.h"
#include "framework/parallel_rows.h"
#include "soil/column_lanes.h"
#include "soil/groundwater_table.h"
#include "soil/richards_solver.h"
#include "soil/unsatzon.h"

// Steps the soil column of the domain's cells by one time step. StepRows prepares constants,
// per-thread records and settings, then runs the rows in parallel. StepRow clears glacier cells,
// puts off cells that share a river reach, groups cells whose soil type suits the lanes and steps
// the rest singly. On either path FillCell loads a lane from the grids, the solver works on it and
// StoreCell writes the results back. Reach cells follow on one thread after the loop. The short
// methods at the top forward to the free functions of the same name in fq.
double unsatzonmodellklasse::DarcyFlux(double k, double h1, double h2, double dz1, double dz2) {
    return fq::DarcyFlux(k, h1, h2, dz1, dz2);
}

void unsatzonmodellklasse::CalcHydraulicHeads(fq::soil_column& c, const fq::soil_type_constants& s, int iteration) {
    fq::CalcHydraulicHeads(c, s, iteration);
}

void unsatzonmodellklasse::CalcFluxes(fq::soil_column& c, const fq::soil_type_constants& s) {
    // The settings are rebuilt from the members on each call here, while the row loop builds them
    // once and shares them between its threads.
    fq::CalcFluxes(c, s, StepSettings().column);
}

double unsatzonmodellklasse::AdjustInterfaceFlux(fq::soil_column& c, const fq::soil_type_constants& s, int k) {
    return fq::AdjustInterfaceFlux(c, s, k);
}

void unsatzonmodellklasse::BalanceLayerWater(fq::soil_column& c, const fq::soil_type_constants& s, int passes) {
    fq::BalanceLayerWater(c, s, StepSettings().column, passes);
}

double unsatzonmodellklasse::UpdateTheta(fq::soil_column& c, const fq::soil_type_constants& s, int iteration) {
    return fq::UpdateTheta(c, s, iteration);
}

int unsatzonmodellklasse::RootWaterUptake(fq::soil_column& c, const fq::soil_type_constants& s,
                                          const fq::uptake_parameters& p, double& root_depth) {
    return fq::RootWaterUptake(c, s, p, root_depth);
}

// Turns the model's switches into one plain value that the threads can read without touching the
// members. Whether drains and ponds exist is decided by the presence of their grids, not by a
// switch.
fq::step_settings unsatzonmodellklasse::StepSettings() const {
    fq::step_settings set;
    set.column.groundwater_model = groundwater_switch == 1;
    set.column.surface_water_interaction = surface_water_interaction;
    set.column.external_table = external_table_applied != 0;
    set.column.drains = grids.drainage_depth != nullptr;
    set.column.k_sat_clay = k_sat_clay;
    set.column.cellsize = cellsize;
    set.column.lake_flag = lake_flag;
    set.ponds = grids.max_ponding_storage != nullptr;
    set.siltingup = SiltingUpWater();
    set.methode = methode;
    set.dt_minutes = time_step;
    set.min_dynamic_step = min_dynamic_time_step;
    set.nodata = static_cast<float>(nodata);
    return set;
}

// Runs ahead of the first step so that FillCell can index the land use table with a cell's code
// without testing it again. Entry 0 of the table carries the code of its last entry. Without a
// table the count is 0, and every code other than nodata is refused.
void unsatzonmodellklasse::CheckLanduseCodes() {
    const int entries = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    for (int l = 1; l <= vegetation_layers; ++l) {
        float** g = vegetation.landuse[static_cast<std::size_t>(l)];
        fq::ForEachDomainCell(Domain(), [&](int r, int c) {
            if (g[r][c] == nodata) return;
            const float v = g[r][c];
            // The test is made on the float because FillCell truncates it. With 12 entries, 12.9
            // passes and means entry 12, while 13.0 and 0.5 are refused. A NaN fails both
            // comparisons and is refused too.
            if (v >= 1.0f && v < static_cast<float>(entries) + 1.0f) return;
            *out << "landuse" << l << " grid " << FileOf(g) << ": row " << r << ", column " << c << " holds " << v
                 << ", which is no entry of the land use table (1 to " << entries << ")\n";
            throw fq::kGridCodeNoEntry;
        });
    }
}

// May be called at each step: the soil constants are built on the first call only, and later calls
// just add the worker records still lacking. It has to run outside the parallel loop, as it
// changes vectors that the loop's threads read. If the land use check throws, the constants are
// still empty and the next call checks again.
void unsatzonmodellklasse::PrepareColumns() {
    if (soil_constants_.empty()) {
        CheckLanduseCodes();
        const int types = soil_table[0].code;
        soil_constants_.reserve(static_cast<std::size_t>(types) + 1);
        // An empty entry 0 keeps the index equal to the soil code, as the codes start at 1.
        soil_constants_.emplace_back();
        for (int t = 1; t <= types; ++t) {
            fq::soil_type_constants k = fq::MakeSoilTypeConstants(soil_table[t], layers);
            // No limit of 0 (what a table without the value leaves): it
            // would divide by zero; the type takes the usual 1000.
            if (!(k.maxratio > 0.0)) k.maxratio = 1000.0;
            soil_constants_.push_back(std::move(k));
        }
    }
    // One record per thread of the coming loop; the count may grow between
    // steps.
    const auto threads = static_cast<std::size_t>(std::max(omp_get_max_threads(), 1));
    // The unused entry 0 is not a soil type: 13 entries mean 12 types.
    const int types = static_cast<int>(soil_constants_.size()) - 1;
    // Records are never removed, so their buffers are reused from step to step. As each is held by
    // pointer, it stays where it is when the vector grows.
    while (row_workers_.size() < threads)
        row_workers_.push_back(std::make_unique<row_worker>(layers, vegetation_layers, types, ncols + 1));
    // Comes after the loop above because the new workers' lanes need their tracer records sized
    // too.
    PrepareCellTracers();
}

// The solver skips glacier cells, so their fluxes would otherwise keep the values of an earlier
// step. Optional grids that are absent are passed over. The cell's stacks and groundwater level
// are left alone.
void unsatzonmodellklasse::ClearGlacierCell(int r, int c) {
    for (float** g : {grids.drainage_flow, grids.river_infiltration, grids.river_exfiltration,
                      grids.infiltration_excess, grids.total_infiltration, grids.directflow, grids.interflow,
                      grids.ponding_storage, grids.macropore_infiltration, grids.groundwater_recharge,
                      grids.capillar_uprise, grids.percolation, grids.number_of_substeps, grids.baseflow})
        if (g != nullptr) g[r][c] = 0.0f;
}

void unsatzonmodellklasse::StepRows() {
    if (method == 0) return;
    PrepareColumns();
    PrepareExchanges();
    // One constant copy serves all the threads, so the rows of a step cannot differ in their
    // settings.
    const fq::step_settings set = StepSettings();
    // Indexed by soil code, with entry 0 left at 0. It is worked out anew at each step because the
    // answer depends on the column settings as well as on the soil type.
    in_lanes_.assign(soil_constants_.size(), 0);
    for (std::size_t t = 1; t < soil_constants_.size(); ++t)
        in_lanes_[t] = fq::column_lanes::Usable(soil_constants_[t], set.column) ? 1 : 0;
    // A soil cell's step costs microseconds, a thousand times a cheap cell.
    constexpr long kCellWork = 1000;
    // A row's messages go to a buffer of its own, printed in row order after
    // the loop: the text of a run on one thread whatever the threads' timing.
    fq::ParallelRowsInOrder(*out, 1, nrows, kCellWork * ncols, [&](int r, std::ostream& messages) {
        // The thread's number picks its own worker record, so the lanes, groups and row pointers
        // in it need no lock.
        const auto t = static_cast<std::size_t>(omp_get_thread_num());
        // PrepareColumns made as many records as OpenMP allowed threads at that time. A thread
        // beyond them has no record and must not borrow another's.
        if (t >= row_workers_.size()) throw fq::kUnexpectedFailure;
        StepRow(r, set, *row_workers_[t], messages);
    });
    // Must wait for the end of the row loop, since it borrows a lane of the first worker.
    StepReachCells(set);
}

// Any value but nodata marks ice, 0 included. Without the grid there is no glacier cell.
bool unsatzonmodellklasse::GlacierCell(int r, int c) const {
    // Compared as floats: an int cast of a large nodata value is undefined.
    return grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata;
}

// StepRow and StepReachCells both ask this, so a cell that one leaves out is taken by the other,
// and none is stepped twice. Depth and width are read only after the link grid is known to exist,
// so these two grids must come with it.
bool unsatzonmodellklasse::SharesReach(int r, int c) const {
    return surface_water_interaction >= 2 && grids.river_links != nullptr && grids.river_links[r][c] > 0.0f &&
           grids.river_depth[r][c] > 0.0f && grids.river_width[r][c] > 0.0f;
}

void unsatzonmodellklasse::StepReachCells(const fq::step_settings& set) {
    // These are SharesReach's conditions that hold for the whole grid. Testing them first spares a
    // scan that could find nothing.
    if (surface_water_interaction < 2 || grids.river_links == nullptr) return;
    // A reach gives its water to the cells that ask first: one after
    // another in row order, each alone, so that who is first does not hang
    // on the threads' timing or the lanes.
    fq::soil_cell_lane& lane = row_workers_.front()->batch.Lane(0);
    for (int r = 1; r <= nrows; ++r)
        fq::ForEachDomainCellInRow(Domain(), r, [&](int, int c) {
            // The glacier test is needed here too: StepRow has already cleared such a cell, even
            // if it lies on a reach. With one thread at work, messages can go straight to the
            // output.
            if (!GlacierCell(r, c) && SharesReach(r, c)) StepCell(r, c, set, lane, *out);
        });
}

// Works in two passes. The first sorts out the row's cells and steps those that cannot use the
// lanes, and the second steps the groups by soil type. The groups, the lanes and the list of row
// pointers belong to the worker and are reused from row to row.
void unsatzonmodellklasse::StepRow(int r, const fq::step_settings& set, row_worker& w, std::ostream& messages) {
    // Hands a group's cells to the lanes and takes their results.
    struct group_cells {
        unsatzonmodellklasse& model;
        int r;
        std::span<const int> cells;
        const std::vector<const float*>& ahead;
        std::ostream& messages;
        // Position of the next cell to hand out, common to all lanes of the group.
        std::size_t next = 0;
        // Returns false once the group is used up. The column is noted in lane.cell, so Store
        // finds the right cell in whatever order the lanes finish.
        bool Fill(fq::soil_cell_lane& lane) {
            if (next == cells.size()) return false;
            lane.cell = cells[next++];
            // The cells go in the order of their groundwater layers, which
            // the processor's own prefetching does not follow: the stacks of
            // the cell after the next are fetched while this one steps.
            if (next + 1 < cells.size()) {
                // next has already moved on, so next + 1 is two cells after the one being filled.
                // With columns 7, 3 and 9, handing out 7 leaves next at 1 and fetches column 9.
                const int c = cells[next + 1];
                for (float*** stack : {model.stacks.theta, model.stacks.hydraulic_heads, model.stacks.geodetic_heads,
                                       model.stacks.q_down})
                    __builtin_prefetch(stack[r][c]);
                for (const float* row : ahead) __builtin_prefetch(row + c);
            }
            model.FillCell(r, static_cast<int>(lane.cell), lane, messages);
            return true;
        }
        void Store(fq::soil_cell_lane& lane, const fq::soil_cell_result& res) {
            model.StoreCell(r, static_cast<int>(lane.cell), lane, res);
        }
    };
    fq::soil_type_groups& groups = w.groups;
    groups.Clear();
    fq::ForEachDomainCellInRow(Domain(), r, [&](int, int c) {
        if (GlacierCell(r, c)) {
            ClearGlacierCell(r, c);
            return;
        }
        if (SharesReach(r, c)) return;  // stepped after the row loop
        const auto type = static_cast<std::size_t>(grids.soil_types[r][c]);
        // The groundwater level goes along as the key by which a group's cells are ordered.
        if (in_lanes_[type] != 0) groups.Add(static_cast<int>(type), c, grids.groundwater_level[r][c]);
        else StepCell(r, c, set, w.batch.Lane(0), messages);
    });
    groups.Sort();
    // Only grouped cells are prefetched, so a row without groups does not need the pointers.
    if (groups.Groups() > 0) SingleGridRows(r, w.ahead);
    for (int g = 0; g < groups.Groups(); ++g) {
        // A new object for each group starts next at 0 again.
        group_cells cells{*this, r, groups.Cells(g), w.ahead, messages};
        w.batch.Step(soil_constants_[static_cast<std::size_t>(groups.Type(g))], set, &messages, cells);
    }
}

// Collects the start of row r in each grid that a cell's step reads or writes, for Fill to
// prefetch at a column's offset. The pointers hold for this row only. The list affects speed, not
// results: a grid left out is merely loaded later.
void unsatzonmodellklasse::SingleGridRows(int r, std::vector<const float*>& rows) const {
    rows.clear();
    const auto add = [&](float** g) {
        if (g != nullptr) rows.push_back(g[r]);
    };
    for (float** g : {grids.water_input, grids.snowstorage_solid, vegetation.potential_evaporation[0],
                      grids.tangens_beta, grids.drainage_level, grids.drainage_distance, grids.groundwater_distance,
                      grids.theta_in_gw_level, grids.baseflow, grids.drainage_flow, grids.macropore_infiltration,
                      grids.directflow, grids.interflow, grids.groundwater_recharge, grids.percolation,
                      grids.capillar_uprise, grids.infiltration_excess, grids.total_infiltration, grids.sb_1,
                      grids.sb_2, grids.root, grids.mean_theta_in_root_zone, subbasin_grid_})
        add(g);
    for (int j = 0; j <= vegetation_layers; ++j) {
        const auto at = static_cast<std::size_t>(j);
        add(vegetation.pot_transpiration[at]);
        add(vegetation.real_transpiration[at]);
        // Layer 0 has transpiration grids but no land use, root depth or coverage, just as
        // FillCell reads those from layer 1 on.
        if (j == 0) continue;
        add(vegetation.landuse[at]);
        add(vegetation.root_depth[at]);
        add(vegetation.coverage[at]);
    }
}

// The path for a single cell, with the same filling and storing as in the batch, so the two differ
// only in the solver they call. The lane is lent as working space and its former content is
// overwritten.
void unsatzonmodellklasse::StepCell(int r, int c, const fq::step_settings& set, fq::soil_cell_lane& lane,
                                    std::ostream& messages) {
    FillCell(r, c, lane, messages);
    const fq::soil_type_constants& soil = soil_constants_[static_cast<std::size_t>(grids.soil_types[r][c])];
    const fq::soil_cell_result res =
        fq::StepSoilCell(lane.column, soil, set, lane.input, lane.state, lane.transpiration.data(), &messages);
    StoreCell(r, c, lane, res);
}

// Loads all that the solver needs for one cell. The lane has served another cell before, so
// whatever is not set here may still be that cell's.
void unsatzonmodellklasse::FillCell(int r, int c, fq::soil_cell_lane& lane, std::ostream& messages) {
    // Cleared before the exchanges and the solver run, so that a cell to which nothing flows this
    // step shows 0 and not an earlier amount.
    for (float** g : {grids.drainage_flow, grids.river_exfiltration, grids.river_infiltration,
                      grids.macropore_infiltration, grids.irrigation_amounts})
        if (g != nullptr) g[r][c] = 0.0f;
    const int s = SubbasinOf(r, c);
    const auto si = static_cast<std::size_t>(s);

    fq::soil_cell_input& in = lane.input;
    in.row = r;
    in.column = c;
    in.water_input = grids.water_input[r][c];
    in.has_snow = grids.snowstorage_solid != nullptr;
    in.snow_solid = in.has_snow ? grids.snowstorage_solid[r][c] : 0.0f;
    in.snow_runoff_fraction = subbasins.snow_runoff_fraction[si];
    in.pot_evaporation = vegetation.potential_evaporation[0][r][c];
    in.Q0 = subbasins.Q0[si];
    in.inverse_recession = subbasins.kelsqlat[si];
    in.channel_density = subbasins.drainage_density[si];
    in.tan_beta = grids.tangens_beta[r][c];
    // Without a drainage grid the level is -1. Otherwise the cast drops the fraction, so 5.8
    // becomes 5.
    in.drainage_level = grids.drainage_level != nullptr ? static_cast<int>(grids.drainage_level[r][c]) : -1;
    in.drain_spacing = grids.drainage_distance != nullptr ? grids.drainage_distance[r][c] : 0.0f;
    for (int j = 0; j <= vegetation_layers; ++j) in.pot_transpiration[j] = vegetation.pot_transpiration[j][r][c];
    for (int j = 1; j <= vegetation_layers; ++j) {
        const auto at = static_cast<std::size_t>(j);
        fq::vegetation_input& v = in.vegetation[at];
        const float code = vegetation.landuse[at][r][c];
        v.valid = code != nodata;
        // For a layer without land use the other fields keep the previous cell's values, so valid
        // has to be tested before they are read.
        if (!v.valid) continue;
        // The cast is within the table because CheckLanduseCodes has passed the grid; a code of
        // 3.7 takes entry 3.
        const landuse_class& lu = landuse_table[static_cast<int>(code)];
        v.root_dist = lu.GetRootDist();
        v.h_redu_dry = lu.GetHReduDry();
        v.t_redu_wet = lu.GetTReduWet();
        v.limit_redu_wet = lu.GetLimitReduWet();
        v.root_depth = vegetation.root_depth[at][r][c];
        v.coverage = vegetation.coverage[at][r][c];
    }

    fq::soil_cell_state& st = lane.state;
    // Reset as a whole, so nothing of the lane's previous cell is carried over.
    st = fq::soil_cell_state{};
    // These four refer to the cell's own columns in the stacks, so the solver changes them in
    // place. The single values below are copies, which StoreCell has to write back.
    st.g = stacks.geodetic_heads[r][c];
    st.theta = stacks.theta[r][c];
    st.heads = stacks.hydraulic_heads[r][c];
    st.q_down = stacks.q_down[r][c];
    st.groundwater_level = grids.groundwater_level[r][c];
    st.groundwater_distance = grids.groundwater_distance[r][c];
    st.theta_u = grids.theta_in_gw_level[r][c];
    st.baseflow = grids.baseflow[r][c];
    // Has to precede the tracers, which take the river's record from the input.
    FillCellExchanges(r, c, in, st, messages);
    if (tracer_count > 0) {
        FillCellTracers(r, c, in, lane.tracers);
        st.tracers = &lane.tracers;
    }
}

// Writes one cell's results. Rows may run at the same time because a call touches only the
// elements of its own cell.
void unsatzonmodellklasse::StoreCell(int r, int c, fq::soil_cell_lane& lane, const fq::soil_cell_result& res) {
    const fq::soil_cell_state& st = lane.state;
    StoreCellExchanges(r, c, res, st);
    if (tracer_count > 0) StoreCellTracers(r, c, lane.tracers);

    grids.groundwater_level[r][c] = st.groundwater_level;
    grids.groundwater_distance[r][c] = st.groundwater_distance;
    grids.theta_in_gw_level[r][c] = st.theta_u;
    grids.baseflow[r][c] = st.baseflow;
    if (grids.drainage_flow != nullptr) grids.drainage_flow[r][c] = res.drainage;
    grids.directflow[r][c] = res.directflow;
    grids.interflow[r][c] = res.interflow;
    grids.groundwater_recharge[r][c] = res.recharge;
    grids.percolation[r][c] = res.percolation;
    grids.capillar_uprise[r][c] = res.uprise;
    grids.infiltration_excess[r][c] = res.infiltration_excess;
    grids.total_infiltration[r][c] = res.total_infiltration;
    if (grids.number_of_substeps != nullptr) grids.number_of_substeps[r][c] = static_cast<float>(res.substeps);
    const float* transpiration = lane.transpiration.data();
    // Transpiration and evaporation are added to what the grids hold, whereas the fluxes above
    // replace it. Storing a cell twice in a step would count them twice.
    for (int j = 0; j <= vegetation_layers; ++j) vegetation.real_transpiration[j][r][c] += transpiration[j];
    vegetation.real_evaporation[0][r][c] += res.real_evaporation;
    grids.sb_1[r][c] = res.sb_1;
    grids.mean_theta_in_root_zone[r][c] = res.mean_theta;
    grids.sb_2[r][c] = res.sb_2;
    grids.root[r][c] = res.root;
    // The lane's column is still the cell's.
    if (r == control_row && c == control_column && !control_rings.empty()) RecordControlCell(r, c, lane.column);
}
