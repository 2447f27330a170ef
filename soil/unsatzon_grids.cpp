// The soil model's grids, statistics and initial state, made by its
// constructor after the section has been read.
#include <cmath>
#include <cstdio>

#include "framework/numbered_label.h"
#include "framework/submodel_grids.h"
#include "framework/grid_labels.h"
#include "framework/error_codes.h"
#include "control/irrigation_type_class.h"
#include "control/soil_class.h"
#include "framework/grid_domain.h"
#include "framework/parallel_errors.h"
#include "framework/run_log.h"
#include "soil/soil_moisture_range.h"
#include "soil/soil_profile_start.h"
#include "soil/flow_time_interval.h"
#include "soil/unsatzon.h"
#include "framework/zone_series.h"

namespace {

// Sets up the grids of the soil model before the first step. BuildGrids drives it: input grids are
// looked up in the shared grid table and checked, the model's own grids and stacks are registered
// there through owned_, and the initial state is either read from files or computed from a
// groundwater depth. Later steps derive irrigation thresholds, drain layers, flow time intervals
// and glacier flags from these. The member layers, set by CheckSoilTypes, sizes every stack, so
// nothing may allocate or read one before that. Bad input is reported to the output stream and
// ends in a thrown error code.
const char* const kNoFlowTimes =
    "\n------------------------------------------------------------------------\n\nACHTUNG! Es wurde kein "
    "Fliesszeitengrid fuer den Landoberflaechenabfluss\neinglesen. Es wird nun angenommen, dass aller "
    "Landoberflaechenabfluss\nsofort am Pegel wirksam wird (abgesehen von der Wirkung des Einzel-\nlinearspeichers. "
    "Fliesszeitengrid kann mit Relievo erzeugt werden, wobei\ndie Fliesszeiten jeweils in Sekunden angegeben werden "
    "und hier in \nIntervalle umgerechnet werden\n\n------------------------------------------------------------"
    "------------\n\n";

}  // namespace

// The order is binding. The checks read pointers that LookUpGrids sets, and the stacks need the
// layer count from CheckSoilTypes. The irrigation and drainage steps need the water contents and
// heads of RegisterStateGrids as well as target grids from RegisterRemainingGrids, and the start
// lines sum up the finished initial state.
void unsatzonmodellklasse::BuildGrids() {
    // Has to be set first, because the search for a free entry on the next line already
    // dereferences it.
    full_table_ = &fq::kNoMoreFreeGrids;
    owned_.next_entry = fq::TakeFreeGridEntry(*out, gridinfo, 1, *full_table_);
    LookUpGrids();
    CheckSoilTypes();
    CheckIrrigationCodes();
    CreateStatistics();
    RegisterStateGrids();
    RegisterRemainingGrids();
    RegisterFlowTimeIntervals();
    if (irrigation_table != nullptr) ComputeIrrigationGrids();
    if (drainage == 1) ComputeDrainageLevels();
    if (drainage == 1) CreateStatistic(fq::kQDRAIN, 5, "drainage discharge [mm per zone] (QDRAIN)");
    if (pond == 1) CreateStatistic(fq::kPOND, 5, "ponding water storage content [mm per zone]  ");
    InitLakeModel("[lake_model]");
    SetDescription();
    WriteStartLines();
    SetGlacierFlags();
}

// Finds the entry by comparing grid pointers, not labels. Entries without a label are passed over,
// and entry 0 is not searched.
const std::string& unsatzonmodellklasse::FileOf(float** grid) const {
    static const std::string none;
    for (int k = 1; k < gridmaxanzahl; ++k)
        if (gridinfo[k].label && gridinfo[k].grid == grid) return gridinfo[k].file_name;
    // The result is a reference, so the empty name for an unregistered grid must be static to
    // outlive the call.
    return none;
}

void unsatzonmodellklasse::LookUpGrids() {
    elevation = gridinfo[2].grid;
    if (elevation == nullptr) GetGridIndex(fq::labels::kElevationModel);
    for (int l = 1; l <= vegetation_layers; ++l) {
        const auto at = static_cast<std::size_t>(l);
        vegetation.landuse[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kLanduse, l));
        vegetation.root_depth[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kRootDepth, l));
        vegetation.coverage[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kVegetationCoverage, l));
    }
    // Transpiration has an index 0 besides the vegetation layers: with 2 layers, the grids 0, 1
    // and 2 are required here, but only 1 and 2 in the loop above.
    for (int l = 0; l <= vegetation_layers; ++l) {
        const auto at = static_cast<std::size_t>(l);
        vegetation.pot_transpiration[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kPotTranspiration, l));
        vegetation.real_transpiration[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kRealTranspiration, l));
    }
    vegetation.potential_evaporation[0] = fq::RequiredGrid(*this, fq::labels::kPotentialEvaporation);
    vegetation.real_evaporation[0] = fq::RequiredGrid(*this, fq::labels::kRealEvaporation);
    if (FindGridIndex(fq::labels::kSlopeAngle) == 0) {
        // The grid is derived only with the radiation correction on: say
        // so beside the lookup's own message.
        try {
            fq::RequiredGrid(*this, fq::labels::kSlopeAngle);
        } catch (int) {
            *out << "note: slope_angle is derived from the elevation model only while the section "
                    "[radiation_correction] is on; its method 3 derives it without changing the radiation "
                    "(or give slope_angle as a standard grid)\n";
            // Passes the same error code on, so the note only adds to the message and the set-up
            // still stops.
            throw;
        }
    }
    grids.slope_angle = fq::RequiredGrid(*this, fq::labels::kSlopeAngle);
    grids.soil_types = fq::RequiredGrid(*this, fq::labels::kSoilTypes);
    grids.water_input =
        gridinfo[GetGridIndex(fq::labels::kThroughfall0, fq::labels::kSnowcoverOutflow, fq::labels::kPrecipitation)]
            .grid;
    if (pond == 1) {
        grids.max_ponding_storage = fq::RequiredGrid(*this, fq::labels::kMaxPondingStorage);
        // Checked in the file's unit, before it turns into mm.
        CheckGrid(grids.max_ponding_storage, fq::kNonNegative,
                  [&](long r, long c) { return InDomain(static_cast<int>(r), static_cast<int>(c)); });
        // Must follow the check above and run once only, as it changes the registered grid in
        // place.
        ConvertPondingStorage();
    }
    if (drainage == 1) {
        grids.drainage_depth = fq::RequiredGrid(*this, fq::labels::kDrainageDepth);
        grids.drainage_distance = fq::RequiredGrid(*this, fq::labels::kDrainageDistance);
    }
    if (clay == 1) grids.clay_depth = fq::RequiredGrid(*this, fq::labels::kClayDepth);
    grids.snowstorage_solid = fq::OptionalGrid(*this, fq::labels::kSnowStorageSolid);
    grids.flow_times = fq::OptionalGrid(*this, fq::labels::kFlowTimes);
    if (grids.flow_times == nullptr) *out << kNoFlowTimes;
    else flow_times_file_ = gridinfo[FindGridIndex(fq::labels::kFlowTimes)].file_name;
    if (irrigation_table != nullptr) grids.irrigation_codes = fq::RequiredGrid(*this, fq::labels::kIrrigationCodes);
    grids.siltingup_input = fq::OptionalGrid(*this, fq::labels::kDirectRunoffSiltingUp);
    // The surface storage grid is only a second choice, tried when the direct runoff grid is
    // absent. The flag set here tells SiltingUpWater which of the two the shared pointer stands
    // for: 1 is surface storage. With neither grid the pointer stays null and the flag is 0.
    if (grids.siltingup_input == nullptr) {
        grids.siltingup_input = fq::OptionalGrid(*this, fq::labels::kSurfStorSiltingUp);
        siltingup_input = grids.siltingup_input != nullptr ? 1 : 0;
    }
    grids.ice_firn = fq::OptionalGrid(*this, fq::labels::kIceFirn);
    // Comes last, because it tests the slope, flow time, drainage and clay grids through the
    // pointers set above and takes a null pointer among the optional ones as a feature that is
    // off.
    CheckInputGrids();
}

// Turns the maximum ponding storage from m into mm, so 0.01 m becomes 10 mm. The factor is applied
// to the grid itself: a second call would multiply again.
void unsatzonmodellklasse::ConvertPondingStorage() {
    float** p = grids.max_ponding_storage;
    // By hand: every cell of a subbasin code above 0, beyond the row extents too.
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            if (subbasin_grid_[r][c] > 0.0f) p[r][c] *= 1000.0f;  // m to mm
}

void unsatzonmodellklasse::CheckSoilTypes() {
    // Entry 0 of the table is no soil type: its code holds the number of types, which themselves
    // sit at 1 to that number.
    const int types = soil_table != nullptr ? soil_table[0].code : 0;
    layers = 0;
    // The deepest soil type sets the layer count for the whole model. With types of 30 and 20
    // layers, layers becomes 30, and a domain cell of the 20-layer type is refused below. A
    // shallow type that no domain cell uses does no harm.
    for (int s = 1; s <= types; ++s) layers = std::max(layers, soil_table[s].layer_count);
    if (layers < 1) {
        *out << "in modul " << object_name << ":\nthe soil table holds no soil type with layers\n";
        throw fq::kGridCodeNoEntry;
    }
    soil_table[0].layer_count = layers;
    // The columns of every cell run over all n layers of its soil type.
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const float v = grids.soil_types[r][c];
        // Compared as floats before the cast, so neither a huge value nor nan reaches the table
        // index. The cast cuts off fractions: with 5 types, 5.9 counts as type 5 and 6.0 is
        // refused.
        const bool entry = v >= 1.0f && v < static_cast<float>(types) + 1.0f;
        if (entry && soil_table[static_cast<int>(v)].layer_count >= layers) return;
        *out << "soil_types grid " << FileOf(grids.soil_types) << ": row " << r << ", column " << c << " holds "
             << v;
        if (entry)
            *out << ", a soil type of " << soil_table[static_cast<int>(v)].layer_count << " layers; "
                 << object_name << " needs " << layers << " layers in every cell\n";
        else
            *out << ", which is no soil type of the soil table (1 to " << types << ")\n";
        // Stops at a cell whose type could not fill the columns. Later code casts the soil type to
        // an index without testing it again and relies on this.
        throw fq::kGridCodeNoEntry;
    });
}

// Makes the later table lookups possible: FillCellExchanges and ComputeIrrigationGrids skip only
// nodata and 0, then use the code as an index unchecked.
void unsatzonmodellklasse::CheckIrrigationCodes() {
    if (irrigation_table == nullptr) return;
    const int types = irrigation_table[0].code;
    float** g = grids.irrigation_codes;
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const float v = g[r][c];
        // 0 is a cell without irrigation.
        if (v == nodata || v == 0.0f) return;
        // The same range rule as for soil types: with 3 irrigation types, values from 1 to just
        // below 4 pass.
        if (v >= 1.0f && v < static_cast<float>(types) + 1.0f) return;
        *out << "irrigation_codes grid " << FileOf(g) << ": row " << r << ", column " << c << " holds " << v
             << ", which is no type of the irrigation table (1 to " << types << ")\n";
        throw fq::kGridCodeNoEntry;
    });
}

// Requires each positive link in the domain to name a subbasin of the model, so that a wrong one
// is found with its row and column instead of in RiverReach during a step.
void unsatzonmodellklasse::CheckRiverLinks() {
    float** g = grids.river_links;
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const float v = g[r][c];
        // Values of 0 and below, nodata among them, are cells without a river.
        if (v <= 0.0f) return;
        // The order of the tests matters: the range is checked before the cast and the cast before
        // the index. Fractions are refused here, so 3.5 is an error and not code 3.
        if (v <= static_cast<float>(largest_zone_code) && v == std::floor(v) &&
            zone_code_index[static_cast<int>(v)] != 0)
            return;
        *out << "river_links grid " << FileOf(g) << ": row " << r << ", column " << c << " holds " << v
             << ", which is no subbasin code of " << object_name << "\n";
        throw fq::kGridCodeNoEntry;
    });
}

void unsatzonmodellklasse::CreateStatistic(int which, int precision, const char* title) {
    // The substeps statistic has its output line in tail, apart from the others, so its number
    // must not be used as an index into section.statistics.
    const fq::statistics_line& line = which == kSubstepsStatistic ? tail.substeps : section.statistics[which];
    const auto at = static_cast<std::size_t>(which);
    // Series and zone values share the same slot number, which is also the one the caller passes.
    statistics.series[at] = fq::CreateZoneSeries(*this, registry_, capacity_, statistics.zones[at], line.file_name,
                                                 line.code, precision, title, object_name);
}

void unsatzonmodellklasse::CreateStatistics() {
    struct series {
        int which;
        int precision;
        const char* title;
    };
    static const series kSeries[] = {
        {fq::kGWSTAND, 4, "groundwater level [m below surface] (GWSTAND)"},
        {fq::kGWN, 5, "groundwater recharge per zone [mm] (GWN)"},
        {fq::kSB_1, 5, "rel. soil moisture 0..root depth per zone "},
        {fq::kSB_2, 5, "abs. soil moisture 0..profile depth per zone "},
        {fq::kROOT, 5, "root depth [mm per zone] "},
        {fq::kINFEX, 5, "Infiltration excess [mm per zone]  "},
        {fq::kQD, 6, "direct discharge [mm per Zone] (QD)"},
        {fq::kQI, 6, "Interflow [mm per zone]"},
        {fq::kQB, 6, "base flow [mm per Zone]"},
        {fq::kQg, 6, "total runoff [mm per zone] (sum of QB, QI und QD)"},
        {fq::kMACRO, 6, "macropore_infiltration_per_zone_[mm] "},
        {fq::kINFILT, 6, "total_infiltration_per_zone_[mm] "},
    };
    for (const series& s : kSeries) CreateStatistic(s.which, s.precision, s.title);
    // Tied to the same condition as the number_of_substeps grid in RegisterRemainingGrids; change
    // both together.
    if (methode == fq::kDynamicSubsteps) CreateStatistic(kSubstepsStatistic, 6, "Number_of_Substeps_per_Time_Step[-] ");
}

// Hands a finished grid, or a stack with its companion grid, over to owned_ and enters it in the
// grid table. The level count matters only for a stack.
void unsatzonmodellklasse::Register(const std::string& label, const std::string& file_name, float** grid,
                                    float*** stack, int levels, int write_code) {
    if (stack != nullptr) owned_.AdoptStack(*this, grid, stack, levels, label, file_name, write_code, FullTable());
    else owned_.Adopt(*this, grid, label, file_name, write_code, FullTable());
}

// Creates a grid that starts at 0 in the domain and takes its file name and write code from the
// section's line.
float** unsatzonmodellklasse::OwnLineGrid(const std::string& label, fq::soil_grid line) {
    return owned_.OwnInDomain(*this, label, section.grids[line].file_name, section.grids[line].write_code, 0.0f,
                              [this](int r, int c) { return InGridDomain(r, c); }, FullTable());
}

// For grids that have no line in the section: the label doubles as the file name, and the write
// code is 0.
float** unsatzonmodellklasse::OwnLabelGrid(const std::string& label) {
    return owned_.OwnInDomain(*this, label, label, 0, 0.0f, [this](int r, int c) { return InGridDomain(r, c); },
                              FullTable());
}

// Reads the grid from the file of its section line and registers it under the label, so that from
// then on it is held like a grid the model created itself.
float** unsatzonmodellklasse::ReadLineGrid(const std::string& label, fq::soil_grid line) {
    float** g = nullptr;
    ReadGrid(section.grids[line].file_name, &g, 1, true, true);
    Register(label, section.grids[line].file_name, g, nullptr, 1, section.grids[line].write_code);
    return g;
}

// Gives a registered stack, read from its file or newly filled with 0 in the domain and nodata
// outside. Each cell has layers + 1 values, the levels 0 to layers, so 30 layers make 31 values.
float*** unsatzonmodellklasse::OwnStack(const std::string& label, fq::soil_grid line, bool read) {
    const fq::grid_line& l = section.grids[line];
    float*** s = nullptr;
    if (read) {
        s = ReadLevelStack(l.file_name);
    } else {
        s = AllocMatrix3D(1, nrows, 1, ncols, layers);
        // By hand: every cell is written, those beyond the row extents too.
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                for (int k = 0; k <= layers; ++k) s[r][c][k] = InDomain(r, c) ? 0.0f : nodata;
    }
    RegisterStack(label, l.file_name, s, l.write_code);
    return s;
}

// Accepts only a stack whose level count equals layers, since the loops over a cell's column run
// to layers and would pass the end of a shorter one.
float*** unsatzonmodellklasse::ReadLevelStack(const std::string& file_name) {
    float*** s = nullptr;
    const int count = ReadStackGrid(file_name, &s);
    if (count != layers) {
        // Freed here because the stack is not registered yet and nothing else would release it.
        // The size given is the count that was read, not layers.
        FreeMatrix3D(s, 1, nrows, 1, ncols, count);
        *out << "wrong number of levels in stack " << file_name << " (there are " << count << " level, it must be "
             << layers << "\n";
        throw fq::kStackLevelsWrong;
    }
    return s;
}

// A stack enters the grid table together with a flat companion grid, which is made here and holds
// 0 in the domain and nodata outside.
float** unsatzonmodellklasse::RegisterStack(const std::string& label, const std::string& file_name, float*** s,
                                            int write_code) {
    float** companion = nullptr;
    try {
        companion = matrix<float>(1, nrows, 1, ncols);
    } catch (...) {
        // Until Register has taken it over, the stack belongs to this method, so a failed
        // allocation of the companion must release it before the error goes on.
        FreeMatrix3D(s, 1, nrows, 1, ncols, layers);
        throw;
    }
    // By hand: every cell is written, those beyond the row extents too.
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) companion[r][c] = InDomain(r, c) ? 0.0f : nodata;
    Register(label, file_name, companion, s, layers, write_code);
    return companion;
}

// Chooses the source of the initial state by readgrid: 1 and 3 read the whole state, 2 reads only
// the groundwater distance and computes the rest, and other values compute everything from
// ini_gw_level.
void unsatzonmodellklasse::RegisterStateGrids() {
    if (readgrid == 1 || readgrid == 3) {
        ReadStoredState();
        return;
    }
    // Written as a negated comparison so that nan is refused too. With readgrid 2 the depth comes
    // from the grid and the value is not tested.
    if (readgrid != 2 && !(ini_gw_level > 0.0)) {
        *out << "in modul " << object_name << ":\nini_gw_level (" << ini_gw_level
             << ") must be above 0: it divides the layers into unsaturated and saturated ones\n";
        throw fq::kCoefficientUnreadable;
    }
    grids.groundwater_distance = readgrid == 2
                                     ? ReadLineGrid(fq::labels::kGroundwaterDistance, fq::kGroundwaterDistance)
                                     : OwnLineGrid(fq::labels::kGroundwaterDistance, fq::kGroundwaterDistance);
    stacks.geodetic_heads = OwnStack(fq::labels::kGeodeticHeads, fq::kGeodeticHeadsStack, false);
    stacks.theta = OwnStack(fq::labels::kTheta, fq::kThetaStack, false);
    stacks.hydraulic_heads = OwnStack(fq::labels::kHydraulicHeads, fq::kHydraulicHeadsStack, false);
    if (pond == 1) grids.ponding_storage = OwnLineGrid(fq::labels::kPondingStorage, fq::kPondingStorage);
    grids.baseflow = OwnLineGrid(fq::labels::kBaseflow, fq::kBaseflow);
    grids.groundwater_level = OwnLineGrid(fq::labels::kGroundwaterLevel, fq::kGroundwaterLevel);
    grids.theta_in_gw_level = OwnLineGrid(fq::labels::kThetaInGwLevel, fq::kThetaInGWLevel);
    // Needs the grids above to exist, as it fills them in place. Ponding storage and baseflow are
    // not touched by it and start at 0 in the domain.
    ComputeInitialState();
}

void unsatzonmodellklasse::ReadStoredState() {
    stacks.theta = OwnStack(fq::labels::kTheta, fq::kThetaStack, true);
    stacks.geodetic_heads = OwnStack(fq::labels::kGeodeticHeads, fq::kGeodeticHeadsStack, true);
    stacks.hydraulic_heads = OwnStack(fq::labels::kHydraulicHeads, fq::kHydraulicHeadsStack, true);
    grids.groundwater_distance = ReadLineGrid(fq::labels::kGroundwaterDistance, fq::kGroundwaterDistance);
    grids.groundwater_level = ReadLineGrid(fq::labels::kGroundwaterLevel, fq::kGroundwaterLevel);
    grids.theta_in_gw_level = ReadLineGrid(fq::labels::kThetaInGwLevel, fq::kThetaInGWLevel);
    grids.baseflow = ReadLineGrid(fq::labels::kBaseflow, fq::kBaseflow);
    if (pond == 1) grids.ponding_storage = ReadLineGrid(fq::labels::kPondingStorage, fq::kPondingStorage);
    // Runs before the baseflow changes its unit, so a refused value is reported as it stands in
    // the file.
    CheckStoredState();
    // The file holds mm per step, the model m/s.
    const float per_second = 60000.0f * time_step;
    // The divisor joins 1000 mm per m with 60 s per minute of the step. For a step of 60 minutes
    // it is 3600000, so 3.6 mm become 0.000001 m/s.
    fq::ForEachDomainCell(Domain(), [&](int r, int c) { grids.baseflow[r][c] /= per_second; });
}

// Fills the columns row by row in parallel. That works because a row writes only its own cells;
// anything added here must keep to that.
void unsatzonmodellklasse::ComputeInitialState() {
    const bool distance_read = readgrid == 2;
    // By hand: every cell is written, those beyond the row extents too.
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        for (int c = 1; c <= ncols; ++c) {
            if (!InDomain(r, c)) {
                // Level 0 is included, so that a cell outside the domain holds nodata in its whole
                // column.
                for (float*** s : {stacks.theta, stacks.geodetic_heads, stacks.hydraulic_heads})
                    for (int k = 0; k <= layers; ++k) s[r][c][k] = nodata;
                grids.groundwater_level[r][c] = grids.theta_in_gw_level[r][c] = nodata;
                grids.groundwater_distance[r][c] = nodata;
                continue;
            }
            fq::soil_profile_input in;
            in.soil = &SoilOf(r, c);
            in.layers = layers;
            in.surface = elevation[r][c];
            in.distance_read = distance_read;
            // Holds a real depth only with readgrid 2. Otherwise the grid was just created with 0,
            // and distance_read marks the value as not given.
            in.read_distance = grids.groundwater_distance[r][c];
            in.ini_gw_level = ini_gw_level;
            fq::soil_profile_state st;
            // The three pointers lead straight into the stacks, so the profile is written in
            // place. Only the three single values below have to be copied back.
            st.geodetic = stacks.geodetic_heads[r][c];
            st.theta = stacks.theta[r][c];
            st.hydraulic = stacks.hydraulic_heads[r][c];
            fq::StartSoilProfile(in, st);
            grids.groundwater_distance[r][c] = st.groundwater_distance;
            grids.groundwater_level[r][c] = st.groundwater_level;
            grids.theta_in_gw_level[r][c] = st.theta_in_gw_level;
        }
    });
}

void unsatzonmodellklasse::RegisterRemainingGrids() {
    stacks.q_down = OwnStack(fq::labels::kQDown, fq::kQDownStack, false);
    grids.sb_1 = OwnLineGrid(fq::labels::kSb1, fq::kSB_1_grid);
    // The grid is kept under two pointers, and both must go on naming the same memory.
    mean_theta_in_root_zone = grids.mean_theta_in_root_zone = OwnLabelGrid(fq::labels::kMeanThetaInRootZone);
    // last_entry changes with each registration, so it has to be saved before the next grid is
    // created. The same holds for the two indices below.
    mean_theta_index = owned_.last_entry;
    if (irrigation_table != nullptr) {
        grids.irrigation_amounts = OwnLineGrid(fq::labels::kIrrigationAmounts, fq::kIrrigationAmounts);
        grids.max_pumping = OwnLabelGrid(fq::labels::kMaxPumping);
        grids.sb_low = OwnLabelGrid(fq::labels::kSbLow);
        grids.sb_high = OwnLabelGrid(fq::labels::kSbHigh);
    }
    const auto zero = [](int, int) { return 0.0f; };  // in every cell
    // Unlike the grids of OwnLabelGrid, this one and balance are 0 outside the domain as well, not
    // nodata.
    gw_table_extern = owned_.Own(*this, fq::labels::kGwTableExtern, fq::labels::kGwTableExtern, 0, zero, FullTable());
    gw_table_extern_index = owned_.last_entry;
    balance = owned_.Own(*this, fq::labels::kBalance, fq::labels::kBalance, 0, zero, FullTable());
    balance_index = owned_.last_entry;
    grids.tangens_beta = OwnLabelGrid(fq::labels::kTangensBeta);
    // Stores the slope angle in radians, not its tangent: 45 degrees give about 0.785.
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        grids.tangens_beta[r][c] = static_cast<float>(grids.slope_angle[r][c] * pi / 180.0);
    });
    grids.sb_2 = OwnLineGrid(fq::labels::kSb2, fq::kSB_2_grid);
    grids.macropore_infiltration = OwnLineGrid(fq::labels::kMacroporeInfiltration, fq::kMacroporeInfiltration);
    if (methode == fq::kDynamicSubsteps)
        grids.number_of_substeps = owned_.OwnInDomain(
            *this, fq::labels::kNumberOfSubsteps, tail.substeps_grid.file_name, tail.substeps_grid.write_code, 0.0f,
            [this](int r, int c) { return InGridDomain(r, c); }, FullTable());
    grids.root = OwnLineGrid(fq::labels::kRootGrid, fq::kROOTgrid);
    grids.groundwater_recharge = OwnLineGrid(fq::labels::kGroundwaterRecharge, fq::kGroundwaterRecharge);
    grids.capillar_uprise = OwnLineGrid(fq::labels::kCapillaryUprise, fq::kCapillarUprise);
    grids.percolation = OwnLineGrid(fq::labels::kPercolation, fq::kPercolation);
    grids.directflow = OwnLineGrid(fq::labels::kDirectflow, fq::kDirectflow);
    grids.interflow = OwnLineGrid(fq::labels::kInterflow, fq::kInterflow);
    grids.old_delta_gw = OwnLabelGrid(fq::labels::kOldDeltaGw);
    grids.infiltration_excess = OwnLineGrid(fq::labels::kInfiltrationExcess, fq::kInfiltrationExcess);
    grids.total_infiltration = OwnLabelGrid(fq::labels::kTotalInfiltration);
    grids.infiltration_saturation = OwnLineGrid(fq::labels::kInfiltrationSaturation, fq::kInfiltrationSaturation);
    // Without drainage these two pointers are not set, so code that uses them must test the same
    // switch.
    if (drainage == 1) {
        grids.drainage_flow = OwnLineGrid(fq::labels::kDrainageFlow, fq::kDrainageFlow);
        grids.drainage_level = OwnLabelGrid(fq::labels::kDrainageLevel);
    }
}

// Converts travel times in seconds into intervals of the model step. The results go into a grid of
// their own, so flow_times keeps its seconds. Without travel times no interval grid is made.
void unsatzonmodellklasse::RegisterFlowTimeIntervals() {
    if (grids.flow_times == nullptr) return;
    float** ft = grids.flow_times;
    // Beyond the domain the given values, as the surface routing read them
    // when the intervals were written over the seconds.
    float** intervals = grids.flow_time_intervals =
        owned_.Own(*this, fq::labels::kFlowTimeIntervals, fq::labels::kFlowTimeIntervals, 0,
                   [ft](int r, int c) { return ft[r][c]; }, FullTable());
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        intervals[r][c] = static_cast<float>(fq::FlowTimeInterval(ft[r][c], time_step));
    });
}

// Bundles the soil type's layer data with a cell's water contents for the function of the same
// name in fq. The soil type is used as an index without a test, so it must come from a checked
// cell.
float unsatzonmodellklasse::SoilMoistureInDepthRange(float top, float bottom, int soil_type, const float* theta,
                                                     int mode) {
    const soil_class& s = soil_table[soil_type];
    const fq::moisture_column column{s.thickness.data(), s.theta_sat.data(), theta, layers, nodata};
    return fq::SoilMoistureInDepthRange(top, bottom, column, mode);
}

void unsatzonmodellklasse::ComputeIrrigationGrids() {
    float** root_depth = vegetation.root_depth[1];
    // Thresholds are taken from the second layer, or from the first if the profile has only one.
    const int layer = std::min(2, layers);
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        // Safe from a bad index only because CheckSoilTypes has already refused such cells.
        const int type = static_cast<int>(grids.soil_types[r][c]);
        const soil_class& s = soil_table[type];
        const float sb =
            SoilMoistureInDepthRange(0.0f, root_depth[r][c], type, stacks.theta[r][c], fq::kMoistureRelative);
        grids.sb_1[r][c] = sb;
        grids.mean_theta_in_root_zone[r][c] = static_cast<float>(s.SuctionFromTheta(1, sb));
    });
    // By hand: every cell is written, those beyond the row extents too.
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            const float code = grids.irrigation_codes[r][c];
            // Cells of no irrigation type (nodata or 0) have no thresholds.
            if (!InDomain(r, c) || code == nodata || code == 0.0f) {
                grids.sb_low[r][c] = grids.sb_high[r][c] = nodata;
                continue;
            }
            // The two suctions of the irrigation type become water contents of this cell's soil,
            // so cells of one irrigation type can have different thresholds on different soils.
            const irrigation_type_class& t = irrigation_table[static_cast<int>(code)];
            const soil_class& s = SoilOf(r, c);
            grids.sb_low[r][c] = static_cast<float>(s.ThetaFromSuction(layer, t.psi_dry));
            grids.sb_high[r][c] = static_cast<float>(s.ThetaFromSuction(layer, t.psi_wet));
        }
}

// Finds the layer that holds the drains; level 0 marks a cell without them. The 0.01 m taken off
// the depth is the same limit that CheckInputGrids uses when it asks for a drain spacing.
void unsatzonmodellklasse::ComputeDrainageLevels() {
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const float d = grids.drainage_depth[r][c] - 0.01f;
        int level = 0;
        if (d > 0.0f) {
            // Depth is measured from the surface head at level 0. With heads 100, 99.7, 99.4 and
            // 99.1 m and a drain depth of 0.51 m, d is 0.5: layer 1 ends at 0.3 m, layer 2 at 0.6
            // m, so the level is 2.
            const float* g = stacks.geodetic_heads[r][c];
            level = 1;
            // Drains below the profile lie in its last layer.
            while (level < layers && g[0] - g[level] < d) ++level;
        }
        grids.drainage_level[r][c] = static_cast<float>(level);
    });
}

void unsatzonmodellklasse::SetDescription() {
    // Emptied first, so a second call does not append the marks again.
    description.clear();
    if (grids.flow_times != nullptr) description += "+ft,";
    if (irrigation_table != nullptr) description += "+ir,";
    if (surface_water_interaction == 1) description += "+srf1";
    if (surface_water_interaction >= 2) description += "+srf2,";
    if (drainage == 1) description += "+dr,";
    if (clay == 1) description += "+cl,";
    if (pond == 1) description += "+po,";
}

double unsatzonmodellklasse::CellSoilWater(int r, int c) const {
    const soil_class& s = SoilOf(r, c);
    double sum = 0.0;
    for (int k = 1; k <= layers; ++k) sum += stacks.theta[r][c][k] * s.thickness[k];
    return sum;  // m
}

double unsatzonmodellklasse::MeanSoilWater() const {
    // A weighted mean: with cell weights other than 1 the plain sum over
    // the weights would not be one.
    double content = 0.0, weights = 0.0;
    // Cells of weight 1 and 0.5 holding 0.2 m and 0.5 m give 0.45 / 1.5 = 0.3 m. Cells without a
    // subbasin code above 0 count in neither sum.
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        if (!(subbasin_grid_[r][c] > 0.0f)) return;
        content += Weight(r, c) * CellSoilWater(r, c);
        weights += Weight(r, c);
    });
    // With no weighted cell the mean is 0 instead of a division by 0.
    return weights > 0.0 ? content / weights : 0.0;
}

void unsatzonmodellklasse::WriteStartLines() {
    AppendSoilWaterLines("soil water content (for control point r=%d c=%d) at model-start: %lf mm\n",
                         "mean soil water content for all cells at model-start: %lf m^3/m^2\n");
}

// The formats go to fprintf as they are: the first must take two ints and a double, the second one
// double. The control cell is written in mm, the mean in m. If the log cannot be opened, the lines
// are dropped and the run goes on.
void unsatzonmodellklasse::AppendSoilWaterLines(const char* control_cell_format, const char* mean_format) {
    std::FILE* f = fq::OpenRunLog(*out);
    if (f == nullptr) return;
    // A control row of 0 or less means no control cell; testing it first keeps such a row out of
    // the domain lookup.
    if (control_row > 0 && InDomain(control_row, control_column))
        std::fprintf(f, control_cell_format, control_row, control_column,
                     CellSoilWater(control_row, control_column) * 1000.0);
    std::fprintf(f, mean_format, MeanSoilWater());
    fq::CloseRunLog(f, *out);
}

// Flags each subbasin that has at least one domain cell with an ice_firn value above nodata.
// Without that grid the vector stays empty, so its size must be tested before it is indexed.
void unsatzonmodellklasse::SetGlacierFlags() {
    glacier_subbasins.clear();
    if (grids.ice_firn == nullptr) return;
    // Subbasin numbers start at 1, hence one element more than there are zones; element 0 is
    // spare.
    glacier_subbasins.assign(static_cast<std::size_t>(number_of_zones) + 1, 0);
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        if (fq::InDomain(subbasin_grid_, r, c, nodata) && grids.ice_firn[r][c] > nodata)
            glacier_subbasins[static_cast<std::size_t>(SubbasinOf(r, c))] = 1;
    });
}
