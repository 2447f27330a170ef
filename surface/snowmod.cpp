/*
 * Sets up the snow and glacier model: reads its control file sections, finds the grids of other
 * components, prepares the glacier zones and derives the constants of the seasonal factors. The
 * constructor does most of this in a fixed order, because later steps use the settings and
 * pointers of earlier ones. Lakes, the radiation correction, the runoff array, the subbasin codes
 * and the tracers are connected afterwards by separate calls. While method is 0 the setup is
 * skipped and most of the setters do nothing.
 */
#include "surface/snowmod.h"

#include <string>

#include "control/multilayer_landuse_class.h"
#include "control/table_albedo_check.h"
#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/grid_labels.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/grid_value_bounds.h"
#include "framework/grid_view.h"
#include "framework/registered_grid_check.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/vegetation_layers.h"
#include "surface/glacier_methods.h"
#include "surface/lake_ponding_grid.h"
#include "surface/snow_cover_indicators.h"
#include "surface/snow_methods.h"

namespace {

// Message pieces handed over at each opening and closing of the control file by the constructor
// and ReadGlacierSection.
const char* const kCloseTexts[] = {"error opening ", "Fehler beim schliessen ", "\n"};

}  // namespace

schneemodellklasse::schneemodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                       int capacity, const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "snowmod"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    // A failed base class or a switched-off module leaves here, with the grid pointers still null
    // and the sections at their defaults.
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        // Elevation comes from the fixed entry 2 of gridinfo, not from a label.
        grids.elevation = gridinfo[2].grid;
        vegetation_layers = fq::VegetationLayers(multilayer_table);
        ReadSection();
        // The snow section is closed before the glacier part, because ReadGlacierSection opens the
        // same control file again and searches for its own heading.
        fq::CloseControlFile(*this, control_file_path, {kCloseTexts[0], kCloseTexts[1], kCloseTexts[2]});
        readgrid = section.readgrid;
        CreateStatistics();
        // Half the range and its middle: RMFMIN 1 and RMFMAX 2 give amplitude 0.5 and mean 1.5.
        // With RMFMIN above RMFMAX the amplitude is negative and the yearly course is turned
        // round.
        rmf_amplitude = (section.RMFMAX - section.RMFMIN) * 0.5f;
        rmf_mean = rmf_amplitude + section.RMFMIN;
        grids.albedo = fq::RequiredGrid(*this, fq::labels::kAlbedo);
        fq::CheckTableAlbedo(*this, landuse_table);
        fq::CheckRegisteredGrid(*this, fq::labels::kAlbedo, fq::GridValueBounds(fq::labels::kAlbedo),
                                [&](long r, long c) { return fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata); });
        // Layers count from 1, so entry 0 stays null and the vector is one longer than the number
        // of layers.
        grids.landuse.assign(static_cast<std::size_t>(vegetation_layers) + 1, nullptr);
        for (int l = 1; l <= vegetation_layers; ++l)
            grids.landuse[static_cast<std::size_t>(l)] = fq::RequiredGrid(*this, fq::labels::kLanduse + std::to_string(l));
        // Glaciers are optional. The grid pointer must be set and the section read before
        // FindGlacierZones, which scans the grid and copies the initial outflows. A null ice_firn
        // later means a model without glaciers, as SetSubbasinCodeIndex tests.
        if (FindGridIndex(fq::labels::kIceFirn) > 0) {
            grids.ice_firn = gridinfo[FindGridIndex(fq::labels::kIceFirn)].grid;
            ReadGlacierSection();
            CreateGlacierStatistics();
            FindGlacierZones();
        }
        LookUpGrids();
        RegisterGrids();
        fq::snow_parameters& p = section.melt;
        // With T0R below T0, temperatures between the two could bring rain while the cover is
        // still in its refreezing range. For example T0R -0.5 and T0 0 gives T0R 0. Since p refers
        // to section.melt, the raised value is the one the later steps see.
        if (p.T0 > p.T0R) {
            const std::string rule = "-----------------------------------------------------------------------\n";
            const std::string blank(71, ' ');
            *out << rule << blank << "\n"
                 << "   T0R (Grenztemperatur Regen-Schnee) < T0 (Grenztemperatur Schmelze)  \n"
                 << "   das kann nicht sein, es wurde T0R = T0 gesetzt !                    \n"
                 << blank << "\n" << rule;
            p.T0R = p.T0;
        }
    });
    // Stands outside the captured block, so that a control file left open by a failed read is
    // closed too.
    fq::CloseControlFileQuietly(*this);
}

// ---- the sections ----

void schneemodellklasse::ReadSection() {
    // The reads follow the order of the lines in the section. Adding, dropping or moving one
    // shifts every value after it. Each read passes the same line buffer.
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    snow_section& s = section;
    fq::snow_parameters& p = s.melt;
    ReadValue(f, p.method, "Methode fuer ", rest);
    // Find gives null just for numbers below 1. A number such as 9 passes here and melts as method
    // 4. Without this check PartitionAndMelt and LookUpGrids would dereference null.
    if (fq::snow_method::Find(p.method) == nullptr) {
        *out << "[" << object_name << "] of " << control_file_path << ": melt method " << p.method << " is none of "
             << fq::snow_method::NumberedNames() << "\n";
        ControlFileError("Methode fuer ", object_name);
    }
    ReadInRange(f, p.transzone, "transzone fuer ", rest, fq::kNonNegative);
    // The two thresholds are temperatures in deg C and may be negative, so they need only be
    // finite.
    ReadInRange(f, p.T0R, "T0R fuer ", rest, fq::kAnyFinite);
    ReadInRange(f, p.T0, "T0 fuer ", rest, fq::kAnyFinite);
    ReadInRange(f, p.CWH, "CWH fuer ", rest, fq::kFraction);
    ReadInRange(f, p.CRFR, "CRFR fuer ", rest, fq::kNonNegative);
    ReadInRange(f, p.C0, "C0 fuer ", rest, fq::kNonNegative);
    ReadInRange(f, p.C1, "C1 fuer ", rest, fq::kNonNegative);
    ReadInRange(f, p.C2, "C2 fuer ", rest, fq::kNonNegative);
    // The line must be read although the value is not used; otherwise RMFMIN would take it.
    ReadValue(f, s.z0, "z0 fuer ", rest);
    ReadInRange(f, s.RMFMIN, "RMFMIN fuer ", rest, fq::kNonNegative);
    ReadInRange(f, s.RMFMAX, "RMFMAX fuer ", rest, fq::kNonNegative);
    ReadInRange(f, s.ALBsnow_min, "ALBsnow_min fuer ", rest, fq::kFraction);
    ReadInRange(f, s.ALBsnow_max, "ALBsnow_max fuer ", rest, fq::kFraction);
    // Fresh snow is the brighter; the radiation factors may run either way
    // through the year.
    fq::CheckOrder(*out, s.ALBsnow_min, s.ALBsnow_max,
                   ControlPlace("ALBsnow_min and ALBsnow_max", LineOfLastEntry(f, rest)), fq::kControlFileError);
    // This does not come from the section: the melt kernels divide daily factors by it to get
    // amounts per step.
    p.steps_per_day = steps_per_day;
    // A grid takes two entries, its file and its write code; a statistics series takes one entry
    // with both values.
    auto grid = [&](snow_grid_line& g, const char* name_label, const char* code_label) {
        ReadValue(f, g.file, name_label, rest);
        ReadValue(f, g.write_code, code_label, rest);
    };
    auto series = [&](snow_statistics_line& l, const char* label) { ReadPair(f, l.file, l.code, label, rest); };
    grid(s.rain, "Name des Regen-Grid fuer ", "Writegrid des Regen-Grid fuer ");
    series(s.rain_statistics, "Name der Regenstatistik fuer ");
    grid(s.snow, "Name des Schnee-Grid fuer ", "Writegrid des Schnee-Grid fuer ");
    series(s.snow_statistics, "Name der Schneestatistik fuer ");
    grid(s.days, "Name des Schnee-Tage-Grid fuer ", "Writegrid des Schnee-Tage-Grid fuer ");
    series(s.days_statistics, "Name der Schnee-Tage-Statistik fuer ");
    grid(s.age, "Name des Schneealter-Grid fuer ", "Writegrid des Schneealter-Grid fuer ");
    series(s.age_statistics, "Name der Schneealter-Statistik fuer ");
    // The albedo has a series but no grid lines, since its grid belongs to another component.
    series(s.albedo_statistics, "Albedo-Statistik fuer ");
    grid(s.outflow, "Name des Schneeabflussgrids fuer ", "Writegrid Ausfluss fuer ");
    series(s.outflow_statistics, "Name der Schneeausflussstatistik fuer ");
    grid(s.melt_only, "Name des Schneeabflussgrids fuer ", "Writegrid Ausfluss fuer ");
    series(s.melt_only_statistics, "Name der Schneeausflussstatistik fuer ");
    grid(s.solid, "Name des SSNOWgrids  fuer ", "Writegrid Ausfluss fuer ");
    grid(s.liquid, "Name des SLIQgrids   fuer ", "Writegrid Ausfluss fuer ");
    // One series serves the storages, and it stands between the liquid grid and the total grid.
    series(s.storage_statistics, "Name des Schneespeichergrids fuer ");
    grid(s.total, "name of the SSTOgrid for ", "Writegrid snow storage solid and liquid for ");
    ReadValue(f, s.readgrid, "Einleseparameter fuer Speichergrids fuer ", rest);
}

void schneemodellklasse::ReadGlacierSection() {
    fq::OpenControlFile(*this, control_file_path, {kCloseTexts[0], kCloseTexts[1], kCloseTexts[2]}, "r");
    FindSection("[ice_firn]", true);
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    glacier_section& g = glacier_settings;
    ReadValue(f, g.method, "Glacier-Method for ", rest);
    // The method is checked before the other lines are read, and the row is looked up again below
    // without a null test.
    if (fq::glacier_method::Find(g.method) == nullptr) {
        *out << fq::glacier_method::Refusal();
        throw fq::kMethodNotAllowed;
    }
    ReadInRange(f, g.DDFice, "DDFice  for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.DDFfirn, "DDFfirn for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.DDFsnow, "DDFsnow for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.MF, "MF  for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.Aice_min, "Aice_min for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.Aice_max, "Aice_max for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.Asnow_min, "Asnow_min for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.Asnow_max, "Asnow_max for ", rest, fq::kNonNegative, "[ice_firn]");
    // The recession constants must be above zero, whereas the melt factors and initial outflows
    // may be zero.
    ReadInRange(f, g.k.ice, "kice_els for ", rest, fq::kPositive, "[ice_firn]");
    ReadInRange(f, g.k.firn, "kfirn_els ", rest, fq::kPositive, "[ice_firn]");
    ReadInRange(f, g.k.snow, "ksnow_els for ", rest, fq::kPositive, "[ice_firn]");
    // The three initial outflows are one set for the whole model; FindGlacierZones copies it into
    // each zone.
    ReadInRange(f, g.initial.ice, "initial Qice_els for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.initial.firn, "initial Qfirn_els ", rest, fq::kNonNegative, "[ice_firn]");
    ReadInRange(f, g.initial.snow, "initial Qsnow_els for ", rest, fq::kNonNegative, "[ice_firn]");
    ReadValue(f, g.firn.file, "name of the firn grid for ", rest);
    ReadValue(f, g.firn.write_code, "write code for firn grid for ", rest);
    ReadPair(f, g.firn_statistics.file, g.firn_statistics.code, "name of the qfirn-statistic-file for ", rest);
    ReadValue(f, g.ice.file, "name of the ice grid for ", rest);
    ReadValue(f, g.ice.write_code, "write code for ice grid for ", rest);
    ReadPair(f, g.ice_statistics.file, g.ice_statistics.code, "name of the qice-statistic-file for ", rest);
    ReadPair(f, g.total_statistics.file, g.total_statistics.code, "name of the qglac-statistic-file for ", rest);
    fq::CloseControlFile(*this, control_file_path, {kCloseTexts[0], kCloseTexts[1], kCloseTexts[2]});
    // Same split into half range and middle as for the melt factor. SnowRadiationFactor and
    // IceRadiationFactor depend on these values, which stay 0 without glaciers.
    glacier.snow_radiation_amplitude = (g.Asnow_max - g.Asnow_min) * 0.5f;
    glacier.snow_radiation_mean = glacier.snow_radiation_amplitude + g.Asnow_min;
    glacier.ice_radiation_amplitude = (g.Aice_max - g.Aice_min) * 0.5f;
    glacier.ice_radiation_mean = glacier.ice_radiation_amplitude + g.Aice_min;
    // Global radiation is demanded just for a method whose row asks for it; otherwise the pointer
    // stays null.
    if (fq::glacier_method::Find(g.method)->needs_radiation) grids.global_radiation = fq::RequiredGrid(*this, fq::labels::kGlobalRadiation);
}

void schneemodellklasse::FindGlacierZones() {
    // Zones are used as indices 0..N, hence one entry more than there are zones.
    const auto zones = static_cast<std::size_t>(number_of_zones) + 1;
    glacier.zone_flags.assign(zones, 0);
    // Every zone starts with the same outflows.
    glacier.outflow.assign(zones, glacier_settings.initial);
    glacier.inputs.assign(zones, fq::glacier_inputs{});
    glacier.subbasin.assign(zones, 0);
    glacier.cells.clear();
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    // A single cell with a value above nodata makes its whole zone a glacier zone. This needs a
    // pass of its own: in one combined pass, cells visited before the first such cell of their
    // zone would be left out of the list.
    fq::ForEachDomainCell(domain, [&](int r, int c) {
        if (grids.ice_firn[r][c] > nodata)
            glacier.zone_flags[static_cast<std::size_t>(fq::ZoneOf(zone_code_index, reference_grid, r, c))] = 1;
    });
    // The cells of the glacier zones, for their means and statistics.
    fq::ForEachDomainCell(domain, [&](int r, int c) {
        const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
        const float v = grids.ice_firn[r][c];
        // Values from 1 to 2 melt. Other cells of a glacier zone, even those without an "ice_firn"
        // value, are listed with melts false, so that they still count in the zone's means.
        const bool melts = v >= 1.0f && v <= 2.0f;
        if (glacier.zone_flags[static_cast<std::size_t>(z)] != 0 || melts) glacier.cells.push_back({r, c, z, melts});
    });
}

void schneemodellklasse::LookUpGrids() {
    // Runs after ReadSection has refused numbers below 1, so the row exists. Grids the method does
    // not need stay null.
    const fq::snow_method::row& m = *fq::snow_method::Find(section.melt.method);
    if (m.needs_vapour_pressure) grids.vapour_pressure = fq::RequiredGrid(*this, fq::labels::kVapourPressure);
    if (m.needs_wind) grids.wind_speed = fq::RequiredGrid(*this, fq::labels::kWindSpeed);
    // The corrected temperature is named first, the plain one as the fallback.
    grids.temperature = gridinfo[GetGridIndex(fq::labels::kCorrTemperature, fq::labels::kTemperature, fq::labels::kTemperature)].grid;
    grids.precipitation = fq::RequiredGrid(*this, fq::labels::kPrecipitation);
    // A daily step of 1440 minutes needs a night grid. At 720 minutes or less the pointer is the
    // temperature grid itself, so readers need no null test.
    grids.night_temperature = time_step > 720.0f ? fq::RequiredGrid(*this, fq::labels::kTemperatureNight) : grids.temperature;
}

// ---- lakes ----

void schneemodellklasse::InitLakeModel(const std::string& section_key) {
    // Without a lake grid the flag keeps its initial kLakesOff, so OpenWater stays false and the
    // section is not read.
    if (FindGridIndex(fq::labels::kLakeCodes) == 0) {
        *out << "WARNING --> no LAKE-grid was found in " << object_name << "\n"
             << "Lake modelling is switched off for " << object_name << ".\n";
        return;
    }
    fq::control_file_session file(*this, control_file_path, {"error opening ", "error closing ", "\n"}, "rt");
    FindSection(section_key, true);
    ReadValue(control_file, lake_flag, "flow control parameter for ", line_buffer);
    // Both grids are fetched together because OpenWater needs both: a lake code above 0 and ponded
    // water above 0.
    if (lake_flag != kLakesOff) {
        grids.lake_codes = fq::RequiredGrid(*this, fq::labels::kLakeCodes);
        grids.ponding = fq::PondingGridForLakes(*this);
    }
    file.Keep();
    // The text is kept in a named local because the closing call gets a bare pointer into it.
    const std::string after = "after reading initialization method for " + section_key;
    fq::CloseControlFile(*this, control_file_path, {"error opening ", "error closing ", after.c_str()});
}

// ---- wiring ----

void schneemodellklasse::SetRadiationCorrection(float** grid) {
    // While the module is off the pointer stays null.
    if (method != 0) radiation_correction = grid;
}

float** schneemodellklasse::GetSolidSnowStorage() { return method != 0 ? snowstorage_solid : nullptr; }

void schneemodellklasse::SetQg(runoff_array qg) {
    if (method != 0) Qg = qg;
}

void schneemodellklasse::SetSubbasinCodeIndex(const int* code_index, int largest_code) {
    // Needs the zone flags, so it must follow a constructor that got through FindGlacierZones.
    if (method == 0 || grids.ice_firn == nullptr) return;
    for (int z = 1; z <= number_of_zones; ++z) {
        const auto at = static_cast<std::size_t>(z);
        // Cleared first, so that zones without glaciers hold 0, meaning none, and a repeated call
        // keeps no old index.
        glacier.subbasin[at] = 0;
        if (glacier.zone_flags[at] == 0) continue;
        const int code = static_cast<int>(zone_table[z].zonenwert);
        // The range is tested before the array is read. With largest_code 12, zone code 15 gives
        // index 0 and is refused below. A null code_index likewise refuses the first glacier zone.
        const int index = code_index != nullptr && code >= 0 && code <= largest_code ? code_index[code] : 0;
        if (index < 1) {
            *out << "[" << object_name << "]: the glacier zone " << code << " of \"ice_firn\" is no subbasin of "
                 << "the soil model; the zone grid and \"zonegrid_soilmodel\" must hold the same glacier codes\n";
            // Thrown outside the constructor's captured block, so it goes to the caller. Zones
            // handled before it already have their index.
            throw fq::kZonesDoNotFit;
        }
        glacier.subbasin[at] = index;
    }
}

// ---- seasonal factors ----

float schneemodellklasse::RadiationMeltFactor(long day, long month) {
    // With RMFMIN 1 and RMFMAX 2 this gives 1.5 on day 80 and about 2 on day 171.
    return fq::SeasonalFactor(rmf_mean, rmf_amplitude, fq::SeasonalDayNumber(day, month, days_per_month));
}

float schneemodellklasse::SnowRadiationFactor(long day, long month) {
    return fq::SeasonalFactor(glacier.snow_radiation_mean, glacier.snow_radiation_amplitude,
                              fq::SeasonalDayNumber(day, month, days_per_month));
}

float schneemodellklasse::IceRadiationFactor(long day, long month) {
    return fq::SeasonalFactor(glacier.ice_radiation_mean, glacier.ice_radiation_amplitude,
                              fq::SeasonalDayNumber(day, month, days_per_month));
}

// The qualifier selects the free function; without it the method would call itself.
float schneemodellklasse::SaturationVapourPressureIce(float t) { return fq::SaturationVapourPressureIce(t); }

// ---- tracers ----

void schneemodellklasse::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                      int capacity) {
    // The base class does the common setup and is handed this lambda to find each tracer's input
    // flux.
    SetupTracersWith(status, count, table, registry, capacity, [&] {
        for (int j = 1; j <= tracer_count; ++j) {
            // The labels are given in order of preference: the flux after irrigation, then the
            // plain input, then the label for no source. Tracers are numbered from 1.
            const int i = GetGridIndex(fq::TracerFluxLabel(j, fq::labels::kTracerOfIrrigation), fq::TracerFluxLabel(j, fq::labels::kTracerOfInput),
                                       fq::TracerFluxLabel(j, fq::labels::kNoTracerSource));
            tracer_records[j].input_flux_grid = gridinfo[i].grid;
        }
    });
}

void schneemodellklasse::ReleaseTracers() {
    // With method 0 the base class release is skipped.
    if (method != 0) teilmodellklasse::ReleaseTracers();
}
