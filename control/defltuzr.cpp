#include "control/defltuzr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <utility>

#include "control/cell_geometry.h"
#include "control/code_renumbering.h"
#include "control/domain_grids.h"
#include "control/fix_point_elevation.h"
#include "control/ice_firn_check.h"
#include "control/irrigation_table_reader.h"
#include "control/irrigation_type_class.h"
#include "control/dynamic_phenology.h"
#include "control/landuse_calendar.h"
#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "control/landuse_table_reader.h"
#include "control/multilayer_landuse_table_reader.h"
#include "control/regression_regions.h"
#include "control/slope_aspect.h"
#include "control/soil_class.h"
#include "control/soil_parameter_grids.h"
#include "control/soil_table_reader.h"
#include "control/zone_grid_header_check.h"
#include "control/zone_ranking.h"
#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/file_extension.h"
#include "framework/grid_file_reader.h"

namespace {
}  // namespace

defaultini::defaultini(int& status, std::ostream& os, const std::string& path, int variant,
                       gridinfo_entry* grid_table)
    : modelobject(os, path) {
    try {
        status = 0;
        *out << "file defltuzr, compiled at " << __DATE__ << ", " << __TIME__ << "\n";
        object_name = "defaults";
        model_variant = variant;
        gridinfo = grid_table;
        landuse_layer_grids.assign(1, nullptr);
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

// ---- stage 0 ----

void defaultini::CompileSymbols(const std::string& control_path, std::string& compiled_path) {
    fq::CompileSymbols(*out, control_path, compiled_path);
}

void defaultini::SubstituteSymbols(std::string& line, long line_number, const symbol_table& symbols) {
    fq::SubstituteSymbols(*out, line, line_number, symbols);
}

void defaultini::ReadGeneralSettings(const std::string& compiled_path) {
    control_file = std::fopen(compiled_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "Fehler beim Oeffnen " << compiled_path << "\n";
        throw 28;
    }
    try {
        fq::ReadGeneralSections(*this, general);
    } catch (...) {
        std::fclose(control_file);
        control_file = nullptr;
        throw;
    }
    const int closed = std::fclose(control_file);
    control_file = nullptr;
    if (closed != 0) {
        *out << "error closing " << compiled_path << "\n";
        throw 11;
    }
}

// ---- general settings and model time ----

void defaultini::ReadModelTime() {
    fq::ReadModelTimeSection(*this, dates);
    days_per_month[2] = fq::FebruaryLength(dates.end_year);
}

void defaultini::ReadRadiationCorrection() { radiation_method = fq::ReadRadiationMethod(*this); }

// ---- readers still to come ----
// Each records what it cannot do yet, or does what the control file asks
// when the thing is absent.

void defaultini::StillToCome(const std::string& what) {
    if (std::find(pending.begin(), pending.end(), what) == pending.end()) pending.push_back(what);
}

void defaultini::ReadMultilayerLanduseTable() {
    fq::DeleteMultilayerLanduseTable(multilayer_table);
    multilayer_table = fq::ReadMultilayerLanduseTable(*this);
}

void defaultini::ReadLanduseTable(int variant) {
    fq::DeleteLanduseTable(landuse_table);
    landuse_table = fq::ReadLanduseTable(*this, variant);
    fq::CheckPhenologyParameters(*out, landuse_table);
}

void defaultini::ReadSoilTable(int variant) {
    fq::DeleteSoilTable(soil_table);
    soil_table = fq::ReadSoilTable(*this, variant);
}

// ---- irrigation table ----

void defaultini::IrrigationDescriptionError(int k) {
    fq::PrintIrrigationDescriptionError(*out, k);
    throw 29;
}

void defaultini::ReadIrrigationTable(int variant) {
    if (variant < 2) return;
    FindSection("[irrigation]", true);
    ReadValue(control_file, irrigation_method, "irrigation method in [irrigation] for ", line_buffer);
    if (irrigation_method == 0) return;
    fq::DeleteIrrigationTable(irrigation_table);
    irrigation_table = fq::ReadIrrigationTable(*this, [this](int k) { IrrigationDescriptionError(k); });
}

// ---- code grids and soil parameter grids ----

namespace {

struct code_grid_texts {
    const char* checking;
    const char* replacing;
    const char* kind;     // "land use", "soil type", ...
    const char* missing;  // the end of the message of an unknown code
};

const std::string kRule(71, '-');

// Checks the codes of the grid of entry index against codes[1..n], then
// replaces them by their positions.
float** renumber_code_grid(defaultini& d, int index, const std::vector<int>& codes, fq::checked_cells which,
                           const code_grid_texts& t, int error) {
    gridinfo_entry& e = d.gridinfo[index];
    std::ostream& out = *d.out;
    float** grid = e.grid;
    if (grid == nullptr) return nullptr;
    out << t.checking;
    fq::code_fault fault;
    if (!fq::AllCodesKnown(grid, d.zone_grid, d.nrows, d.ncols, d.nodata, codes, which, fault)) {
        out << "\n\n" << kRule << "\n" << t.kind << " " << fault.value << " in grid " << e.file_name << " ("
            << e.label.value_or("") << t.missing << kRule << "\n\n";
        throw error;
    }
    out << t.replacing << e.file_name << "\n";
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] != static_cast<int>(k)) out << codes[k] << " replaced by " << k << " ...\n";
    fq::ReplaceCodesByPositions(grid, d.nrows, d.ncols, codes);
    return grid;
}

}  // namespace

void defaultini::RenumberLanduseCodes(int index) {
    if (index == 0) return;
    std::vector<int> landuse_codes(1, 0);
    const int n = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    for (int k = 1; k <= n; ++k) landuse_codes.push_back(landuse_table[k].GetCode());
    if (multilayer_table == nullptr) {
        landuse_grid = renumber_code_grid(
            *this, index, landuse_codes, fq::checked_cells::domain,
            {"1.: checking codes in land use grid\n", "2.:replacing codes in land use grid ", "land use",
             ")\nis not present in the land use table in the control file \n"},
            31);
        return;
    }
    std::vector<int> multilayer_codes(1, 0);
    for (int k = 1; k <= multilayer_table[0].code; ++k) multilayer_codes.push_back(multilayer_table[k].code);
    landuse_grid = renumber_code_grid(
        *this, index, multilayer_codes, fq::checked_cells::domain,
        {"1.: checking codes in land use grid\n", "2.:replacing codes in land use grid ", "land use",
         ")\nis not present in the multilayer-landuse-table in the control file \n"},
        311);
    fq::CheckMultilayerCodes(*out, multilayer_table, landuse_codes, nodata);
    fq::RenumberMultilayerCodes(*out, multilayer_table, landuse_codes, nodata);
}

void defaultini::RenumberSoilCodes(int index) {
    if (index == 0) return;
    std::vector<int> codes(1, 0);
    const int n = soil_table != nullptr ? soil_table[0].code : 0;
    for (int k = 1; k <= n; ++k) codes.push_back(soil_table[k].code);
    soil_grid = renumber_code_grid(*this, index, codes, fq::checked_cells::domain,
                                   {"1.: checking soil type codes\n", "2.:replacing soil type codes ", "soil type",
                                    ")\nis not present in the control file \n"},
                                   32);
}

void defaultini::RenumberIrrigationCodes(int index) {
    if (index == 0) return;
    std::vector<int> codes(1, 0);
    const int n = irrigation_table != nullptr ? irrigation_table[0].code : 0;
    for (int k = 1; k <= n; ++k) codes.push_back(irrigation_table[k].code);
    irrigation_grid = renumber_code_grid(
        *this, index, codes, fq::checked_cells::domain_above_zero,
        {"1.: checking codes in irrigation grid\n", "2.:replacing codes in irrigation grid ", "irrigation type",
         ")\nis not present in the irrigation table in the control file \n"},
        31);
}

void defaultini::CreateSoilParameterGrids() {
    const int soil = FindGridIndex("soil_types");
    if (soil == 0 || soil_table == nullptr) return;
    float** soil_types = gridinfo[soil].grid;
    const int root = FindGridIndex("root_depth1");
    float** root_depth = root != 0 ? gridinfo[root].grid : nullptr;
    const std::string& name = gridinfo[soil].file_name;
    const std::string full_first = std::string("no free grid found in memory (at position ")
                                       .append(std::to_string(gridmaxanzahl))
                                       .append("\n");
    const std::string full = std::string("no free grid found in memeory (at position ")
                                 .append(std::to_string(gridmaxanzahl))
                                 .append(")\n");
    struct derived {
        const char* label;
        const char* suffix;
        fq::soil_parameter which;
        float*** grid;
        int* entry;
        const std::string* full_message;
    } grids[] = {
        {"available_soil_moisture", ".$fk", fq::soil_parameter::available_soil_moisture, &available_soil_moisture,
         &available_soil_moisture_entry, &full_first},
        {"hydraulic_conductivity", ".$k", fq::soil_parameter::hydraulic_conductivity, &hydraulic_conductivity,
         &hydraulic_conductivity_entry, &full},
        {"fillable_porosity", ".$na", fq::soil_parameter::fillable_porosity, &fillable_porosity,
         &fillable_porosity_entry, &full},
    };
    for (const derived& g : grids) {
        *g.entry = FindGridIndex(g.label);
        if (*g.entry != 0) {
            *g.grid = gridinfo[*g.entry].grid;
            continue;
        }
        if (g.which == fq::soil_parameter::available_soil_moisture && root_depth == nullptr) {
            *out << "available_soil_moisture cannot be derived from " << name
                 << ": the grid root_depth1 of the land-use layers is not registered\n";
            throw 12;
        }
        *g.entry = RegisterDerivedGrid(fq::ReplaceExtension(name, g.suffix), g.label, g.full_message->c_str());
        *g.grid = gridinfo[*g.entry].grid;
        fq::FillSoilParameterGrid(g.which, *g.grid, soil_types, root_depth, zone_grid, row_extents, nrows, nodata,
                                  soil_table);
        WriteDerivedGrid(*g.entry);
    }
}

// ---- land-use parameter grids and dynamic phenology ----

namespace {

const std::string kLanduseNoFreeGrid =
    std::string("no free grid found in memory (at position ").append(std::to_string(gridmaxanzahl)).append(")\n");

bool is_dynamic_method(int m) { return m >= 3 && m <= 6; }
bool has_dynamic_start(int m) { return m == 3 || m == 4 || m == 6; }

std::string numbered(const char* label, int n) { return std::string(label).append(std::to_string(n)); }

void fill_grid(float** g, int nrows, int ncols, float v) {
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) g[r][c] = v;
}

}  // namespace

float** defaultini::RegisterLanduseGrid(int& next, const std::string& label, int write_code) {
    RegisterGrid(next, label, nullptr, nullptr, 1, label, write_code);
    ++grid_count;
    float** g = matrix<float>(1, nrows, 1, ncols);
    gridinfo[next].grid = g;
    ++next;
    return g;
}

float** defaultini::TakeOverOrRegister(int& next, const std::string& label, int write_code, bool* registered) {
    const int i = FindGridIndex(label);
    if (registered != nullptr) *registered = i == 0;
    if (i == 0) return RegisterLanduseGrid(next, label, write_code);
    if (gridinfo[i].grid == nullptr) {
        *out << "grid " << label << " is registered without cells\n";
        throw 33;
    }
    return gridinfo[i].grid;
}

void defaultini::CreateLanduseLayerGrids() {
    landuse_layer_grids.clear();
    const int index = GetGridIndex("landuse");
    const int types = multilayer_table[0].code;
    const int N = multilayer_table[1].layer_count;
    float** landuse = gridinfo[index].grid;
    // Every domain cell must name a multilayer type.
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (zone_grid[r][c] > nodata && fq::LandusePosition(landuse[r][c], types) == 0) {
                *out << "land use grid " << gridinfo[index].file_name << ": row " << r << ", column " << c
                     << " holds " << landuse[r][c] << ", which is no entry of the multilayer land-use table\n";
                throw 311;
            }
    int next = FirstFreeEntry();
    if (next == 0) {
        *out << kLanduseNoFreeGrid;
        throw 12;
    }
    landuse_layer_grids.assign(static_cast<std::size_t>(N) + 1, nullptr);
    landuse_layer_grids[0] = landuse;
    landuse_layers = N;
    for (int n = 1; n <= N; ++n) {
        char label[32];
        std::snprintf(label, sizeof label, "%s%d", "landuse", n);
        float** g = RegisterLanduseGrid(next, label, 0);
        landuse_layer_grids[static_cast<std::size_t>(n)] = g;
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) {
                if (!(zone_grid[r][c] > nodata)) {
                    g[r][c] = nodata;
                    continue;
                }
                const multilayer_landuse_class& t = multilayer_table[static_cast<int>(landuse[r][c])];
                g[r][c] = n <= t.layer_count && n < static_cast<int>(t.layer_codes.size())
                              ? static_cast<float>(t.layer_codes[static_cast<std::size_t>(n)])
                              : -9999.0f;
            }
    }
}

void defaultini::CreatePhenologyLayerGrids(int& next, int n) {
    const std::size_t k = static_cast<std::size_t>(n);
    bool fresh = false;
    forcing_sum_grids[k] = TakeOverOrRegister(next, numbered("SumOfForcingUnits", n), 0);
    // Fresh state is "not yet determined", so that the defaults of the land
    // uses apply and the first season starts by its forcing.
    pheno_start_grids[k] = TakeOverOrRegister(next, numbered("Pheno_start", n), 0, &fresh);
    if (fresh) fill_grid(pheno_start_grids[k], nrows, ncols, -1.0f);
    chilling_sum_grids[k] = TakeOverOrRegister(next, numbered("SumOfChillingUnits", n), 0, &fresh);
    if (fresh) fill_grid(chilling_sum_grids[k], nrows, ncols, -1.0f);
    forcing_threshold_grids[k] = TakeOverOrRegister(next, numbered("FStar_ForcingThreshold", n), 0, &fresh);
    if (fresh) fill_grid(forcing_threshold_grids[k], nrows, ncols, -1.0f);
    if (!cell_fix_points) return;

    const std::string label = numbered("MultipleStartTimes", n);
    const int S = fix_point_depth;
    const int i = FindGridIndex(label);
    if (i != 0) {
        if (gridinfo[i].stack == nullptr || gridinfo[i].last_layer < S + 1) {
            *out << "grid " << label << " must be a stack grid of at least " << S + 1
                 << " layers for using dynamic phenology\n";
            throw 33;
        }
        start_time_stacks[k] = gridinfo[i].stack;
        return;
    }
    float*** stack = AllocMatrix3D(1, nrows, 1, ncols, S + 1);
    float** grid = nullptr;
    try {
        grid = matrix<float>(1, nrows, 1, ncols);
        RegisterGrid(next, label, grid, stack, S + 1, label, 3);
    } catch (...) {
        FreeMatrix(grid, 1, nrows, 1, ncols);
        FreeMatrix3D(stack, 1, nrows, 1, ncols, S + 1);
        throw;
    }
    ++grid_count;
    if (n == 1) start_times_end_entry = next;
    ++next;
    start_time_stacks[k] = stack;
    const int count = landuse_table[0].GetCode();
    const int d0 = fq::GregorianJulianDay(static_cast<int>(dates.start_day), static_cast<int>(dates.start_month),
                                          static_cast<int>(dates.start_year));
    float** layer = landuse_layer_grids[k];
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            float* h = stack[r][c];
            const int pos = fq::LandusePosition(layer[r][c], count);
            if (!(zone_grid[r][c] > nodata) || pos == 0) {
                for (int e = 1; e <= S + 1; ++e) h[e] = nodata;
                continue;
            }
            fq::InitialFixPoints(landuse_table[pos], d0, elevation_grid[r][c], h, S, nodata);
        }
}

void defaultini::InitLanduseGrids(int layers) {
    const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    fix_point_depth = 0;
    dynamic_phenology = cell_fix_points = false;
    landuse_parameter_grids.clear();
    // Without land uses there is no parameter to give any cell.
    if (count == 0) return;
    for (int k = 1; k <= count; ++k) {
        landuse_class& L = landuse_table[k];
        fix_point_depth = std::max(fix_point_depth, L.GetSampleDayCount());
        if (is_dynamic_method(L.GetMethod())) dynamic_phenology = true;
        if (L.GetMethod() == 5 || L.GetMethod() == 6) cell_fix_points = true;
        if (has_dynamic_start(L.GetMethod()))
            L.ResetDynamicStart(static_cast<int>(dates.start_day), static_cast<int>(dates.start_month),
                                static_cast<int>(dates.start_year));
    }
    const int albedo_entry = FindGridIndex("albedo");
    if (albedo_entry == 0) {
        *out << "Albedo Grid not found for use within Landuse-Table.\n This grid must be read in as standard or "
                "variable grid (there, it can be created automatically)\n";
        throw 12;
    }
    if (landuse_layer_grids.size() < static_cast<std::size_t>(layers) + 1 || layers < 1 ||
        landuse_layer_grids[1] == nullptr)
        GetGridIndex("landuse");  // reports the missing land-use grid
    int next = FirstFreeEntry();
    if (next == 0) {
        *out << kLanduseNoFreeGrid;
        throw 12;
    }
    const std::size_t N1 = static_cast<std::size_t>(layers) + 1;
    landuse_parameter_grids.assign(N1, fq::landuse_layer_grids{});
    landuse_parameter_grids[1].albedo = gridinfo[albedo_entry].grid;
    landuse_parameter_grids[1].rs_evaporation = RegisterLanduseGrid(next, "SurfaceEvaporationResistance", 0);
    if (dynamic_phenology) {
        bool fresh = false;
        const int avg_entry_before = FindGridIndex("TemperatureAVG");
        temperature_avg = TakeOverOrRegister(next, "TemperatureAVG", 0);
        const int avg_entry = avg_entry_before != 0 ? avg_entry_before : next - 1;
        leaf_fall_grid = TakeOverOrRegister(next, "StartDayOfLeaveFall", 0, &fresh);
        const int i = FindGridIndex("TemperatureMOVAVG7");
        if (i != 0) {
            if (gridinfo[i].stack == nullptr || gridinfo[i].last_layer < 7 || gridinfo[i].grid == nullptr) {
                *out << "grid TemperatureMOVAVG7 must be a stack grid of at least 7 layers for using dynamic "
                        "phenology\n";
                throw 33;
            }
            moving_average_entry = i;
        } else {
            float*** stack = AllocMatrix3D(1, nrows, 1, ncols, 8);
            float** grid = nullptr;
            try {
                grid = matrix<float>(1, nrows, 1, ncols);
                RegisterGrid(next, "TemperatureMOVAVG7", grid, stack, 8, "TemperatureMOVAVG7", gridinfo[avg_entry].G);
            } catch (...) {
                FreeMatrix(grid, 1, nrows, 1, ncols);
                FreeMatrix3D(stack, 1, nrows, 1, ncols, 8);
                throw;
            }
            ++grid_count;
            moving_average_entry = next++;
            for (int r = 1; r <= nrows; ++r)
                for (int c = 1; c <= ncols; ++c) {
                    const float v = zone_grid[r][c] != nodata ? 0.0f : nodata;
                    grid[r][c] = v;
                    for (int e = 0; e <= 7; ++e) stack[r][c][e] = v;
                }
        }
        moving_average = gridinfo[moving_average_entry].grid;
        moving_average_stack = gridinfo[moving_average_entry].stack;
        forcing_sum_grids.assign(N1, nullptr);
        pheno_start_grids.assign(N1, nullptr);
        chilling_sum_grids.assign(N1, nullptr);
        forcing_threshold_grids.assign(N1, nullptr);
        start_time_stacks.assign(N1, nullptr);
    }
    for (int n = 1; n <= layers; ++n) {
        fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
        g.root_depth = RegisterLanduseGrid(next, numbered("root_depth", n), 0);
        g.vegetation_coverage = RegisterLanduseGrid(next, numbered("vegetation_coverage_degree", n), 0);
        g.leaf_area_index = RegisterLanduseGrid(next, numbered("leaf_area_index", n), 0);
        g.rsc = RegisterLanduseGrid(next, numbered("SurfaceCanopyResistance", n), 0);
        g.rs_interception = RegisterLanduseGrid(next, numbered("SurfaceIntercepResistance", n), 0);
        g.roughness_length = RegisterLanduseGrid(next, numbered("RoughnessLength", n), 0);
        g.vegetation_start = TakeOverOrRegister(next, numbered("VegetationStart", n), 0);
        g.vegetation_stop = TakeOverOrRegister(next, numbered("VegetationStop", n), 0);
        g.vegetation_duration = TakeOverOrRegister(next, numbered("VegetationDuration", n), 0);
        if (dynamic_phenology) {
            CreatePhenologyLayerGrids(next, n);
            if (n == 1)
                for (int k = 1; k <= count; ++k) {
                    landuse_class& L = landuse_table[k];
                    if (!is_dynamic_method(L.GetMethod())) continue;
                    L.SetPhenoStartGrids(pheno_start_grids.data());
                    L.SetForcingThresholdGrids(forcing_threshold_grids.data());
                    L.SetForcingSumGrids(forcing_sum_grids.data());
                    L.SetStartTimeGrids(cell_fix_points ? start_time_stacks.data() : nullptr, fix_point_depth);
                }
        }
        InitLanduseLayer(n);
    }
}

void defaultini::InitLanduseLayer(int n) {
    const std::size_t k = static_cast<std::size_t>(n);
    const fq::landuse_layer_grids& g = landuse_parameter_grids[k];
    const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    float** layer = landuse_layer_grids[k];
    fq::landuse_cell cell;
    cell.layer = n;
    cell.day = static_cast<int>(dates.start_day);
    cell.month = static_cast<int>(dates.start_month);
    cell.year = static_cast<int>(dates.start_year);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const bool in_domain = zone_grid[r][c] > nodata;
            const int pos = in_domain ? fq::LandusePosition(layer[r][c], count) : 0;
            if (pos == 0) {
                fq::ClearLanduseCellAtStart(g, r, c, nodata, in_domain);
                if (dynamic_phenology)
                    for (float** p : {forcing_sum_grids[k], pheno_start_grids[k], chilling_sum_grids[k],
                                      forcing_threshold_grids[k]})
                        p[r][c] = nodata;
                continue;
            }
            landuse_class& L = landuse_table[pos];
            if (dynamic_phenology && has_dynamic_start(L.GetMethod())) {
                fq::phenology_cell s;
                s.forcing_sum = &forcing_sum_grids[k][r][c];
                s.pheno_start = &pheno_start_grids[k][r][c];
                s.chilling_sum = &chilling_sum_grids[k][r][c];
                s.forcing_threshold = &forcing_threshold_grids[k][r][c];
                fq::ApplyStateDefaults(L, s);
            }
            cell.row = r;
            cell.col = c;
            cell.altitude = elevation_grid[r][c];
            fq::CheckFixPointElevation(*out, L.Layout(), cell.altitude, nodata, gridinfo[2].file_name, r, c);
            cell.julian_day = L.JulianDay(cell.day, cell.month, cell.year);
            fq::InitLanduseCell(*out, L, cell, g);
        }
    // Registered here with the label as file name.
    const std::pair<const char*, float**> written[] = {{"root_depth", g.root_depth},
                                                       {"vegetation_coverage_degree", g.vegetation_coverage},
                                                       {"leaf_area_index", g.leaf_area_index},
                                                       {"SurfaceCanopyResistance", g.rsc},
                                                       {"SurfaceIntercepResistance", g.rs_interception}};
    for (const auto& w : written) WriteGrid(numbered(w.first, n), w.second);
    if (dynamic_phenology && start_time_stacks[k] != nullptr) {
        const int i = FindGridIndex(numbered("MultipleStartTimes", n));
        WriteStackGrid(std::string(gridinfo[i].file_name).append("_Start"), gridinfo[i].stack, gridinfo[i].last_layer);
    }
    if (n == 1) WriteGrid("SurfaceEvaporationResistance", g.rs_evaporation);
    WriteGrid(numbered("RoughnessLength", n), g.roughness_length);
}

void defaultini::UpdateLanduseGrids(long hour, long day, long month, long year, int step_minutes) {
    const int layers = landuse_parameter_grids.empty() ? 0 : static_cast<int>(landuse_parameter_grids.size()) - 1;
    if (dynamic_phenology) {
        if (!phenology_inputs_found) {
            const int t = FindGridIndex("temperature");
            if (t < 1 || t >= gridmaxanzahl || gridinfo[t].grid == nullptr) {
                *out << "could not find grid with label \"temperature\". \nThis grid must be present (either by "
                        "interpolating or by reading or as standard grid) for using dynamic phenology"
                     << std::endl;
                throw 33;
            }
            temperature_grid = gridinfo[t].grid;
            const int m = FindGridIndex("MeanThetaInRootZone");
            mean_theta_grid = m != 0 ? gridinfo[m].grid : nullptr;
            phenology_inputs_found = true;
        }
        const float dt = static_cast<float>(step_minutes);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                if (zone_grid[r][c] > nodata) temperature_avg[r][c] += (dt * temperature_grid[r][c]) / 1440.0f;
    }
    const long shift = static_cast<long>(min_to_int_end / 60.0f);
    if (hour + shift == 24) {
        const int interval = general.output_interval;
        if (interval == 1)
            *out << std::setw(20) << "actual parameters" << " " << day << "." << month << "." << year << " " << hour
                 << ". h" << std::endl;
        else if (interval > 1 && (current_hour + shift) % interval == 0)
            *out << std::setw(20) << "actual parameters" << " " << day << "." << month << "." << year << " " << hour
                 << ". h (time of meteo data)" << std::endl;
        if (dynamic_phenology) {
            moving_average_days = std::min(moving_average_days + 1, 7);
            for (int r = 1; r <= nrows; ++r)
                for (int c = 1; c <= ncols; ++c) {
                    if (!(zone_grid[r][c] > nodata)) continue;
                    float* P = moving_average_stack[r][c];
                    for (int e = 7; e >= 2; --e) P[e] = P[e - 1];
                    P[1] = temperature_avg[r][c];
                    moving_average[r][c] = (P[1] + P[2] + P[3] + P[4] + P[5] + P[6] + P[7]) /
                                           static_cast<float>(moving_average_days);
                }
            WriteGridsByCode(moving_average_entry);
        }
        current_day = day;
        current_month = month;
        current_year = year;
        current_hour = hour;
        const int d = static_cast<int>(day), m = static_cast<int>(month), y = static_cast<int>(year);
        // The day of the year by the calendar of the date's own year.
        if (dynamic_phenology) UpdateDynamicPhenology(fq::GregorianJulianDay(d, m, y), layers);
        const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
        fq::landuse_cell cell;
        cell.day = d;
        cell.month = m;
        cell.year = y;
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) {
                if (!(zone_grid[r][c] > nodata)) continue;
                for (int n = 1; n <= layers; ++n) {
                    const fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
                    const int pos = fq::LandusePosition(landuse_layer_grids[static_cast<std::size_t>(n)][r][c], count);
                    if (pos == 0) {
                        fq::ClearLanduseCellDaily(g, r, c, nodata);
                        continue;
                    }
                    const landuse_class& L = landuse_table[pos];
                    cell.row = r;
                    cell.col = c;
                    cell.layer = n;
                    cell.altitude = elevation_grid[r][c];
                    cell.julian_day = L.JulianDay(d, m, y);
                    fq::UpdateLanduseCell(*out, L, cell, g);
                }
            }
        if (dynamic_phenology)
            for (int r = 1; r <= nrows; ++r)
                for (int c = 1; c <= ncols; ++c)
                    if (zone_grid[r][c] > nodata) temperature_avg[r][c] = 0.0f;
        if (landuse_table != nullptr) {
            const int jd = landuse_table[0].JulianDay(d, m, y);
            const bool reset = jd == landuse_table[0].GetVegetationResetDay();
            const bool write = jd == landuse_table[0].GetVegetationWriteDay();
            for (int i = 1; i < gridmaxanzahl && gridinfo[i].label; ++i) {
                if (reset) gridinfo[i].veg_reset_request = 1;
                if (write) gridinfo[i].veg_write_request = 1;
            }
        }
    }
    for (int n = 1; n <= layers; ++n) {
        const fq::landuse_layer_grids& g = landuse_parameter_grids[static_cast<std::size_t>(n)];
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) {
                if (!(zone_grid[r][c] > nodata))
                    g.vegetation_duration[r][c] = nodata;
                else if (g.vegetation_start[r][c] >= 0.0f && g.vegetation_stop[r][c] <= 0.0f)
                    g.vegetation_duration[r][c] += 1.0f;
            }
    }
}

void defaultini::UpdateDynamicPhenology(int d, int layers) {
    const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    for (int k = 1; k <= count; ++k) {
        landuse_class& L = landuse_table[k];
        if ((L.GetMethod() == 4 && d == L.GetDP2_t0_dorm()) || (L.GetMethod() == 6 && d == L.GetDP4_t0_dorm()))
            L.SetResetFlag(0);
    }
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            if (!(zone_grid[r][c] > nodata)) continue;
            for (int n = 1; n <= layers; ++n) {
                const std::size_t k = static_cast<std::size_t>(n);
                const int pos = fq::LandusePosition(landuse_layer_grids[k][r][c], count);
                if (pos == 0) continue;
                const landuse_class& L = landuse_table[pos];
                fq::phenology_cell s;
                s.forcing_sum = &forcing_sum_grids[k][r][c];
                s.pheno_start = &pheno_start_grids[k][r][c];
                s.chilling_sum = &chilling_sum_grids[k][r][c];
                s.forcing_threshold = &forcing_threshold_grids[k][r][c];
                s.fix_points = start_time_stacks[k] != nullptr ? start_time_stacks[k][r][c] : nullptr;
                s.last = fix_point_depth;
                s.leaf_fall = leaf_fall_grid != nullptr ? &leaf_fall_grid[r][c] : nullptr;
                s.cold_days = &moving_average_stack[r][c][0];
                s.moving_average = moving_average[r][c];
                s.T = temperature_avg[r][c];
                s.e = mean_theta_grid != nullptr ? fq::MoistureTerm(mean_theta_grid[r][c], L.GetHReduDry()) : 0.0f;
                fq::ApplyPhenologyDay(L, d, s, nodata);
            }
        }
}

void defaultini::ReadExternalCoupling() {
    control_file = std::fopen(control_file_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "error opening " << control_file_path << "\n";
        throw 21;
    }
    // The file stays open for the closing call.
    coupling.Read(*this);
}

void defaultini::LinkCouplingGrids(statistics_registry* registry, int capacity) {
    coupling.Link(*this, registry, capacity);
}

bool defaultini::IsCouplingOn() { return coupling.IsOn(); }
std::string defaultini::GetSemaphoreFile() { return coupling.settings.semaphore_file; }
std::string defaultini::GetInformSemaphoreFile() { return coupling.settings.inform_semaphore_file; }
std::string defaultini::GetInformSemaphoreContent() { return coupling.settings.inform_semaphore_content; }
long defaultini::GetWaitInterval() { return coupling.settings.wait_interval; }
char defaultini::GetCouplingInterval() { return coupling.settings.interval; }
int defaultini::GetExternalTimeStep() { return coupling.settings.external_time_step; }
bool defaultini::HasExternalGWTable() { return coupling.HasExternalGWTable(); }

void defaultini::ReadExternalGrids(long year, long month, long day, long hour) {
    coupling.ReadExternalGrids(*this, year, month, day, hour);
}

void defaultini::AccumulateCouplingOutput() { coupling.Accumulate(*this); }

void defaultini::WriteCouplingOutput(int day, int month, int year, unsigned char day_ended,
                                     unsigned char month_ended, unsigned char year_ended) {
    coupling.Write(*this, day, month, year, day_ended != 0, month_ended != 0, year_ended != 0);
}

// ---- grid list, zone grid and standard and variable grids ----

namespace {

// Entries 3..499 are left for the standard grids.
constexpr int kMaxStandardGrids = gridmaxanzahl - 3;

std::string with_number(const char* before, int j, const char* after) {
    return std::string(before).append(std::to_string(j)).append(after);
}

}  // namespace

void defaultini::ReadGridList() {
    std::string name;
    FindSection("[zone_grid]", true);
    ReadValue(control_file, name, " Name fuer ", line_buffer);
    gridinfo[1].file_name = name;
    gridinfo[1].label = "[zone_grid]";
    FindSection("[elevation_model]", true);
    ReadValue(control_file, name, " Name fuer ", line_buffer);
    gridinfo[2].file_name = name;
    gridinfo[2].label = "[elevation_model]";
    FindSection("[standard_grids]", true);
    int n = 0;
    ReadValue(control_file, n, "Anzahl der Grids fuer ", line_buffer);
    if (n > kMaxStandardGrids) {
        *out << "[standard_grids] in " << control_file_path << " lists " << n << " grids, but only "
             << kMaxStandardGrids << " fit into the grid table (max. " << gridmaxanzahl << ")\n";
        throw 12;
    }
    fill_codes.assign(static_cast<std::size_t>(std::max(n, 0)) + 3, 0);
    for (int j = 1; j <= n; ++j) {
        std::string file, label;
        int fill = 0;
        const bool complete = fq::ScanWord(control_file, file) == 1 && fq::ScanWord(control_file, label) == 1 &&
                              fq::ScanInt(control_file, fill) == 1;
        if (!complete)
            ControlFileError(with_number("\nFehler beim Lesen des Standard-Gridnamens oder des Groessenbezeichners ",
                                         j, " in\n"),
                             object_name);
        fq::ReadRestOfLine(control_file, line_buffer);
        gridinfo_entry& e = gridinfo[j + 2];
        e.file_name = file;
        e.label = label;
        fill_codes[static_cast<std::size_t>(j) + 2] = fill;
        ++grid_count;
    }
}

void defaultini::ReadZoneGrid(int& columns, int& rows, float& x, float& y, float& size, float& nodata_value) {
    fq::IgnoreCtrlC();
    const std::string path = gridinfo[1].file_name;
    grid_file_reader in(path);
    if (!in.Open()) {
        *out << "error opening " << path << "\n";
        throw 21;
    }
    in.DetectFormat();
    float h[fq::kGridHeaderValues];
    std::string problem;
    if (!in.ReadHeader(h)) {
        problem = in.Problem().empty() ? std::string("the file ends within the header") : in.Problem();
    } else {
        problem = fq::ZoneGridHeaderProblem(h, in.IsAscii(), in.FileSize());
    }
    if (!problem.empty()) {
        *out << "error reading " << path << "\n" << path << ": " << problem << "\n";
        throw 22;
    }
    columns = static_cast<int>(std::floor(h[fq::kHeaderNcols]));
    rows = static_cast<int>(std::floor(h[fq::kHeaderNrows]));
    x = h[fq::kHeaderXll];
    y = h[fq::kHeaderYll];
    size = h[fq::kHeaderCellsize];
    nodata_value = h[fq::kHeaderNodata];
    for (int i = 0; i < fq::kGridHeaderValues; ++i) grid_header[i] = h[i];
    gridinfo[1].grid = matrix<float>(1, rows, 1, columns);
    int bad_row = 0, bad_col = 0;
    if (!in.ReadRows(gridinfo[1].grid, rows, columns, bad_row, bad_col)) {
        *out << "error reading grid " << path << "\n"
             << path << " ends or holds no number in row " << bad_row << ", col " << bad_col << "\n";
        throw 22;
    }
    if (!in.Close()) {
        *out << "error closing grid " << path << "\n";
        throw 23;
    }
    ResetCtrlCHandler();
}

void defaultini::RankZones(gridinfo_entry* table, float** weights, int columns, int rows, float nodata_value) {
    const std::string& path = table[1].file_name;
    *out << "ranking zones from " << path << " for " << object_name << "\n";
    fq::zone_ranking z;
    fq::zone_ranking_fault fault;
    const fq::zone_ranking_status status =
        fq::RankZoneCells(table[1].grid, weights, rows, columns, nodata_value, cellsize, z, fault);
    switch (status) {
        case fq::zone_ranking_status::invalid_code:
            *out << "invalid zone code in " << path << "!\n (codes has to be between 0 and " << fq::kLargestZoneCode
                 << ")!\n"
                 << "(row " << fault.row << ", column " << fault.col << " holds " << fault.value
                 << "; codes are whole numbers)\n";
            throw 3;
        case fq::zone_ranking_status::too_many_zones:
            *out << "too much zones in " << path << ", (max. " << fq::kMaxZones << ")!\n";
            throw 4;
        case fq::zone_ranking_status::no_zones:
            row_extent_store_ = std::move(z.extents);
            row_extents = row_extent_store_.data();
            *out << "all cells in the zone grid " << path << " are NODATA!\n";
            throw 7;
        case fq::zone_ranking_status::ok:
            break;
    }
    zone_table_store_ = std::move(z.table);
    zone_code_store_ = std::move(z.code_index);
    row_extent_store_ = std::move(z.extents);
    zone_table = zone_table_store_.data();
    zone_code_index = zone_code_store_.data();
    row_extents = row_extent_store_.data();
    number_of_zones = z.number_of_zones;
    largest_zone_code = z.largest_code;
}

void defaultini::ReadListedGrids() {
    for (int i = 2; i <= grid_count + 2; ++i) {
        const int fill = static_cast<std::size_t>(i) < fill_codes.size() ? fill_codes[static_cast<std::size_t>(i)] : 0;
        ReadGrid(gridinfo[i].file_name, &gridinfo[i].grid, fill, true, true);
    }
}

int defaultini::FirstFreeEntry() const {
    for (int i = 1; i < gridmaxanzahl; ++i)
        if (gridinfo[i].file_name.empty()) return i;
    return 0;
}

void defaultini::ReadVariableGrids() {
    control_file = std::fopen(control_file_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "error opening " << control_file_path << "\n";
        throw 21;
    }
    FindSection("[variable_grids]", true);
    int m = 0;
    ReadValue(control_file, m, " number of variable grids ", line_buffer);
    if (m > 0) {
        first_variable_entry = FirstFreeEntry();
        if (first_variable_entry == 0) {
            *out << "no free grid found in memory (an Position " << gridmaxanzahl << ")\n";
            throw 12;
        }
        variable_read_flags.assign(static_cast<std::size_t>(m) + 1, 0);
        for (int j = 1; j <= m; ++j) {
            std::string file, label;
            int fill = 0;
            float default_value = 0.0f;
            const bool complete =
                fq::ScanWord(control_file, file) == 1 && fq::ScanWord(control_file, label) == 1 &&
                fq::ScanInt(control_file, fill) == 1 && fq::ScanFloat(control_file, default_value) == 1;
            if (!complete)
                ControlFileError(with_number("\nfile for vargrid ", j,
                                             " or the identifier or the fillcode or the defaultvalue (which is "
                                             "new in version 7.7) in "),
                                 object_name);
            fq::ReadRestOfLine(control_file, line_buffer);
            int write_code = 0, read_flag = 0;
            ReadValue(control_file, write_code, "Writegrid for a variable grid ", line_buffer);
            ReadValue(control_file, read_flag, "Readgrid for a variable grid ", line_buffer);
            variable_read_flags[static_cast<std::size_t>(j)] = read_flag;
            // Entry 500 and beyond is refused by the registration.
            const int e = first_variable_entry + j - 1;
            RegisterGrid(e, file, nullptr, nullptr, 1, label, write_code);
            ++grid_count;
            variable_grid_count = j;
            if (read_flag == 1) {
                ReadGrid(file, &gridinfo[e].grid, fill, true, true);
            } else {
                gridinfo[e].grid = matrix<float>(1, nrows, 1, ncols);
                fq::FillDomain(gridinfo[e].grid, zone_grid, nrows, ncols, nodata, default_value);
            }
            if (label == "soil_storage") soil_storage_grid = gridinfo[e].grid;
        }
    }
    std::fclose(control_file);
    control_file = nullptr;
}

void defaultini::WriteVariableGrids(long hour, long day, long month, long year) {
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    for (int j = 0; j < variable_grid_count; ++j) WriteGridsByCode(first_variable_entry + j);
}

float defaultini::GetGridMaximum() { return max_elevation; }

float defaultini::ComputeGridMaximum(int index) {
    if (index < 1 || index >= gridmaxanzahl || gridinfo[index].grid == nullptr || row_extents == nullptr)
        return max_elevation;
    max_elevation = fq::DomainMaximum(gridinfo[index].grid, row_extents, nrows, ncols);
    return max_elevation;
}

void defaultini::CheckIceFirnGrid() {
    int k = 1;
    for (; k < gridmaxanzahl && !gridinfo[k].file_name.empty(); ++k)
        if (gridinfo[k].label && *gridinfo[k].label == "ice_firn") break;
    if (k >= gridmaxanzahl || gridinfo[k].file_name.empty()) {
        *out << "ice-grid not found in memory (at position " << k << ")\n";
        return;
    }
    ice_firn_grid = gridinfo[k].grid;
    if (ice_firn_grid == nullptr || zone_code_index == nullptr) return;
    int bad_row = 0, bad_col = 0;
    if (fq::GlacierZonesAreWhole(zone_grid, ice_firn_grid, nrows, ncols, nodata, zone_code_index, number_of_zones,
                                 bad_row, bad_col))
        return;
    *out << "error in subbasin codes with respect to the codes in the ice_firn_grid:\n"
            "glaciers (which have the codes 1 for ice and 2 for firn) have to be defined \n"
            "as an own subbasin (each glacier may ba a single subbasin or several \n"
            "glaciers may form a subbasin, this is free). It is not allowed that a \n"
            "glacier-subbasin (defined within the zone-grid!) has codes in the \n"
            "ice_firn_grid which are different from 1 (for ice) or 2 (for firn).\n"
            "It is also not allowed, that ice or firn in the glacier grid are somewhere\n"
            "outside of a glacier-subbasin (e.g., the matching cells in the zone grid and\n"
            "in the ice_firn_grid have to coincide).\n";
    throw 59;
}

// ---- derived grids: cell sizes, coordinates, slope and aspect ----

void defaultini::ClearDerivedGrids() {
    cell_size_x = cell_size_y = rel_cell_area = coord_x = coord_y = slope_angle = slope_aspect = nullptr;
    cell_size_x_entry = cell_size_y_entry = rel_cell_area_entry = 0;
    coord_x_entry = coord_y_entry = slope_angle_entry = slope_aspect_entry = 0;
    cell_size_x_given = cell_size_y_given = rel_cell_area_given = false;
}

int defaultini::RegisterDerivedGrid(const std::string& file_name, const std::string& label,
                                    const char* full_message) {
    const int i = FirstFreeEntry();
    if (i == 0) {
        *out << full_message;
        throw 12;
    }
    RegisterGrid(i, file_name, nullptr, nullptr, 1, label, 0);
    ++grid_count;
    gridinfo[i].grid = matrix<float>(1, nrows, 1, ncols);
    return i;
}

void defaultini::WriteDerivedGrid(int index) {
    gridinfo[index].G = 1;
    try {
        WriteGridsByCode(index);
    } catch (...) {
        gridinfo[index].G = 0;
        throw;
    }
    gridinfo[index].G = 0;
}

namespace {
const std::string kNoFreeGrid = "no free grid found in memory (at position " + std::to_string(gridmaxanzahl) + ")\n";
}

void defaultini::SetupCellSizes() {
    if (FirstFreeEntry() == 0) {
        *out << kNoFreeGrid;
        throw 12;
    }
    const std::string& zones = gridinfo[1].file_name;
    cell_size_x_entry = FindGridIndex("CellSizeX");
    cell_size_y_entry = FindGridIndex("CellSizeY");
    cell_size_x_given = cell_size_x_entry != 0;
    cell_size_y_given = cell_size_y_entry != 0;
    // Only a relative area that weighted the zone table counts as given.
    rel_cell_area_given = cell_weights != nullptr;
    rel_cell_area_entry = rel_cell_area_given ? FindGridIndex("RelCellArea") : 0;
    if (!cell_size_x_given)
        cell_size_x_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$csx"), "CellSizeX", kNoFreeGrid.c_str());
    if (!cell_size_y_given)
        cell_size_y_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$csy"), "CellSizeY", kNoFreeGrid.c_str());
    if (!rel_cell_area_given)
        rel_cell_area_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$rca"), "RelCellArea", kNoFreeGrid.c_str());
    cell_size_x = gridinfo[cell_size_x_entry].grid;
    cell_size_y = gridinfo[cell_size_y_entry].grid;
    rel_cell_area = rel_cell_area_given ? cell_weights : gridinfo[rel_cell_area_entry].grid;

    *out << "Checking cell sizes for variable Cells...\n";
    const std::string& x_file = gridinfo[cell_size_x_entry].file_name;
    const std::string& y_file = gridinfo[cell_size_y_entry].file_name;
    const std::string rel_file = rel_cell_area_entry != 0 ? gridinfo[rel_cell_area_entry].file_name : "";
    const fq::cell_size_grids g{cell_size_x,       cell_size_y,       rel_cell_area,
                                cell_size_x_given, cell_size_y_given, rel_cell_area_given};
    const fq::cell_size_fault fault =
        fq::DeriveCellSizes(zone_grid, nrows, ncols, nodata, cellsize, g,
                            [&](int, int, float x, float y, float product, float rel) {
                                *out << "Cell size Y (" << y << ", from " << y_file << ") times\ncell size X (" << x
                                     << ", from " << x_file << ") \ndivided by the mean cell area is " << product
                                     << " and differs from \nthe relative grid cell size " << rel << " (from "
                                     << rel_file << ") by more than 0.001%\n";
                            });
    if (fault.status != fq::cell_size_status::ok) {
        const bool x = fault.status == fq::cell_size_status::zero_x;
        *out << (x ? "cell size in x direction is zero at row " : "cell size in y direction is zero at row ")
             << fault.row << ", column " << fault.col << ",\nread from file " << (x ? x_file : y_file) << "\n";
        throw 64;
    }
    if (!rel_cell_area_given) WriteDerivedGrid(rel_cell_area_entry);
    if (!cell_size_x_given) WriteDerivedGrid(cell_size_x_entry);
    if (!cell_size_y_given) WriteDerivedGrid(cell_size_y_entry);
}

void defaultini::CreateCoordinateGrids() {
    const std::string& zones = gridinfo[1].file_name;
    coord_x_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$cx"), "CoordX", kNoFreeGrid.c_str());
    coord_y_entry = RegisterDerivedGrid(fq::ReplaceExtension(zones, ".$cy"), "CoordY", kNoFreeGrid.c_str());
    coord_x = gridinfo[coord_x_entry].grid;
    coord_y = gridinfo[coord_y_entry].grid;
    fq::FillCellCorners(zone_grid, row_extents, nrows, ncols, xllcorner, yllcorner, cellsize, nodata, cell_size_x,
                        cell_size_y, coord_x, coord_y);
    WriteDerivedGrid(coord_x_entry);
    WriteDerivedGrid(coord_y_entry);
}

void defaultini::FillFromNeighbours(int row, int col, float** grid) {
    float mean = 0.0f;
    if (fq::NeighbourMean(grid, row, col, nrows, ncols, nodata, mean)) grid[row][col] = mean;
}

void defaultini::CreateSlopeAspectGrids() {
    if (radiation_method == 0) return;
    const int dem = FindGridIndex("[elevation_model]");
    if (dem == 0) return;
    slope_angle_entry = FindGridIndex("slope_angle");
    slope_aspect_entry = FindGridIndex("slope_aspect");
    const bool make_angle = slope_angle_entry == 0;
    const bool make_aspect = slope_aspect_entry == 0;
    if (make_angle || make_aspect) {
        const std::string& name = gridinfo[dem].file_name;
        if (make_angle)
            slope_angle_entry = RegisterDerivedGrid(
                fq::ReplaceExtension(name, ".$sl"), "slope_angle",
                ("no free grid found in memeory (at position " + std::to_string(gridmaxanzahl) + ")\n").c_str());
        if (make_aspect)
            slope_aspect_entry = RegisterDerivedGrid(
                fq::ReplaceExtension(name, ".$ex"), "slope_aspect",
                ("Kein freies Grid mehr in <gridinfo> gefunden (an Position " + std::to_string(gridmaxanzahl) +
                 ")\n")
                    .c_str());
    }
    slope_angle = gridinfo[slope_angle_entry].grid;
    slope_aspect = gridinfo[slope_aspect_entry].grid;
    if (!make_angle && !make_aspect) return;

    *out << "calculating the lokal topography (aspect, slope ...).. \n";
    float** z = gridinfo[dem].grid;
    float** angle = make_angle ? slope_angle : nullptr;
    float** aspect = make_aspect ? slope_aspect : nullptr;
    fq::ComputeSlopeAspect(z, nrows, ncols, cellsize, nodata, angle, aspect);
    fq::FillSlopeAspectGaps(z, nrows, ncols, nodata, angle, aspect);
    if (make_aspect) WriteDerivedGrid(slope_aspect_entry);
    if (make_angle) WriteDerivedGrid(slope_angle_entry);
}

// ---- regression regions ----

void defaultini::ClearRegions() {
    number_of_regions = 0;
    largest_region_code = 0;
    region_table = nullptr;
    region_code_index = nullptr;
    region_table_store_ = {};
    region_code_store_ = {};
    region_grid = nullptr;
    region_grid_entry = 0;
    region_weights1 = region_regions2 = region_weights2 = region_regions3 = region_weights3 = nullptr;
    region_weights1_entry = region_regions2_entry = region_weights2_entry = 0;
    region_regions3_entry = region_weights3_entry = 0;
}

void defaultini::SetupRegressionRegions() {
    ClearRegions();
    const int index = FindGridIndex("regression_regions");
    if (index == 0) return;
    control_file = std::fopen(control_file_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "error opening " << control_file_path << "\n";
        throw 21;
    }
    FindSection("[region_transition_distance]", true);
    ReadValue(control_file, region_transition_distance, "transition distance (if using a region grid) ",
              line_buffer);
    const int closed = std::fclose(control_file);
    control_file = nullptr;
    if (closed != 0) {
        *out << "error closing " << control_file_path << "\n";
        throw 11;
    }
    region_grid_entry = index;
    region_grid = gridinfo[index].grid;
    RankRegions(index);

    // Beside the region grid: its name up to the last '.' and the suffix.
    const std::string& name = gridinfo[index].file_name;
    const bool has_extension = fq::ReplaceExtension(name, "") != name;
    region_weights1_entry = RegisterDerivedGrid(fq::ReplaceExtension(name, has_extension ? ".$w1" : ".$rw1"),
                                                "regression_weights1", kNoFreeGrid.c_str());
    region_weights1 = gridinfo[region_weights1_entry].grid;
    if (number_of_regions >= 2) {
        region_regions2_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$r2"), "regression_regions2", kNoFreeGrid.c_str());
        region_regions2 = gridinfo[region_regions2_entry].grid;
        region_weights2_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$w2"), "regression_weights2", kNoFreeGrid.c_str());
        region_weights2 = gridinfo[region_weights2_entry].grid;
    }
    if (number_of_regions >= 3) {
        region_regions3_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$r3"), "regression_regions3", kNoFreeGrid.c_str());
        region_regions3 = gridinfo[region_regions3_entry].grid;
        region_weights3_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$w3"), "regression_weights3", kNoFreeGrid.c_str());
        region_weights3 = gridinfo[region_weights3_entry].grid;
    }
    CreateRegionWeightGrids();
    WriteDerivedGrid(region_weights1_entry);
    if (number_of_regions >= 2) {
        WriteDerivedGrid(region_regions2_entry);
        WriteDerivedGrid(region_weights2_entry);
    }
    if (number_of_regions >= 3) {
        WriteDerivedGrid(region_regions3_entry);
        WriteDerivedGrid(region_weights3_entry);
    }
}

void defaultini::RankRegions(int index) {
    const std::string& path = gridinfo[index].file_name;
    *out << "ranking regions from " << path << " for " << object_name << "\n";
    fq::region_ranking ranking;
    int row = 0, col = 0;
    switch (fq::RankRegionCells(gridinfo[index].grid, zone_grid, nrows, ncols, nodata, ranking, row, col)) {
        case fq::region_ranking_status::invalid_code:
            *out << "invalid region code in " << path << "!\n (codes has to be between 1 and "
                 << fq::kLargestRegionCode << ")!\n";
            throw 3;
        case fq::region_ranking_status::too_many_regions:
            *out << "too much zones in " << path << ", (max. " << fq::kMaxRegions << ")!\n";
            throw 4;
        case fq::region_ranking_status::ok:
            break;
    }
    region_table_store_ = std::move(ranking.table);
    region_code_store_ = std::move(ranking.code_index);
    region_table = region_table_store_.data();
    region_code_index = region_code_store_.data();
    number_of_regions = ranking.number_of_regions;
    largest_region_code = ranking.largest_code;
}

void defaultini::CreateRegionWeightGrids() {
    *out << "generating region weight grids\n";
    if (!(region_transition_distance > 0.0)) region_transition_distance = 0.01;
    const double r = region_transition_distance / cellsize;
    const fq::region_weight_grids g{region_weights1, region_regions2, region_weights2, region_regions3,
                                    region_weights3};
    fq::ClearRegionsOutsideDomain(region_grid, zone_grid, nrows, ncols, nodata, g);
    for (int i = 1; i <= nrows; ++i) {
        fq::FillRegionWeightRow(i, region_grid, zone_grid, row_extents, nrows, ncols, nodata, number_of_regions, r,
                                g);
        *out << ".";
    }
    *out << "\n";
}

// ---- reading stages ----

void defaultini::ReadNextStage(bool& done) {
    done = false;
    if (stage > 23) {
        done = true;
        return;
    }
    RunStage(stage);
    ++stage;
    done = stage > 23;
}

void defaultini::ReadAllStages() {
    for (bool done = false; !done;) ReadNextStage(done);
}

void defaultini::RunStage(int s) {
    switch (s) {
        case 0: {
            handover_path = control_file_path;
            const std::string source = control_file_path;
            CompileSymbols(source, control_file_path);
            handover_path = control_file_path;
            ReadGeneralSettings(control_file_path);
            min_to_int_end = general.min_to_int_end;
            hour_shift = min_to_int_end / 60.0f;
            break;
        }
        case 1:
            control_file = std::fopen(control_file_path.c_str(), "r");
            if (control_file == nullptr) {
                *out << "Fehler beim Oeffnen " << control_file_path << "\n";
                throw 28;
            }
            ReadGridList();
            break;
        case 2:
            ReadModelTime();
            SetEndDate(dates.end_year, dates.end_month, dates.end_day, dates.end_hour);
            break;
        case 3:
            ReadMultilayerLanduseTable();
            ReadLanduseTable(model_variant);
            break;
        case 4:
            ReadSoilTable(model_variant);
            break;
        case 5: {
            irrigation_method = 0;
            ReadIrrigationTable(model_variant);
            ReadRadiationCorrection();
            const int closed = std::fclose(control_file);
            control_file = nullptr;
            if (closed != 0) {
                *out << "Fehler beim schliessen " << control_file_path << "\n";
                throw 11;
            }
            break;
        }
        case 6:
            ClearDerivedGrids();
            ReadZoneGrid(ncols, nrows, xllcorner, yllcorner, cellsize, nodata);
            zone_grid = gridinfo[1].grid;
            break;
        case 7:
            ReadListedGrids();
            ReadVariableGrids();
            break;
        case 8: {
            const int i = FindGridIndex("RelCellArea");
            cell_weights = i != 0 ? gridinfo[i].grid : nullptr;
            break;
        }
        case 9:
            RankZones(gridinfo, cell_weights, ncols, nrows, nodata);
            break;
        case 10:
            SetupCellSizes();
            break;
        case 11:
            CreateCoordinateGrids();
            break;
        case 12:
            elevation_grid = gridinfo[2].grid;
            max_elevation = ComputeGridMaximum(2);
            break;
        case 13: {
            const int i = FindGridIndex("landuse");
            RenumberLanduseCodes(i);
            if (multilayer_table != nullptr) {
                CreateLanduseLayerGrids();
            } else {
                // A single layer: the land-use grid itself, under its layer label.
                float** g = i != 0 ? gridinfo[i].grid : nullptr;
                landuse_layer_grids.assign(2, g);
                if (i != 0) gridinfo[i].label = "landuse1";
                landuse_layers = 1;
            }
            break;
        }
        case 14:
            InitLanduseGrids(landuse_layers);
            break;
        case 15:
            if (irrigation_method != 0)
                RenumberIrrigationCodes(FindGridIndex("irrigation_codes"));
            else
                irrigation_table = nullptr;
            break;
        case 16:
            RenumberSoilCodes(FindGridIndex("soil_types"));
            break;
        case 17:
            if (model_variant == 1) CreateSoilParameterGrids();
            break;
        case 18:
            CreateSlopeAspectGrids();
            break;
        case 19:
            CheckIceFirnGrid();
            break;
        case 20:
            SetupRegressionRegions();
            break;
        case 21:
            break;
        case 22:
            ReadExternalCoupling();
            break;
        default: {  // the closing call
            if (control_file != nullptr) {
                const int closed = std::fclose(control_file);
                control_file = nullptr;
                if (closed != 0) {
                    *out << "error closing " << control_file_path << "\n";
                    throw 11;
                }
            }
            SetOutputInterval(1);
            if (!pending.empty()) {
                for (const std::string& what : pending) *out << what << " is not supported yet\n";
                throw fq::kNotSupportedYet;
            }
            break;
        }
    }
}

// ---- hand-over and release ----

control_settings defaultini::GetSettings() {
    control_settings c;
    c.compiled_control_file_path = handover_path;
    c.output_interval = general.output_interval;
    c.report_missing_stations = general.report_missing_stations;
    c.third_flag = general.third_flag;
    c.min_to_int_end = general.min_to_int_end;
    c.meteo_count = general.meteo_count;
    c.latitude = general.latitude;
    c.longitude = general.longitude;
    c.reference_meridian = general.reference_meridian;
    c.time_shift = general.time_shift;
    c.meteo_names = std::move(general.meteo_names);
    c.output_list_count = general.output_list.empty() ? 0 : general.output_list[0];
    c.output_list = std::move(general.output_list);
    c.grid_count = grid_count;
    c.zone_code_index = zone_code_index;
    c.zone_table = zone_table;
    c.row_extents = row_extents;
    c.number_of_zones = number_of_zones;
    c.largest_zone_code = largest_zone_code;
    c.region_table = region_table;
    c.number_of_regions = number_of_regions;
    c.largest_region_code = largest_region_code;
    c.region_code_index = region_code_index;
    c.ncols = ncols;
    c.nrows = nrows;
    c.xllcorner = xllcorner;
    c.yllcorner = yllcorner;
    c.cellsize = cellsize;
    c.nodata = nodata;
    c.start_hour = dates.start_hour;
    c.start_day = dates.start_day;
    c.start_month = dates.start_month;
    c.start_year = dates.start_year;
    c.end_hour = dates.end_hour;
    c.end_day = dates.end_day;
    c.end_month = dates.end_month;
    c.end_year = dates.end_year;
    c.landuse_table = landuse_table;
    c.soil_table = soil_table;
    c.irrigation_table = model_variant == 2 ? irrigation_table : nullptr;
    c.multilayer_table = multilayer_table;
    handover_path.clear();
    return c;
}

void defaultini::FreeGridOnce(float** grid) {
    if (grid != nullptr && released_.insert(grid).second) FreeMatrix(grid, 1, nrows, 1, ncols);
}

void defaultini::FreeStackOnce(float*** stack, int last_layer) {
    if (stack != nullptr && released_.insert(stack).second) FreeMatrix3D(stack, 1, nrows, 1, ncols, last_layer);
}

void defaultini::Release() {
    if (control_file != nullptr) {
        std::fclose(control_file);
        control_file = nullptr;
    }
    coupling.Release(*this);
    fq::DeleteMultilayerLanduseTable(multilayer_table);
    fq::DeleteLanduseTable(landuse_table);
    fq::DeleteSoilTable(soil_table);
    fq::DeleteIrrigationTable(irrigation_table);
    landuse_layer_grids.clear();
    // The fix points of layer 1 as they stand at the end, for the next run.
    int end_write_error = 0;
    if (gridinfo != nullptr && start_times_end_entry != 0 && gridinfo[start_times_end_entry].stack != nullptr) {
        const gridinfo_entry& e = gridinfo[start_times_end_entry];
        try {
            WriteStackGrid(std::string(e.file_name).append("_End"), e.stack, e.last_layer);
        } catch (int code) {
            end_write_error = code;
        }
    }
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
    // A grid or stack may stand in more than one place (a layer array and
    // its entry); each is freed once.
    if (gridinfo != nullptr) {
        const int last = std::min(grid_count + 2, gridmaxanzahl - 1);
        for (int i = 1; i <= last; ++i) {
            FreeGridOnce(gridinfo[i].grid);
            FreeStackOnce(gridinfo[i].stack, gridinfo[i].last_layer);
            UnregisterGrid(i);
        }
    }
    released_.clear();
    ClearDerivedGrids();
    zone_grid = elevation_grid = soil_storage_grid = ice_firn_grid = nullptr;
    landuse_grid = soil_grid = irrigation_grid = nullptr;
    available_soil_moisture = hydraulic_conductivity = fillable_porosity = nullptr;
    cell_weights = nullptr;
    row_extents = nullptr;
    zone_code_index = nullptr;
    zone_table = nullptr;
    row_extent_store_ = {};
    zone_code_store_ = {};
    zone_table_store_ = {};
    ClearRegions();
    modelobject::Release();
    if (end_write_error != 0) throw end_write_error;
}
