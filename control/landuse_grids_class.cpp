/*
 * Keeps one set of land-use parameter grids per vegetation layer and refreshes them from the
 * land-use table during the run. CreateLanduseLayerGrids splits the multilayer land-use grid into
 * one code grid per layer; InitLanduseGrids needs those code grids, registers the parameter grids
 * and fills them for the start date. UpdateLanduseGrids then runs at each step: it sums
 * temperature if a land use has dynamic phenology, and at the step closing the day UpdateDay
 * advances phenology before computing the day's values. The layer vectors count from 1 and hold
 * plain pointers to cells that are also attached to entries of d_.gridinfo.
 */
#include "control/landuse_grids_class.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <string>
#include <utility>

#include "control/defltuzr.h"
#include "control/dynamic_phenology.h"
#include "control/fix_point_elevation.h"
#include "control/landuse_calendar.h"
#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/held_files.h"
#include "framework/parallel_rows.h"
#include "framework/submodel_grids.h"
#include "framework/vegetation_layers.h"

namespace {
// A cell of the land-use update computes several series from their fix
// points: worth about a hundred cheap cells in the parallel loops.
constexpr long kLanduseCellWork = 100;

// Builds the label of a layer's grid by appending the number, so "x" and 2 give "x2". Registration
// and later lookups must both go through the same form, because a layer's grid is found again by
// this text alone.
std::string numbered(const char* label, int n) { return std::string(label).append(std::to_string(n)); }

void fill_grid(float** g, int nrows, int ncols, float v) {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) g[r][c] = v;
}

}  // namespace

fq::grid_domain landuse_grids_class::Domain() const {
    return fq::DomainOf({d_.zone_grid, d_.nrows, d_.ncols, d_.nodata});
}

// Registers the entry before allocating the cells, so a throw from the registration leaves no
// matrix behind. The entry's index is the value of next on entry; next is advanced only after the
// cells are attached, so callers can register several grids in a row with the same counter.
float** landuse_grids_class::RegisterLanduseGrid(int& next, const std::string& label, int write_code) {
    d_.RegisterGrid(next, label, nullptr, nullptr, 1, label, write_code);
    ++d_.grid_count;
    float** g = d_.matrix<float>(1, d_.nrows, 1, d_.ncols);
    d_.gridinfo[next].grid = g;
    ++next;
    return g;
}

// Index 0 from FindGridIndex means that the label is unknown, and only then is a new grid made and
// next advanced. A grid found under the label keeps its contents, which is how state registered
// earlier carries on. Callers use the registered flag to decide whether they have to fill in
// starting values.
float** landuse_grids_class::TakeOverOrRegister(int& next, const std::string& label, int write_code, bool* registered) {
    const int i = d_.FindGridIndex(label);
    if (registered != nullptr) *registered = i == 0;
    if (i == 0) return RegisterLanduseGrid(next, label, write_code);
    if (d_.gridinfo[i].grid == nullptr) {
        *d_.out << "grid " << label << " is registered without cells\n";
        // An entry can exist with no cells attached; handing out its null pointer would only fail
        // later, in the cell loops.
        throw fq::kGridMissing;
    }
    return d_.gridinfo[i].grid;
}

// Derives the code grids of layers 1 to N from the multilayer table, whose entry 0 holds the
// number of types. Slot 0 of landuse_layer_grids keeps the undivided land-use grid. All domain
// cells are checked before the first layer is registered, so an unknown code stops the run with no
// layer grid made.
void landuse_grids_class::CreateLanduseLayerGrids() {
    d_.landuse_layer_grids.clear();
    const int index = d_.GetGridIndex(fq::labels::kLanduse);
    const int types = d_.multilayer_table[0].code;
    const int N = fq::VegetationLayers(d_.multilayer_table);
    float** landuse = d_.gridinfo[index].grid;
    // Every domain cell must name a multilayer type.
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        if (fq::LandusePosition(landuse[r][c], types) != 0) return;
        *d_.out << "land use grid " << d_.gridinfo[index].file_name << ": row " << r << ", column " << c << " holds "
                << landuse[r][c] << ", which is no entry of the multilayer land-use table\n";
        throw fq::kMultilayerCodeUnknown;
    });
    int next = d_.FirstFreeEntry();
    d_.landuse_layer_grids.assign(static_cast<std::size_t>(N) + 1, nullptr);
    d_.landuse_layer_grids[0] = landuse;
    d_.landuse_layers = N;
    for (int n = 1; n <= N; ++n) {
        char label[32];
        std::snprintf(label, sizeof label, "%s%d", fq::labels::kLanduse, n);
        float** g = RegisterLanduseGrid(next, label, 0);
        d_.landuse_layer_grids[static_cast<std::size_t>(n)] = g;
        for (int r = 1; r <= d_.nrows; ++r)
            for (int c = 1; c <= d_.ncols; ++c) {
                if (!(d_.zone_grid[r][c] > d_.nodata)) {
                    g[r][c] = d_.nodata;
                    continue;
                }
                // The cell value serves directly as the table index; the check at the top of the
                // method has already ruled out domain cells that name no entry.
                const multilayer_landuse_class& t = d_.multilayer_table[static_cast<int>(landuse[r][c])];
                // layer_codes is read from index 1, so layer n needs a size of at least n + 1.
                // With N = 3 and a type of two layers, layers 1 and 2 receive their codes and
                // layer 3 receives -9999, which marks a domain cell without this layer.
                g[r][c] = n <= t.layer_count && n < static_cast<int>(t.layer_codes.size())
                              ? static_cast<float>(t.layer_codes[static_cast<std::size_t>(n)])
                              : -9999.0f;
            }
    }
}

// Prepares the phenology state of layer n: four plain grids and, if a land use has fix points per
// cell, a stack of start times. The vectors must already have a slot for n, and the layer's code
// grid must exist, since the first fix points are chosen by land use.
void landuse_grids_class::CreatePhenologyLayerGrids(int& next, int n) {
    const std::size_t k = static_cast<std::size_t>(n);
    bool fresh = false;
    forcing_sum_grids[k] = TakeOverOrRegister(next, numbered(fq::labels::kSumOfForcingUnits, n), 0);
    // Fresh state is "not yet determined", so that the defaults of the land
    // uses apply and the first season starts by its forcing.
    pheno_start_grids[k] = TakeOverOrRegister(next, numbered(fq::labels::kPhenoStart, n), 0, &fresh);
    // Only a newly made grid is filled; one taken over already carries state that the fill would
    // wipe out.
    if (fresh) fill_grid(pheno_start_grids[k], d_.nrows, d_.ncols, -1.0f);
    chilling_sum_grids[k] = TakeOverOrRegister(next, numbered(fq::labels::kSumOfChillingUnits, n), 0, &fresh);
    if (fresh) fill_grid(chilling_sum_grids[k], d_.nrows, d_.ncols, -1.0f);
    forcing_threshold_grids[k] = TakeOverOrRegister(next, numbered(fq::labels::kForcingThreshold, n), 0, &fresh);
    if (fresh) fill_grid(forcing_threshold_grids[k], d_.nrows, d_.ncols, -1.0f);
    // Without cell fix points the layer's slot in start_time_stacks stays null, and the other
    // methods test for that before using it.
    if (!cell_fix_points) return;

    const std::string label = numbered(fq::labels::kMultipleStartTimes, n);
    const int S = fix_point_depth;
    const int i = d_.FindGridIndex(label);
    if (i != 0) {
        // A stack taken over must cover the deepest land use plus one layer: with a depth of 12 it
        // needs 13. It is used with the contents it has; the initial fix points below are written
        // only into a stack created here.
        if (d_.gridinfo[i].stack == nullptr || d_.gridinfo[i].last_layer < S + 1) {
            *d_.out << "grid " << label << " must be a stack grid of at least " << S + 1
                    << " layers for using dynamic phenology\n";
            throw fq::kGridMissing;
        }
        start_time_stacks[k] = d_.gridinfo[i].stack;
        return;
    }
    // Here the memory is allocated before the registration, because the entry receives both
    // pointers at once. Until RegisterGrid has succeeded nothing else refers to them, so the
    // handler must release both before passing the error on.
    float*** stack = d_.AllocMatrix3D(1, d_.nrows, 1, d_.ncols, S + 1);
    float** grid = nullptr;
    try {
        grid = d_.matrix<float>(1, d_.nrows, 1, d_.ncols);
        d_.RegisterGrid(next, label, grid, stack, S + 1, label, 3);
    } catch (...) {
        d_.FreeMatrix(grid, 1, d_.nrows, 1, d_.ncols);
        d_.FreeMatrix3D(stack, 1, d_.nrows, 1, d_.ncols, S + 1);
        throw;
    }
    ++d_.grid_count;
    // Only layer 1 is remembered for output at the end of the run, and only if its stack was
    // created here. The index has to be taken before next moves on.
    if (n == 1) {
        start_times_end_entry = next;
        fq::NoteOutputFile(std::string(label).append("_End"), "the start times of the land use at the run's end");
    }
    ++next;
    start_time_stacks[k] = stack;
    const int count = d_.landuse_table[0].GetCode();
    // Day of the year of the run's start, which InitialFixPoints receives together with the
    // elevation of the cell.
    const int d0 = fq::GregorianJulianDay(static_cast<int>(d_.dates.start_day), static_cast<int>(d_.dates.start_month),
                                          static_cast<int>(d_.dates.start_year));
    float** layer = d_.landuse_layer_grids[k];
    for (int r = 1; r <= d_.nrows; ++r)
        for (int c = 1; c <= d_.ncols; ++c) {
            float* h = stack[r][c];
            const int pos = fq::LandusePosition(layer[r][c], count);
            if (!(d_.zone_grid[r][c] > d_.nodata) || pos == 0) {
                // Cells outside the domain or without a land use in this layer get nodata in all S
                // + 1 places, so no place is left unset.
                for (int e = 1; e <= S + 1; ++e) h[e] = d_.nodata;
                continue;
            }
            fq::InitialFixPoints(d_.landuse_table[pos], d0, d_.elevation_grid[r][c], h, S, d_.nodata);
        }
}

// Scans the land uses for the methods in use. The flags are only ever raised and the depth only
// grows, so InitLanduseGrids resets them beforehand. One stack depth serves all land uses, hence
// the maximum: sample day counts of 4, 12 and 8 give a depth of 12.
void landuse_grids_class::FindDynamicMethods() {
    const int count = d_.landuse_table[0].GetCode();
    for (int k = 1; k <= count; ++k) {
        landuse_class& L = d_.landuse_table[k];
        fix_point_depth = std::max(fix_point_depth, L.GetSampleDayCount());
        if (L.HasDynamicPhenology()) dynamic_phenology = true;
        if (L.HasCellFixPoints()) cell_fix_points = true;
        if (L.HasDynamicStart())
            L.ResetDynamicStart(static_cast<int>(d_.dates.start_day), static_cast<int>(d_.dates.start_month),
                                static_cast<int>(d_.dates.start_year));
    }
}

// Finds or creates the grids behind the seven-day temperature mean and leaves the index of the
// stack's entry in moving_average_entry. UpdateDay uses that index to write the grids.
void landuse_grids_class::TakeOverMovingAverage(int& next) {
    bool fresh = false;
    const int avg_entry_before = d_.FindGridIndex(fq::labels::kTemperatureAvg);
    temperature_avg = TakeOverOrRegister(next, fq::labels::kTemperatureAvg, 0);
    // If the average grid was just registered, next has moved one past it, so its entry is next -
    // 1: registered at 40, next is 41. This must be worked out before the leaf-fall grid below,
    // which may advance next again.
    const int avg_entry = avg_entry_before != 0 ? avg_entry_before : next - 1;
    leaf_fall_grid = TakeOverOrRegister(next, fq::labels::kStartDayOfLeafFall, 0, &fresh);
    const int i = d_.FindGridIndex(fq::labels::kTemperatureMovAvg7);
    if (i != 0) {
        // Both parts are required: the stack holds the single days in places 1 to 7, and the plain
        // grid receives their mean.
        if (d_.gridinfo[i].stack == nullptr || d_.gridinfo[i].last_layer < 7 || d_.gridinfo[i].grid == nullptr) {
            *d_.out << "grid TemperatureMOVAVG7 must be a stack grid of at least 7 layers for using dynamic "
                       "phenology\n";
            throw fq::kGridMissing;
        }
        moving_average_entry = i;
    } else {
        // Eight places, 0 to 7: the daily shift uses 1 to 7, and place 0 is handed to the
        // phenology as its cold_days value.
        float*** stack = d_.AllocMatrix3D(1, d_.nrows, 1, d_.ncols, 8);
        float** grid = nullptr;
        try {
            grid = d_.matrix<float>(1, d_.nrows, 1, d_.ncols);
            // The write code is taken from the G member of the average-temperature entry, so the
            // moving average follows the setting of that grid.
            d_.RegisterGrid(next, fq::labels::kTemperatureMovAvg7, grid, stack, 8, fq::labels::kTemperatureMovAvg7,
                           d_.gridinfo[avg_entry].G);
        } catch (...) {
            d_.FreeMatrix(grid, 1, d_.nrows, 1, d_.ncols);
            d_.FreeMatrix3D(stack, 1, d_.nrows, 1, d_.ncols, 8);
            throw;
        }
        ++d_.grid_count;
        moving_average_entry = next++;
        for (int r = 1; r <= d_.nrows; ++r)
            for (int c = 1; c <= d_.ncols; ++c) {
                const float v = d_.zone_grid[r][c] != d_.nodata ? 0.0f : d_.nodata;
                grid[r][c] = v;
                // The seven days have to begin at zero: during the first week UpdateDay adds up
                // all seven places but divides only by the days seen so far.
                for (int e = 0; e <= 7; ++e) stack[r][c][e] = v;
            }
    }
}

// Sets up all parameter grids for the given number of layers. The order matters: the land uses are
// scanned first, because they decide whether phenology grids are needed and how deep the stacks
// are, and a layer's grids must all exist before InitLanduseLayer fills them.
void landuse_grids_class::InitLanduseGrids(int layers) {
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    fix_point_depth = 0;
    dynamic_phenology = cell_fix_points = false;
    landuse_parameter_grids.clear();
    // Without land uses there is no parameter to give any cell.
    if (count == 0) return;
    FindDynamicMethods();
    const int albedo_entry = d_.FindGridIndex(fq::labels::kAlbedo);
    if (albedo_entry == 0) {
        *d_.out << "Albedo Grid not found for use within Landuse-Table.\n This grid must be read in as standard or "
                   "variable grid (there, it can be created automatically)\n";
        throw fq::kGridTableFull;
    }
    if (d_.landuse_layer_grids.size() < static_cast<std::size_t>(layers) + 1 || layers < 1 ||
        d_.landuse_layer_grids[1] == nullptr)
        d_.GetGridIndex(fq::labels::kLanduse);  // reports the missing land-use grid
    int next = d_.FirstFreeEntry();
    const std::size_t N1 = static_cast<std::size_t>(layers) + 1;
    landuse_parameter_grids.assign(N1, fq::landuse_layer_grids{});
    // Albedo and evaporation resistance are assigned for layer 1 only; the albedo grid must
    // already be registered, while the resistance grid is made here.
    landuse_parameter_grids[1].albedo = d_.gridinfo[albedo_entry].grid;
    landuse_parameter_grids[1].rs_evaporation = RegisterLanduseGrid(next, fq::labels::kEvaporationResistance, 0);
    if (dynamic_phenology) {
        TakeOverMovingAverage(next);
        moving_average = d_.gridinfo[moving_average_entry].grid;
        moving_average_stack = d_.gridinfo[moving_average_entry].stack;
        // The vectors get their full length before the layer loop. The land uses are given their
        // data() pointers during the first pass, and a later resize would leave those pointers
        // dangling.
        forcing_sum_grids.assign(N1, nullptr);
        pheno_start_grids.assign(N1, nullptr);
        chilling_sum_grids.assign(N1, nullptr);
        forcing_threshold_grids.assign(N1, nullptr);
        start_time_stacks.assign(N1, nullptr);
    }
    for (int n = 1; n <= layers; ++n) {
        fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
        g.root_depth = RegisterLanduseGrid(next, numbered(fq::labels::kRootDepth, n), 0);
        g.vegetation_coverage = RegisterLanduseGrid(next, numbered(fq::labels::kVegetationCoverage, n), 0);
        g.leaf_area_index = RegisterLanduseGrid(next, numbered(fq::labels::kLeafAreaIndex, n), 0);
        g.rsc = RegisterLanduseGrid(next, numbered(fq::labels::kCanopyResistance, n), 0);
        g.rs_interception = RegisterLanduseGrid(next, numbered(fq::labels::kInterceptionResistance, n), 0);
        g.roughness_length = RegisterLanduseGrid(next, numbered(fq::labels::kRoughnessLength, n), 0);
        // Start, stop and duration are state that may already be registered, so they are taken
        // over where found; the parameter grids above are registered without a lookup.
        g.vegetation_start = TakeOverOrRegister(next, numbered(fq::labels::kVegetationStart, n), 0);
        g.vegetation_stop = TakeOverOrRegister(next, numbered(fq::labels::kVegetationStop, n), 0);
        g.vegetation_duration = TakeOverOrRegister(next, numbered(fq::labels::kVegetationDuration, n), 0);
        if (dynamic_phenology) {
            CreatePhenologyLayerGrids(next, n);
            // Once is enough: the pointers refer to whole layer tables, and the slots of the later
            // layers are filled in place as the loop goes on.
            if (n == 1)
                for (int k = 1; k <= count; ++k) {
                    landuse_class& L = d_.landuse_table[k];
                    if (!L.HasDynamicPhenology()) continue;
                    L.SetPhenoStartGrids(pheno_start_grids.data());
                    L.SetForcingThresholdGrids(forcing_threshold_grids.data());
                    L.SetForcingSumGrids(forcing_sum_grids.data());
                    L.SetStartTimeGrids(cell_fix_points ? start_time_stacks.data() : nullptr, fix_point_depth);
                }
        }
        // Runs last for each layer because it reads and writes the grids registered just above.
        InitLanduseLayer(n);
    }
}

// Brings the cells of layer n into their starting state and then computes the start date's values.
// Cells without a land use are cleared and their phenology state set to nodata; cells whose land
// use has a dynamic start get its state defaults before any value is computed from them.
void landuse_grids_class::InitLanduseLayer(int n) {
    const std::size_t k = static_cast<std::size_t>(n);
    const fq::landuse_layer_grids& g = landuse_parameter_grids[k];
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    float** layer = d_.landuse_layer_grids[k];
    // The state defaults change the land uses themselves: one thread.
    for (int r = 1; r <= d_.nrows; ++r)
        for (int c = 1; c <= d_.ncols; ++c) {
            const bool in_domain = d_.zone_grid[r][c] > d_.nodata;
            // Position 0 stands for no land use; the layer's code is not even looked at outside
            // the domain.
            const int pos = in_domain ? fq::LandusePosition(layer[r][c], count) : 0;
            if (pos == 0) {
                fq::ClearLanduseCellAtStart(g, r, c, d_.nodata, in_domain);
                if (dynamic_phenology)
                    for (float** p : {forcing_sum_grids[k], pheno_start_grids[k], chilling_sum_grids[k],
                                      forcing_threshold_grids[k]})
                        p[r][c] = d_.nodata;
                continue;
            }
            landuse_class& L = d_.landuse_table[pos];
            if (dynamic_phenology && L.HasDynamicStart()) {
                fq::phenology_cell s;
                s.forcing_sum = &forcing_sum_grids[k][r][c];
                s.pheno_start = &pheno_start_grids[k][r][c];
                s.chilling_sum = &chilling_sum_grids[k][r][c];
                s.forcing_threshold = &forcing_threshold_grids[k][r][c];
                fq::ApplyStateDefaults(L, s);
            }
        }
    StartLanduseValues(n, static_cast<int>(d_.dates.start_day), static_cast<int>(d_.dates.start_month),
                       static_cast<int>(d_.dates.start_year));
}

// Recomputes the starting values for the day before the start date. A start on 1.1.2001 gives day
// 0, then month 0, and so 31.12.2000; a start on 1.3.2000 gives 29.2.2000, while 1.3.1900 gives
// 28.2.1900, since a century year is a leap year only if divisible by 400.
void landuse_grids_class::StartFromDayBefore() {
    int d = static_cast<int>(d_.dates.start_day) - 1, m = static_cast<int>(d_.dates.start_month),
        y = static_cast<int>(d_.dates.start_year);
    if (d < 1) {
        // The comma joins both assignments into the body of the if, so the year goes back only
        // when January is left.
        if (--m < 1) m = 12, --y;
        static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        d = kDays[m] + (m == 2 && leap ? 1 : 0);
    }
    StartFrom(d, m, y);
}

void landuse_grids_class::StartFrom(int day, int month, int year) {
    // Slot 0 of the vector is unused, so the layer count is its size less one; before
    // initialisation the vector is empty and the loop does nothing.
    const int layers = landuse_parameter_grids.empty() ? 0 : static_cast<int>(landuse_parameter_grids.size()) - 1;
    for (int n = 1; n <= layers; ++n) StartLanduseValues(n, day, month, year);
}

// Computes the starting values of layer n for a date, remembers that date and writes the resulting
// grids. It can run again for another date, and each run writes the grids anew.
void landuse_grids_class::StartLanduseValues(int n, int day, int month, int year) {
    values_day = day, values_month = month, values_year = year;
    const std::size_t k = static_cast<std::size_t>(n);
    const fq::landuse_layer_grids& g = landuse_parameter_grids[k];
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    float** layer = d_.landuse_layer_grids[k];
    fq::landuse_cell date;
    date.layer = n;
    date.day = day;
    date.month = month;
    date.year = year;
    const std::vector<fq::landuse_day_values> same = DayValuesOfLanduses(date, true);
    // The rows run in parallel, so messages go to the stream handed to the body and not to *d_.out
    // directly.
    fq::ParallelRowsInOrder(*d_.out, 1, d_.nrows, kLanduseCellWork * d_.ncols, [&](int r, std::ostream& out) {
        fq::landuse_cell cell = date;
        cell.row = r;
        for (int c = 1; c <= d_.ncols; ++c) {
            const int pos = d_.zone_grid[r][c] > d_.nodata ? fq::LandusePosition(layer[r][c], count) : 0;
            if (pos == 0) continue;
            const landuse_class& L = d_.landuse_table[pos];
            cell.col = c;
            cell.altitude = d_.elevation_grid[r][c];
            fq::CheckFixPointElevation(out, L.Layout(), cell.altitude, d_.nodata, d_.gridinfo[2].file_name, r, c);
            cell.julian_day = L.JulianDay(cell.day, cell.month, cell.year);
            const fq::landuse_day_values& v = same[static_cast<std::size_t>(pos)];
            // Where the day's values of the land use hold for this altitude they are simply copied
            // into the grids' computation; otherwise the cell is evaluated by itself from the land
            // use.
            if (fq::TakesDayValues(v, cell.altitude))
                fq::InitLanduseCell(v, cell, g);
            else
                fq::InitLanduseCell(out, L, cell, g);
        }
    });
    // Registered here with the label as file name.
    const std::pair<const char*, float**> written[] = {{fq::labels::kRootDepth, g.root_depth},
                                                       {fq::labels::kVegetationCoverage, g.vegetation_coverage},
                                                       {fq::labels::kLeafAreaIndex, g.leaf_area_index},
                                                       {fq::labels::kCanopyResistance, g.rsc},
                                                       {fq::labels::kInterceptionResistance, g.rs_interception}};
    for (const auto& w : written) d_.WriteGrid(numbered(w.first, n), w.second);
    // The flag must be tested first: start_time_stacks is sized only when dynamic phenology is in
    // use, so indexing it otherwise would run past an empty vector.
    if (dynamic_phenology && start_time_stacks[k] != nullptr) {
        const int i = d_.FindGridIndex(numbered(fq::labels::kMultipleStartTimes, n));
        const gridinfo_entry& e = d_.gridinfo[i];
        d_.WriteStackGrid(std::string(e.file_name).append("_Start"), e.stack, e.last_layer);
    }
    if (n == 1) d_.WriteGrid(fq::labels::kEvaporationResistance, g.rs_evaporation);
    d_.WriteGrid(numbered(fq::labels::kRoughnessLength, n), g.roughness_length);
}

// Work of one time step. Temperature is summed first so that the step closing the day still counts
// towards that day's mean, and the duration count comes after the daily update.
void landuse_grids_class::UpdateLanduseGrids(long hour, long day, long month, long year, int step_minutes) {
    const int layers = landuse_parameter_grids.empty() ? 0 : static_cast<int>(landuse_parameter_grids.size()) - 1;
    if (dynamic_phenology) AccumulateTemperature(step_minutes);
    // Whole hours to the end of the interval, with the fraction cut off. With min_to_int_end = 60
    // the shift is 1 and the daily update runs at hour 23; with 30 the shift is 0 and it runs at
    // hour 24.
    const long shift = static_cast<long>(d_.min_to_int_end / 60.0f);
    if (hour + shift == 24) UpdateDay(hour, day, month, year, layers);
    if (layers == 0) return;
    fq::ParallelFor(1, d_.nrows, static_cast<long>(d_.ncols) * layers, [&](long row) {
        const int r = static_cast<int>(row);
        const float* zone = d_.zone_grid[r];
        for (int n = 1; n <= layers; ++n) {
            const fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
            float* duration = g.vegetation_duration[r];
            const float* start = g.vegetation_start[r];
            // Duration grows by one per call, whatever the step length, while start has reached
            // zero or more and stop has not risen above zero. A start of 0 and a stop of 0 both
            // still count.
            const float* stop = g.vegetation_stop[r];
            for (int c = 1; c <= d_.ncols; ++c) {
                if (!(zone[c] > d_.nodata))
                    duration[c] = d_.nodata;
                else if (start[c] >= 0.0f && stop[c] <= 0.0f)
                    duration[c] += 1.0f;
            }
        }
    });
}

// Evaluates each land use once for the date, so that cells of the same land use can share the
// result. The vector is indexed by table position, which is why it has one more element than there
// are land uses.
std::vector<fq::landuse_day_values> landuse_grids_class::DayValuesOfLanduses(const fq::landuse_cell& date,
                                                                              bool start) const {
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    std::vector<fq::landuse_day_values> same(static_cast<std::size_t>(count) + 1);
    for (int k = 1; k <= count; ++k)
        same[static_cast<std::size_t>(k)] = fq::LanduseDayValues(d_.landuse_table[k], date, start);
    return same;
}

void landuse_grids_class::AccumulateTemperature(int step_minutes) {
    // The input grids are looked up at the first step and the pointers kept until Release clears
    // the flag. A missing temperature grid is an error; the soil moisture grid may be absent.
    if (!phenology_inputs_found) {
        const int t = d_.FindGridIndex(fq::labels::kTemperature);
        if (t < 1 || t >= gridmaxanzahl || d_.gridinfo[t].grid == nullptr) {
            *d_.out << "could not find grid with label \"temperature\". \nThis grid must be present (either by "
                       "interpolating or by reading or as standard grid) for using dynamic phenology"
                    << std::endl;
            throw fq::kGridMissing;
        }
        temperature_grid = d_.gridinfo[t].grid;
        mean_theta_grid = fq::OptionalGrid(d_, fq::labels::kMeanThetaInRootZone);
        phenology_inputs_found = true;
    }
    // Each step adds its share of the 1440 minutes of a day: at 12 degrees, a step of 60 minutes
    // adds 0.5, and 24 such steps give 12. The sum is a daily mean only once the steps fill the
    // day.
    const float dt = static_cast<float>(step_minutes);
    fq::ParallelForEachDomainCell(
        Domain(), [&](int r, int c) { temperature_avg[r][c] += (dt * temperature_grid[r][c]) / 1440.0f; });
}

// Daily update in a fixed order: the moving average takes in the finished day, phenology advances
// with it, and only then are the parameters computed. The temperature sum is cleared after
// phenology has read it.
void landuse_grids_class::UpdateDay(long hour, long day, long month, long year, int layers) {
    const long shift = static_cast<long>(d_.min_to_int_end / 60.0f);
    const int interval = d_.general.output_interval;
    if (interval == 1)
        *d_.out << std::setw(20) << "actual parameters"
                << " " << day << "." << month << "." << year << " " << hour << ". h" << std::endl;
    else if (interval > 1 && (d_.current_hour + shift) % interval == 0)
        *d_.out << std::setw(20) << "actual parameters"
                << " " << day << "." << month << "." << year << " " << hour << ". h (time of meteo data)" << std::endl;
    if (dynamic_phenology) {
        // The divisor follows the days seen, up to 7. In a stack that began at zero, a first day
        // of 14 gives 14 / 1 = 14, and a second day of 10 gives 24 / 2 = 12.
        moving_average_days = std::min(moving_average_days + 1, 7);
        fq::ParallelForEachDomainCell(Domain(), [&](int r, int c) {
            float* P = moving_average_stack[r][c];
            // The shift runs from the oldest place down; going upwards would copy the newest day
            // into all of them. The value in place 7 drops out, and place 0 is left alone.
            for (int e = 7; e >= 2; --e) P[e] = P[e - 1];
            P[1] = temperature_avg[r][c];
            moving_average[r][c] =
                (P[1] + P[2] + P[3] + P[4] + P[5] + P[6] + P[7]) / static_cast<float>(moving_average_days);
        });
        d_.WriteGridsByCode(moving_average_entry);
    }
    d_.current_day = day;
    d_.current_month = month;
    d_.current_year = year;
    d_.current_hour = hour;
    const int d = static_cast<int>(day), m = static_cast<int>(month), y = static_cast<int>(year);
    values_day = d, values_month = m, values_year = y;
    // The day of the year by the calendar of the date's own year.
    if (dynamic_phenology) UpdateDynamicPhenology(fq::GregorianJulianDay(d, m, y), layers);
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    fq::landuse_cell date;
    date.day = d;
    date.month = m;
    date.year = y;
    const std::vector<fq::landuse_day_values> same = DayValuesOfLanduses(date, false);
    const fq::grid_domain domain = Domain();
    fq::ParallelRowsInOrder(*d_.out, 1, d_.nrows, kLanduseCellWork * d_.ncols, [&](int r, std::ostream& out) {
        fq::landuse_cell cell = date;
        cell.row = r;
        const float* zone = domain.ReferenceRow(r);
        for (int c = 1; c <= d_.ncols; ++c) {
            if (!fq::grid_domain::Inside(zone, c, d_.nodata)) continue;
            for (int n = 1; n <= layers; ++n) {
                const fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
                const int pos = fq::LandusePosition(d_.landuse_layer_grids[static_cast<std::size_t>(n)][r][c], count);
                if (pos == 0) {
                    // A domain cell may lack a land use in one layer and have one in another, so
                    // clearing is decided per layer.
                    fq::ClearLanduseCellDaily(g, r, c, d_.nodata);
                    continue;
                }
                const landuse_class& L = d_.landuse_table[pos];
                cell.col = c;
                cell.layer = n;
                cell.altitude = d_.elevation_grid[r][c];
                cell.julian_day = L.JulianDay(d, m, y);
                const fq::landuse_day_values& v = same[static_cast<std::size_t>(pos)];
                if (fq::TakesDayValues(v, cell.altitude))
                    fq::UpdateLanduseCell(v, L, cell, g);
                else
                    fq::UpdateLanduseCell(out, L, cell, g);
            }
        }
    });
    if (dynamic_phenology)
        fq::ParallelForEachDomainCell(Domain(), [&](int r, int c) { temperature_avg[r][c] = 0.0f; });
    if (d_.landuse_table != nullptr) {
        // Entry 0 of the table supplies the calendar and the two days that apply to all grids,
        // while the cells above use the calendar of their own land use.
        const int jd = d_.landuse_table[0].JulianDay(d, m, y);
        const bool reset = jd == d_.landuse_table[0].GetVegetationResetDay();
        const bool write = jd == d_.landuse_table[0].GetVegetationWriteDay();
        // Entries are filled without gaps as far as this loop is concerned: it stops at the first
        // one without a label. Requests are only raised here, never lowered.
        for (int i = 1; i < gridmaxanzahl && d_.gridinfo[i].label; ++i) {
            if (reset) d_.gridinfo[i].veg_reset_request = 1;
            if (write) d_.gridinfo[i].veg_write_request = 1;
        }
    }
}

// Advances the phenology by day d of the year. UpdateDay must have renewed the moving average and
// must not yet have cleared temperature_avg, since both are read here.
void landuse_grids_class::UpdateDynamicPhenology(int d, int layers) {
    const int count = d_.landuse_table != nullptr ? d_.landuse_table[0].GetCode() : 0;
    for (int k = 1; k <= count; ++k) {
        landuse_class& L = d_.landuse_table[k];
        // The reset flag belongs to the land use and not to a cell, so it is cleared in this
        // serial loop before the parallel part. Each of the two methods has its own day for it.
        if ((L.GetMethod() == fq::kDynamicPhenology2 && d == L.GetDP2_t0_dorm()) ||
            (L.GetMethod() == fq::kDynamicPhenology4 && d == L.GetDP4_t0_dorm()))
            L.SetResetFlag(0);
    }
    // Every cell and layer keeps its own state; the land uses are only read.
    fq::ParallelForEachDomainCell(Domain(), [&](int r, int c) {
        for (int n = 1; n <= layers; ++n) {
            const std::size_t k = static_cast<std::size_t>(n);
            const int pos = fq::LandusePosition(d_.landuse_layer_grids[k][r][c], count);
            if (pos == 0) continue;
            const landuse_class& L = d_.landuse_table[pos];
            fq::phenology_cell s;
            s.forcing_sum = &forcing_sum_grids[k][r][c];
            s.pheno_start = &pheno_start_grids[k][r][c];
            s.chilling_sum = &chilling_sum_grids[k][r][c];
            s.forcing_threshold = &forcing_threshold_grids[k][r][c];
            s.fix_points = start_time_stacks[k] != nullptr ? start_time_stacks[k][r][c] : nullptr;
            s.last = fix_point_depth;
            s.leaf_fall = leaf_fall_grid != nullptr ? &leaf_fall_grid[r][c] : nullptr;
            // This place and the leaf-fall day exist once per cell, not per layer. The layers of a
            // cell run one after another in the same loop body, so they share the values without
            // two threads touching them.
            s.cold_days = &moving_average_stack[r][c][0];
            s.moving_average = moving_average[r][c];
            s.T = temperature_avg[r][c];
            // Without a soil moisture grid the term is 0.
            s.e = mean_theta_grid != nullptr ? fq::MoistureTerm(mean_theta_grid[r][c], L.GetHReduDry()) : 0.0f;
            fq::ApplyPhenologyDay(L, d, s, d_.nodata);
        }
    });
}

// Writes the final start times, if layer 1's stack was created here, and then drops all pointers
// and flags. The matrices themselves are not freed here. Returns 0, or the code of a failed write.
int landuse_grids_class::Release() {
    int end_write_error = 0;
    if (d_.gridinfo != nullptr && start_times_end_entry != 0 && d_.gridinfo[start_times_end_entry].stack != nullptr) {
        const gridinfo_entry& e = d_.gridinfo[start_times_end_entry];
        try {
            d_.WriteStackGrid(std::string(e.file_name).append("_End"), e.stack, e.last_layer);
        } catch (int code) {
            end_write_error = code;
        }
    }
    // With the index back at 0, a second call writes nothing.
    start_times_end_entry = 0;
    landuse_parameter_grids.clear();
    forcing_sum_grids.clear();
    pheno_start_grids.clear();
    chilling_sum_grids.clear();
    forcing_threshold_grids.clear();
    start_time_stacks.clear();
    temperature_avg = leaf_fall_grid = moving_average = temperature_grid = mean_theta_grid = nullptr;
    moving_average_stack = nullptr;
    moving_average_entry = 0;
    dynamic_phenology = cell_fix_points = phenology_inputs_found = false;
    return end_write_error;
}
