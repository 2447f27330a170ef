/*
 * Sets up the surface routing model, passes it arrays and takes it down again. The constructor
 * reads the control file section, registers the model's grids, creates its statistics and looks up
 * the grids of others. SetupTracers then sizes what depends on tracers and zones: the travel-time
 * zones, the tracer grids and the five runoff arrays. SetQD and SetQI must come after it, because
 * it points QD and QI at the model's own arrays. At the end ReleaseTracers takes the storage
 * section while the runoff arrays still exist, and Release writes it before the grids go. With
 * method 0 the entry points do next to nothing.
 */
#include "lateral/surfrout.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "framework/numbered_label.h"
#include "framework/travel_time_shares.h"
#include "framework/capture_status.h"
#include "framework/cell_zone.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/run_log.h"
#include "framework/submodel_grids.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/vegetation_layers.h"
#include "lateral/surface_flow_geometry.h"
#include "framework/zone_series.h"
#include "lateral/land_surface_grids.h"

namespace {

constexpr fq::full_table_message kNoFreeGrid{"no free grid anymore, allowed number of grids is ", "!\n"};

}  // namespace

// Makes one row for each of 0..tracers with zones 0..zones, all 0: 2 tracers and 5 zones give 3
// rows of 6 floats. The pointers refer to the rows of this very object, so a plain copy of it
// would still point into the source.
void surfrout_runoff::Allocate(int tracers, int zones) {
    rows.assign(static_cast<std::size_t>(tracers) + 1, std::vector<float>(static_cast<std::size_t>(zones) + 1, 0.0f));
    // The pointers are collected only once every row has its final size; a later resizing of rows
    // would leave them dangling.
    pointers.clear();
    for (std::vector<float>& r : rows) pointers.push_back(r.data());
}

// A non-zero status or a method of 0 after the base constructor leaves the object without inputs,
// grids and statistics. Everything else runs inside the callback, where failures are thrown as
// error codes.
surfaceroutingclass::surfaceroutingclass(int& status, std::ostream& os, statistics_registry* registry,
                                         int capacity, const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "surfrout"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        // The driver wires only a positive method: a negative one would step
        // without the soil model's arrays.
        if (method < 0) {
            *out << control_file_path << ", section [" << object_name << "]: method " << method
                 << " is none of 0 (off) or 1 and above (on)\n";
            throw fq::kControlFileError;
        }
        // The order matters: the land use check needs the layer count and the grids looked up
        // here, and RegisterGrids needs the elevation from here and the stack names and write
        // codes from ReadSection.
        LookUpInputs();
        CheckLanduseIndices();
        ReadSection();
        fq::CloseControlFile(*this, control_file_path, {"error opening ", "error closing control file \"", "\"\n"});
        RegisterGrids();
        static const char* const kEntities[kSurfroutStatistics] = {
            "Direct_Discharge_Surface_Routing", "Interflow_Surface_Routing", "Baseflow_Surface_Routing",
            "Total_Runoff_Surface_Routing"};
        // The entity names stand in the order of surfrout_statistic_id, so the index picks both.
        // The total runoff gets precision 6, its three parts 5.
        for (int s = 0; s < kSurfroutStatistics; ++s)
            CreateStatistic(statistics[static_cast<std::size_t>(s)], kEntities[s], s == kQGSR ? 6 : 5);
        CreateStatistic(storage_statistic, "Storage_Surface_Routing", 5);
        inputs.directflow = fq::RequiredGrid(*this, fq::labels::kDirectflow);
        inputs.interflow = fq::RequiredGrid(*this, fq::labels::kInterflow);
        inputs.river_depth = fq::RequiredGrid(*this, fq::labels::kRiverDepth);
        inputs.river_width = fq::RequiredGrid(*this, fq::labels::kRiverWidth);
        inputs.river_links = fq::RequiredGrid(*this, fq::labels::kRiverLinks);
        const int ft = GetGridIndex(fq::labels::kFlowTimes);
        // The name is that of the flow times grid even where the intervals come from the other
        // one; InitFlowTimeZones puts it in its error message.
        inputs.flow_times_file = gridinfo[ft].file_name;
        // The soil model's intervals of the travel times; without them the
        // grid given is read as intervals.
        const int intervals = FindGridIndex(fq::labels::kFlowTimeIntervals);
        inputs.flow_time_intervals = gridinfo[intervals > 0 ? intervals : ft].grid;
        // Comes last, so that the state is set only when no step before it has thrown.
        SetState(1);
    });
    // An error thrown while the section is read skips the close above; this call covers that case.
    fq::CloseControlFileQuietly(*this);
}

// The layer count has to be known first, as the lookup takes it to find the land use and coverage
// grids of each layer.
void surfaceroutingclass::LookUpInputs() {
    vegetation_layers = fq::VegetationLayers(multilayer_table);
    fq::LookUpLandSurfaceGrids(*this, vegetation_layers, inputs);
}

// Checks layer M, the last one, and stops at the first domain cell without an entry in the land
// use table, so that a bad code is reported with its row and column before any step uses it.
void surfaceroutingclass::CheckLanduseIndices() {
    const int M = vegetation_layers;
    // Element 0 of the table supplies the number of entries. Without a table the count is 0, the
    // accepted range 1 <= v < 1 is empty and the first domain cell is refused.
    const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    float** lu = inputs.landuse[static_cast<std::size_t>(M)];
    fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents), [&](int r, int c) {
        const float v = lu[r][c];
        // The upper bound is open at count + 1, so fractions above the last code still pass: with
        // 20 entries 20.9 is accepted, 21 and 0.5 are not. A NaN fails both comparisons and is
        // reported as well.
        if (v >= 1.0f && v < static_cast<float>(count) + 1.0f) return;
        *out << "landuse" << M << " grid " << gridinfo[FindGridIndex(fq::Numbered(fq::labels::kLanduse, M))].file_name
             << ": row " << r << ", column " << c << " holds " << v
             << ", which is no entry of the land use table (1 to " << count << ") for " << object_name << "\n";
        throw fq::kGridCodeNoEntry;
    });
}

// Each call reads on from where the one before stopped, so the order of the calls is the order of
// the section's lines; moving one shifts all values after it. The weights stack has no lines here.
void surfaceroutingclass::ReadSection() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    surfrout_settings& s = settings;
    ReadValue(f, s.flowpath_method, "method for flowpath-calculation ", rest);
    static const char* const kStatistics[kSurfroutStatistics] = {
        "name of the statistics for direct runoff from surface routing (QDSR) ",
        "name of the statistics for interflow from surface routing (QISR) ",
        "name of the statistics for baseflow from surface routing (QBSR) ",
        "name of the statistics for total runoff from surface routing (QGSR) "};
    // One line per statistic, file name and code together, in the order of surfrout_statistic_id.
    for (int k = 0; k < kSurfroutStatistics; ++k)
        ReadPair(f, statistics[static_cast<std::size_t>(k)].file_name, statistics[static_cast<std::size_t>(k)].code,
                 kStatistics[k], rest);
    ReadValue(f, stacks[kVelocity].file_name, "name of the surface-routing-velocity-stack, ", rest);
    ReadValue(f, stacks[kVelocity].write_code, "Writegrid for surface-routing-velocity-stack, ", rest);
    ReadValue(f, stacks[kFluxes].file_name, "name of the surface-routing-fluxes-stack, ", rest);
    ReadValue(f, stacks[kFluxes].write_code, "Writegrid for surface-routing-fluxes-stack, ", rest);
    ReadInRange(f, s.anl_max_error, "maximum iteration error for A_NL [m] in ", rest, fq::kNonNegative);
    // 0 steps leave the wake length at its first estimate.
    ReadCountInRange(f, s.anl_max_steps, "maximum iteration steps for A_NL in ", rest, 0, LONG_MAX);
    // An error of 0 is allowed: the velocity iteration then goes on until two successive
    // velocities are equal or the steps run out.
    ReadInRange(f, s.velocity_max_error, "maximum iteration error [m/s] for velocity in ", rest, fq::kNonNegative);
    // Without a step the velocity would never be computed.
    ReadCountInRange(f, s.velocity_max_steps, "maximum iteration steps for velocity in ", rest, 1, LONG_MAX);
    ReadInRange(f, s.min_substep, "minimum sub time step [s] in ", rest, fq::kNonNegative);
    // A sub-step of no length would never end a step.
    ReadInRange(f, s.max_substep, "maximum sub time step [s] in ", rest, fq::kPositive);
    // Stands directly behind the reading of the maximum, because the place it reports is the line
    // of the last entry read.
    fq::CheckOrder(*out, s.min_substep, s.max_substep,
                   ControlPlace("minimum and maximum sub time step [s] in ", LineOfLastEntry(f, rest)),
                   fq::kControlFileError);
    ReadInRange(f, s.min_crop_depth, "minimum flow depth to take into account the roughness of the crops [m] in ",
                rest, fq::kNonNegative);
    // No range is asked for: DirectionFlow uses the factor only above 1, so a value such as 0.5
    // leaves the flow unconcentrated, with m = 1.
    ReadValue(f, s.concentration_factor, "Concentration factor [1/1] in ", rest);
    ReadValue(f, readgrid, "read control parameter for storage grids for ", rest);
    ReadStorageStatisticLine();
}

// Has to be the last thing read from the section. Without the line the name stays empty and the
// code 0, and the statistic is created with these.
void surfaceroutingclass::ReadStorageStatisticLine() {
    // Optional: without its keyword the statistic is off and whatever
    // follows the section's lines stays unread.
    if (!fq::TakeKeywordLine(control_file, kStorageStatisticKeyword)) return;
    // The keyword is already consumed, so the pair is the rest of that line: from
    // "storage_statistic surfstorage.stat 2024" the name becomes surfstorage.stat and the code
    // 2024.
    ReadPair(control_file, storage_statistic.file_name, storage_statistic.code,
             "name of the statistics for the water stored by surface routing (STORSR) ", line_buffer);
}

// An index of 0 or less means not found; the label then stands in for the file name, so that the
// message of CheckSubbasins still names something.
std::string surfaceroutingclass::GridFileOf(const std::string& label) {
    const int i = FindGridIndex(label);
    return i > 0 ? gridinfo[i].file_name : label;
}

// A label found at entry 12 gives index -12 and the existing grid with its values untouched;
// domain_value counts only for a grid made here, whose index is the one MakeGrid stores. The sign
// is thus what tells a borrowed grid from an own one.
surfrout_grid surfaceroutingclass::UseOrMake(const std::string& label, float domain_value) {
    surfrout_grid g;
    if (const int found = FindGridIndex(label); found > 0) {
        g.index = -found;
        g.grid = gridinfo[found].grid;
        return g;
    }
    g.grid = MakeGrid(label, "", 0, domain_value, &g.index);
    return g;
}

// The search for a free entry goes by owned_.next_entry, which the callers set beforehand:
// RegisterGrids to 1, SetupTracerGrids to the first free entry.
float** surfaceroutingclass::MakeGrid(const std::string& label, const std::string& file_name, int write_code,
                                      float domain_value, int* entry) {
    return owned_.Own(
        *this, label, file_name, write_code,
        [&](int r, int c) { return fq::InDomain(reference_grid, r, c, nodata) ? domain_value : nodata; },
        kNoFreeGrid, entry);
}

void surfaceroutingclass::RegisterGrids() {
    static const char* const kLabels[3] = {fq::labels::kSurfaceRoutingVelocity, fq::labels::kSurfaceRoutingFluxes,
                                           fq::labels::kSurfaceRoutingWeights};
    // The grids of one level take the entries after the stacks.
    owned_.next_entry = 1;
    for (int k = 0; k < 3; ++k) {
        surfrout_stack& s = stacks[static_cast<std::size_t>(k)];
        // The section names no file for the weights, so they are registered without a name and
        // with write code 0. The comma joins both assignments under the one condition.
        if (k == kWeights) s.file_name.clear(), s.write_code = 0;
        // Every level starts at 0 in the domain, none left undefined.
        s.grid = owned_.OwnStack(
            *this, kLabels[k], s.file_name, s.write_code, kStackLevels,
            [&](int r, int c) { return fq::InDomain(reference_grid, r, c, nodata) ? 0.0f : nodata; }, kNoFreeGrid,
            &s.levels, &s.index);
    }
    water_depth.grid = MakeGrid(fq::labels::kSurfaceRoutingTotalInput, "", 0, 0.0f, &water_depth.index);
    // Must be asked before UseOrMake, which registers the label when it is missing; afterwards it
    // would be found in either case.
    const bool curvature_given = FindGridIndex(fq::labels::kPlanCurvature) > 0;
    plan_curvature = UseOrMake(fq::labels::kPlanCurvature, 0.0f);
    // Only a curvature grid made here is computed from the elevation; one that was given keeps its
    // values.
    if (!curvature_given)
        fq::PlanCurvatureGrid(inputs.elevation, plan_curvature.grid, nrows, ncols, cellsize, nodata);
    inflow = UseOrMake(fq::labels::kSurfaceRoutingQIn, 0.0f);
    outflow = UseOrMake(fq::labels::kSurfaceRoutingQOut, 0.0f);
    // Without a given grid every domain cell gets 0.9 N/m2, the same value direction_flow_input
    // starts with.
    critical_shear = UseOrMake(fq::labels::kCriticalShearStress, 0.9f);
}

// Needs the file name and code in s, so ReadSection has to come first.
void surfaceroutingclass::CreateStatistic(surfrout_statistic& s, const char* entity, int precision) {
    s.series =
        fq::CreateZoneSeries(*this, registry_, capacity_, s.zones, s.file_name, s.code, precision, entity, object_name);
}

// The travel-time zones come first, then the tracer grids where there are tracers, then the runoff
// arrays. These are allocated even without tracers, with row 0 alone.
void surfaceroutingclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                       int capacity) {
    SetupTracersWith(status, count, table, registry, capacity, [&] {
        InitFlowTimeZones();
        if (tracer_count > 0) SetupTracerGrids();
        const int N = number_of_zones;
        for (surfrout_runoff& a : runoff_) a.Allocate(tracer_count, N);
        // The pointers are taken after Allocate, which replaces the row storage. Any array set
        // earlier through SetQD or SetQI is dropped here.
        QD = runoff_[0].Get();
        QDd = runoff_[1].Get();
        QI = runoff_[2].Get();
        QIi = runoff_[3].Get();
        Qg = runoff_[4].Get();
    });
}

// Both tables are sized tracer_count + 1 so that the tracer number is the index; element 0 stays
// empty. The inflow and concentration grids are borrowed, and only a missing silting-up storage is
// made here.
void surfaceroutingclass::SetupTracerGrids() {
    tracer_grids.assign(static_cast<std::size_t>(tracer_count) + 1, surfrout_tracer_grids{});
    tracer_inflow.assign(static_cast<std::size_t>(tracer_count) + 1, nullptr);
    // From the first free entry on; a full table stops here even when every
    // grid is found.
    owned_.next_entry = fq::TakeFreeGridEntry(*out, gridinfo, 1, kNoFreeGrid);
    // Starts as found and falls to 0 as soon as one tracer's storage is missing, so it stays 1
    // only when all of them are there.
    siltingup_grids_found = 1;
    for (int t = 1; t <= tracer_count; ++t) {
        surfrout_tracer_grids& g = tracer_grids[static_cast<std::size_t>(t)];
        tracer_inflow[static_cast<std::size_t>(t)] = tracer_records[t].flux_grid;
        g.conc_qd = gridinfo[GetGridIndex(fq::labels::kConcQdPrefix + std::to_string(t) + "_")].grid;
        g.conc_qi = gridinfo[GetGridIndex(fq::labels::kConcQiPrefix + std::to_string(t) + "_")].grid;
        const std::string label = fq::TracerStorageLabel(t, fq::labels::kSiltingUpModel);
        // An index of -1 marks a found grid here, unlike surfrout_grid, which keeps the negated
        // entry.
        if (const int found = FindGridIndex(label); found > 0) {
            g.siltingup = gridinfo[found].grid;
            g.siltingup_index = -1;
            // Written at the end as this model leaves it.
            gridinfo[found].end_state_later = true;
            continue;
        }
        siltingup_grids_found = 0;
        const tracer_info& info = tracer_info_table[t];
        // The silting-up storage under the name the silting-up model gives
        // it, not this model's own storage file.
        g.siltingup = MakeGrid(label, fq::TracerFileName(info.path, info.name, "SiltingUpModel", info.gridext),
                               info.gridcode, 0.0f, &g.siltingup_index);
    }
}

// Goes over the domain twice: first for the longest interval of each zone, which sizes the tables,
// then to add each cell to its interval's entry. A zone with cells of 1.0, 2.2 and 3.7 gets the
// length 3 and one cell in each of the entries 1, 2 and 3.
void surfaceroutingclass::InitFlowTimeZones() {
    if (method == 0) return;
    *out << "looking for longest flow travel time\n";
    const int N = number_of_zones;
    maxzeit.assign(static_cast<std::size_t>(N) + 1, 0.0f);
    float** ft = inputs.flow_time_intervals;
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ForEachDomainCell(domain, [&](int r, int c) {
        const float f = std::floor(ft[r][c]);
        // The negated test refuses NaN along with small values; 0.9 is floored to 0 and refused
        // too. Without it the second pass could use an index below 1.
        if (!(f >= 1.0f)) {
            *out << "Error in flow-travel-time grid " << inputs.flow_times_file << ": row " << r << ", column "
                 << c << " holds the interval " << ft[r][c] << ", intervals start at 1!\n";
            throw fq::kResultFileFailed;
        }
        float& longest = maxzeit[static_cast<std::size_t>(fq::ZoneOf(zone_code_index, reference_grid, r, c))];
        if (f > longest) longest = f;
    });
    std::vector<int> intervals(static_cast<std::size_t>(N) + 1, 0);
    for (int i = 1; i <= N; ++i) intervals[static_cast<std::size_t>(i)] = static_cast<int>(maxzeit[static_cast<std::size_t>(i)]);
    zoneFZT_QD.Allocate(tracer_count, intervals);
    zoneFZT_QI.Allocate(tracer_count, intervals);
    for (int r = 1; r <= nrows; ++r) {
        fq::ForEachDomainCellInRow(domain, r, [&](int rr, int c) {
            const int z = fq::ZoneOf(zone_code_index, reference_grid, rr, c);
            // The cast cuts off the fraction like the floor in the first pass, as every value is
            // at least 1 by now; the index therefore never exceeds the zone's longest interval.
            zone_record& e = zoneFZT_QD.Entries(0, z)[static_cast<int>(ft[rr][c])];
            // Both sums take the cell's weight, which is 1 for every cell when there are no cell
            // weights.
            e.n += Weight(rr, c);
            e.RelCellSum += Weight(rr, c);
        });
        *out << ".";
    }
    *out << "\n";
    ShareFlowTimeZones();
    // Interflow starts with the weights of the direct runoff, so that every
    // cell's interflow counts against the whole zone from the first step.
    zoneFZT_QD.CumulateWeights();
    zoneFZT_QI.TakeStartWeights(zoneFZT_QD);
}

// Reads the lengths back from the direct runoff's zones. The setup only points to the local vector
// of lengths, so it must not be kept beyond the call.
void surfaceroutingclass::ShareFlowTimeZones() {
    std::vector<int> intervals(static_cast<std::size_t>(number_of_zones) + 1, 0);
    for (int z = 1; z <= number_of_zones; ++z) intervals[static_cast<std::size_t>(z)] = zoneFZT_QD.Intervals(z);
    fq::travel_time_share_setup s;
    s.zones = zone_table;
    s.count = number_of_zones;
    s.tracers = tracer_count;
    s.intervals = &intervals;
    s.flow_times_file = inputs.flow_times_file;
    fq::ShareTravelTimes(*out, zoneFZT_QD, zoneFZT_QI, s);
}

// Null is the normal answer while the model is off. While it is on, a call before SetupTracers or
// after ReleaseTracers finds no array and throws, instead of handing on a null pointer.
runoff_array surfaceroutingclass::GetQg() {
    if (method == 0) return nullptr;
    if (Qg == nullptr || Qg[0] == nullptr) {
        *out << (Qg == nullptr ? "Qg" : "Qg[0]")
             << " (surface routing) not initialized (may be, tracer module not linked? -> programmers error!)\n";
        throw fq::kZonesDoNotFit;
    }
    return Qg;
}

// Like the other setters it ignores the call while the model is off and otherwise keeps just the
// pointer: the array belongs to the caller and must live as long as the steps use it.
void surfaceroutingclass::SetQBb(runoff_array qbb) {
    if (method != 0) QBb = qbb;
}
// The runoff is only referred to, while the subbasin flags are moved in and belong to the model
// from then on.
void surfaceroutingclass::SetGlacierOutflow(const_runoff_array soil_runoff, std::vector<char> glacier_subbasins) {
    if (method == 0) return;
    glacier_runoff_ = soil_runoff;
    glacier_subbasins_ = std::move(glacier_subbasins);
}
// Replaces the model's own interflow array, which stays allocated in runoff_ until ReleaseTracers.
void surfaceroutingclass::SetQI(runoff_array qi) {
    if (method != 0) QI = qi;
}
void surfaceroutingclass::SetQD(runoff_array qd) {
    if (method != 0) QD = qd;
}
void surfaceroutingclass::SetKelsqd(recession_array k) {
    if (method != 0) kelsqd = k;
}
void surfaceroutingclass::SetKelsqi(recession_array k) {
    if (method != 0) kelsqi = k;
}

// Compares position by position: zone codes 1, 2, 5 against subbasins 1, 5, 2 fail at the second
// record although the sets are equal, because the soil model's arrays are read by position.
void surfaceroutingclass::CheckSubbasins(const zone_record* subbasins, int count) {
    if (method == 0) return;
    bool same = count == number_of_zones;
    // With unequal counts the loop does not start, so neither table is read past its end.
    for (int z = 1; same && z <= count; ++z) same = subbasins[z].zonenwert == zone_table[z].zonenwert;
    if (same) return;
    *out << object_name << " routes the zones of the zone grid (" << number_of_zones
         << "), but the soil model's runoff comes for its own subbasins (" << count
         << "); both zone grids must hold the same codes: " << (gridinfo != nullptr ? gridinfo[1].file_name : "")
         << " and " << GridFileOf(fq::labels::kSubbasins) << "\n";
    throw fq::kControlFileError;
}

// The null tests are needed for statistics without a series and for a call before the tracers are
// set up.
void surfaceroutingclass::FlushStatistics() {
    if (method == 0) return;
    for (surfrout_statistic& s : statistics)
        if (s.series) s.series->Flush();
    if (storage_statistic.series) storage_statistic.series->Flush();
    if (tracer_records != nullptr)
        for (int t = 1; t <= tracer_count; ++t)
            if (tracer_records[t].statistics) tracer_records[t].statistics->Flush();
}

// The section is kept only while still empty: Release calls this again, and a second pass would
// otherwise take it from arrays that are already gone.
void surfaceroutingclass::ReleaseTracers() {
    if (method == 0) return;
    if (storage_section_.empty()) KeepStorageSection();
    for (surfrout_runoff& a : runoff_) a = surfrout_runoff{};
    // Clears the pointers to the model's own arrays just freed, and also those set from outside,
    // which are merely forgotten.
    QD = QDd = QI = QIi = Qg = nullptr;
    teilmodellklasse::ReleaseTracers();
}

// Frees the grids made here through owned_; for the grids found in gridinfo only the reference is
// cleared. The pointers are reset afterwards so that none leads to a freed grid.
void surfaceroutingclass::ReleaseGrids() {
    owned_.Release(*this);
    for (surfrout_stack& s : stacks) {
        s.levels = nullptr;
        s.grid = nullptr;
        s.index = 0;
    }
    for (surfrout_grid* g : {&water_depth, &plan_curvature, &inflow, &outflow, &critical_shear}) *g = surfrout_grid{};
    tracer_grids.clear();
    tracer_inflow.clear();
}

// A failure to write the storage content is held back until everything is released, then thrown
// on. Writing comes before the travel-time zones and grids are dropped.
void surfaceroutingclass::Release() {
    int failed = 0;
    if (method > 0) {
        ReleaseTracers();
        try {
            WriteStorageContent();
        } catch (int code) {
            failed = code;
        }
        for (surfrout_statistic& s : statistics) {
            // Each series is ended by Destroy before the pointer is reset, and its zone records
            // are cleared after that.
            if (s.series) s.series->Destroy();
            s.series.reset();
            s.zones.clear();
        }
        if (storage_statistic.series) storage_statistic.series->Destroy();
        storage_statistic.series.reset();
        storage_statistic.zones.clear();
        maxzeit.clear();
        zoneFZT_QD = travel_time_zones{};
        zoneFZT_QI = travel_time_zones{};
        ReleaseGrids();
        // Drops the references only, as the looked-up grids belong to others.
        inputs = surfrout_inputs{};
    }
    QBb = nullptr;
    kelsqd = kelsqi = nullptr;
    teilmodellklasse::Release();
    // Thrown after the base class release, so that the caller learns of the failed write without
    // anything being left unreleased.
    if (failed != 0) throw failed;
}
