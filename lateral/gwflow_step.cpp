// The groundwater model's time step: leakage and start heads, the
// transmissivities, the sweeps of every layer, the flows, the baseflow
// handed to the soil model, the control point record and the output.
#include <omp.h>

#include <algorithm>
#include <sstream>

#include "framework/console_output.h"
#include "framework/parallel_errors.h"
#include "framework/parallel_rows.h"
#include "framework/row_blocks.h"
#include "lateral/gw_control_points.h"
#include "lateral/gw_transmissivity.h"
#include "lateral/gwflow.h"
#include "framework/zone_series.h"

// Advances the aquifer by one time step, from the heads the last step left to new heads, flows and
// a baseflow rate for the soil model. Leakage and start heads come first, then the
// transmissivities the sweeps depend on, then one solve per layer from the top down without a loop
// back. Flows, baseflow and transport use the solved heads, and recording and output follow at the
// end. The solves share one sweep plan, sweep_rows_, which is valid just for the layer named by
// planned_layer_. They also share the timings from which the sweep order is chosen.
void gwflowclass::Step(long hour, long day, long month, long year) {
    if (method == 0) return;
    // The date fields are needed on this path too, because the control point records and the
    // boundary statistic are stamped with them.
    if (omp_in_parallel()) {
        // Inside the driver's sections the driver prints the progress line.
        current_hour = hour;
        current_day = day;
        current_month = month;
        current_year = year;
    } else {
        teilmodellklasse::Step(hour, day, month, year);
    }
    PrepareStep();
    DecayTracers();
    CalcTransmissivities();
    for (int l = 1; l <= section.layers; ++l) SolveLayer(l);
    CalcFlows();
    // Overwrites the grid that PrepareStep reads at the next step, so it cannot move ahead of that
    // reading.
    WriteBaseflow();
    TransportTracers();
    if (section.control_row > 0) RecordControlPoint();
    WriteOutput();
}

void gwflowclass::PrepareStep() {
    // With a single layer planned_layer_ is still 1 from the last step. Without this reset and the
    // one in CalcTransmissivities, SolveLayer(1) would sweep with the old plan.
    planned_layer_ = 0;
    const int L = section.layers;
    const fq::gw_start_heads surface{shared.elevation, shared.distance, ponds_in_use == 1 ? shared.ponding : nullptr};
    const double dt_s = StepSeconds();
    // Everything here reads and writes row r only: one pass over the rows.
    fq::ParallelFor(1, nrows, static_cast<long>(ncols) * L, [&](long row) {
        const int r = static_cast<int>(row);
        // The leakage from the heads the last step left.
        for (int l = 1; l < L; ++l)
            fq::LeakageRow(geometry, layers[static_cast<std::size_t>(l)], layers[static_cast<std::size_t>(l) + 1], r);
        // Compares with the baseflow grid as it stands before WriteBaseflow replaces it, and must
        // precede LowerStartHeadsRow, which applies the result to layer 1.
        column_exchange.CarryShortfallRow(geometry, shared.baseflow, dt_s, r);
        // Just layer 1 is given the surface data and so follows the soil model's level; the layers
        // below get null. This changes heads, which is why the leakage of all layers is computed
        // before it.
        for (int l = 1; l <= L; ++l)
            fq::StartHeadsRow(geometry, layers[static_cast<std::size_t>(l)], l == 1 ? &surface : nullptr, r);
        column_exchange.LowerStartHeadsRow(geometry, layers[1], r);
    });
}

void gwflowclass::CalcTransmissivities() {
    planned_layer_ = 0;  // the sweeps' plan holds the conductances
    fq::ParallelFor(1, nrows, static_cast<long>(ncols) * section.layers, [&](long r) {
        for (int l = 1; l <= section.layers; ++l)
            fq::TransmissivityRow(geometry, layers[static_cast<std::size_t>(l)], static_cast<int>(r));
    });
}

// Gathers pointers into geometry and layers, so the result is good only while neither is replaced.
// It is cheap enough to build anew for each sweep.
fq::gw_sweep_input gwflowclass::SweepInput(int l) const {
    fq::gw_sweep_input in;
    in.geometry = &geometry;
    // The method is const, yet the sweeps write new heads into the layer, hence the cast.
    in.layer = const_cast<fq::gw_layer*>(&layers[static_cast<std::size_t>(l)]);
    in.first = &layers[1];
    // Null for the top layer, which has no layer above to leak from.
    in.leak_above = l > 1 ? layers[static_cast<std::size_t>(l) - 1].leakage : nullptr;
    in.alpha = section.alpha;
    in.sor = section.sor;
    in.dt_s = StepSeconds();
    return in;
}

// Changes state: each call may advance the trial counter, so call it once per solve and keep the
// answer. With 2 ms for pipelined and 3 ms for serial sweeps, 49 calls return true, the 50th
// returns false and the count starts again.
bool gwflowclass::PipelinedNext() {
    if (sweeps != sweep_order::fastest) return sweeps == sweep_order::pipelined;
    // Untimed orders first; then the faster, the slower again every 50th
    // choice, since the load of the machine changes.
    constexpr long kTrialEvery = 50;
    if (timing_.pipelined == 0.0) return true;
    if (timing_.serial == 0.0) return false;
    const bool faster = timing_.pipelined <= timing_.serial;
    if (++timing_.since_trial < kTrialEvery) return faster;
    timing_.since_trial = 0;
    return !faster;
}

void gwflowclass::TimeSweeps(bool pipelined, double seconds, int count) {
    // A fixed order needs no timing, and a count of zero would divide by zero.
    if (sweeps != sweep_order::fastest || count < 1) return;
    // The floor keeps a measured time above zero, which PipelinedNext takes to mean not timed yet.
    const double per_sweep = std::max(seconds / count, 1e-9);
    double& t = pipelined ? timing_.pipelined : timing_.serial;
    // The first measurement is taken whole, later ones are smoothed: 2.0 ms followed by 3.0 ms
    // gives 2.3 ms, so one disturbed solve shifts the choice just a little.
    t = t == 0.0 ? per_sweep : 0.7 * t + 0.3 * per_sweep;
}

// Replaces the plan of whichever layer was there before. The layer number is set after all rows
// are done.
void gwflowclass::PlanLayer(int l) {
    const fq::gw_sweep_input in = SweepInput(l);
    fq::ParallelFor(1, nrows, ncols, [&](long r) { sweep_rows_.PlanRow(in, static_cast<int>(r)); });
    planned_layer_ = l;
}

// Repeated calls for the same layer reuse its plan, as long as no transmissivities are computed in
// between.
double gwflowclass::RelaxLayer(int l) {
    if (planned_layer_ != l) PlanLayer(l);
    const fq::gw_sweep_input in = SweepInput(l);
    const bool pipelined = PipelinedNext();
    const double start = omp_get_wtime();
    const fq::gw_sweep_result s = pipelined ? fq::SweepPipelined(in, sweep_rows_) : fq::SweepSerial(in, sweep_rows_);
    TimeSweeps(pipelined, omp_get_wtime() - start, 1);
    KeepSweepSums(s);
    return s.max_change;
}

void gwflowclass::KeepSweepSums(const fq::gw_sweep_result& s) {
    // Assigned and not added up, so the figures describe the latest sweep, not the whole solve.
    iteration.factor_sum = s.factor_sum;
    iteration.factor_count = s.factor_count;
    iteration.max_change = s.max_change;
}

double gwflowclass::CountOscillations(int l) {
    const fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
    const double e = section.maxerror_allowed;
    // Each thread writes just the slot of its own row. The sums are then formed serially in row
    // order, so rounding does not depend on the number of threads.
    fq::ParallelFor(1, nrows, ncols, [&](long r) {
        oscillation_rows_[static_cast<std::size_t>(r)] = fq::OscillationsRow(geometry, g, e, static_cast<int>(r));
    });
    iteration.oscillations = 0;
    iteration.amplitude_sum = 0.0;
    iteration.amplitude_max = 0.0;
    for (int r = 1; r <= nrows; ++r) {
        const fq::gw_oscillations& o = oscillation_rows_[static_cast<std::size_t>(r)];
        iteration.oscillations += o.count;
        iteration.amplitude_sum += o.amplitude_sum;
        iteration.amplitude_max = std::max(iteration.amplitude_max, o.amplitude_max);
    }
    return static_cast<double>(iteration.oscillations);
}

bool gwflowclass::ProgressDue() const {
    return !omp_in_parallel() && fq::ProgressLineDue(output_interval, current_hour, hour_shift);
}

void gwflowclass::SolveLayer(int l) {
    iteration = gw_iteration{};
    const bool pipelined = PipelinedNext();
    fq::gw_solve_limits limits;
    limits.maxiter = section.maxiter;
    limits.maxerror = section.maxerror_allowed;
    fq::gw_solve_result solved;
    if (pipelined) {
        // The plan and every sweep in one parallel region.
        limits.plan = planned_layer_ != l;
        solved = fq::SolvePipelined(SweepInput(l), sweep_rows_, limits);
        planned_layer_ = l;
    } else {
        if (planned_layer_ != l) PlanLayer(l);
        solved = fq::SolveSerial(SweepInput(l), sweep_rows_, limits);
    }
    iteration.sweeps = solved.sweeps;
    TimeSweeps(pipelined, solved.seconds, solved.sweeps);
    KeepSweepSums(solved.last);
    // Stands before the early return so that iteration is complete even at steps that print no
    // line.
    iteration.oscillations = static_cast<long long>(CountOscillations(l));
    if (!ProgressDue()) return;
    const bool adaptive = section.sor <= 0.0;
    // The adaptive factor varies by cell, so the line shows the last sweep's mean: a sum of 180
    // over 120 counted factors gives 1.5. With none counted it shows 1.
    const double factor = adaptive ? (iteration.factor_count > 0.0 ? iteration.factor_sum / iteration.factor_count : 1.0)
                                   : section.sor;
    const double average =
        iteration.oscillations > 0 ? iteration.amplitude_sum / static_cast<double>(iteration.oscillations) : 0.0;
    std::ostringstream s;
    s << "GWlevel " << l << ", Steps " << iteration.sweeps << " err " << iteration.max_change << ", SOR " << factor
      << ", osc. at " << iteration.oscillations << " points (av: " << average << ", max " << iteration.amplitude_max
      << ")\n";
    fq::WriteLocked(*out, s.str());
}

// Needs the final heads of every layer, so it follows the last SolveLayer.
void gwflowclass::CalcFlows() {
    fq::ParallelFor(1, nrows, static_cast<long>(ncols) * section.layers, [&](long r) {
        for (int l = 1; l <= section.layers; ++l)
            fq::FlowRow(geometry, layers[static_cast<std::size_t>(l)], static_cast<int>(r));
    });
}

void gwflowclass::WriteBaseflow() {
    column_exchange.Exchange(geometry, layers[1], soil_columns, section.alpha, StepSeconds(), shared.baseflow);
}

void gwflowclass::RecordControlPoint() {
    if (!control_points) return;
    float* values = control_points->Append(current_year, current_month, current_day, current_hour);
    for (int l = 1; l <= section.layers; ++l)
        fq::GwControlPointValues(geometry, layers[static_cast<std::size_t>(l)], shared.baseflow, section.control_row,
                                 section.control_col, values + 6 * (l - 1));
    // Emptied as soon as it is full, so the next Append finds room.
    if (control_points->Full()) WriteControlPointFile();
}

void gwflowclass::CreateBoundaryStatistic() {
    // Runs once at most. Without the optional line there is no file name, the pointer stays null
    // and CollectBoundaryOutflow does nothing.
    if (boundary_statistic || boundary_file.empty()) return;
    boundary_statistic =
        fq::CreateZoneSeries(*this, registry_, capacity_, boundary_zones, boundary_file, boundary_code, 6,
                             "outflow across the fixed heads [mm per zone] ", object_name);
}

void gwflowclass::CollectBoundaryOutflow() {
    if (!boundary_statistic || !boundary_statistic->IsOn()) return;
    boundary_statistic->StartStep();
    // Blocks of rows in parallel, added in block order: the same sums on
    // any number of threads.
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    // The order is fixed: open the step, open the blocks, add cells, merge the blocks, end the
    // step.
    boundary_statistic->StartBlocks(blocks);
    fq::ParallelForEachDomainCellInBlocks(fq::DomainOf({reference_grid, nrows, ncols, nodata}), blocks,
                                          [&](int b, int r, int c) {
        // Compared as floats: a code outside the map has no zone.
        const float code = reference_grid[r][c];
        // Written as a negated range so that a code that is not a number is turned away too,
        // before it is used as an index.
        if (!(code >= 0.0f && code <= static_cast<float>(largest_zone_code))) return;
        const int z = zone_code_index[static_cast<int>(code)];
        if (z < 0 || z > number_of_zones) return;
        const double area = geometry.Dx(r, c) * geometry.Dy(r, c);
        // Turns a volume into a depth over the cell: 5 m3 from a cell of 100 m by 100 m is 0.5 mm.
        boundary_statistic->AddCellToBlock(b, r, c, z, 1000.0 * column_exchange.BoundaryOutflow(r, c) / area);
    });
    boundary_statistic->AddBlocks();
    boundary_statistic->EndStep(current_year, current_month, current_day, current_hour);
}

void gwflowclass::WriteOutput() {
    CollectBoundaryOutflow();
    for (int l = 1; l <= section.layers; ++l) {
        const gw_layer_entries& e = entries[static_cast<std::size_t>(l)];
        WriteGridsByCode(e.head);
        WriteGridsByCode(e.flow_x);
        WriteGridsByCode(e.flow_y);
    }
    // Closes the tracers' statistics step that DecayTracers opened, so it must follow
    // TransportTracers.
    EndTracerStep();
}
