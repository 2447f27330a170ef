// The evapotranspiration model's grids, statistics, lake settings and
// release.
#include <cstdio>

#include "control/table_albedo_check.h"
#include "framework/numbered_label.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_value_bounds.h"
#include "framework/registered_grid_check.h"
#include "surface/etpetr.h"
#include "surface/lake_ponding_grid.h"

namespace {

// The file of layer k: layer 0 keeps the name, the others get "_Layer_k"
// before the extension (after the name when it has none).
std::string LayerFile(const std::string& name, int k) {
    // Layer 0 uses the configured name unchanged. For the others the last dot counts as the start
    // of the extension, so with k = 2 "etp.m500.grd" becomes "etp.m500_Layer_2.grd" and "etp"
    // becomes "etp_Layer_2".
    if (k == 0) return name;
    const std::string::size_type dot = name.rfind('.');
    const std::string tag = "_Layer_" + std::to_string(k);
    if (dot == std::string::npos) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

// The lake set-up methods: the grids as they are, or the DEM, slope and
// drainage adjusted to the lakes.
constexpr int kLakeKeepsGrids = 1;
constexpr int kLakeAdjustsGrids = 2;

const char* const kDataRule = "-------------------------------------------------------------------\n";

// The labels the evapotranspiration looks its data up by are the names of
// [meteo_names]; the German text above names the quantities only.
std::string MissingVariableHint(int method, const std::string& names) {
    // The names argument goes into the text as it is, so the caller supplies the quotes, units and
    // the "or" between alternatives.
    return "evapotranspiration method " + std::to_string(method) +
           " needs a meteorological variable named " + names +
           ": add one to [meteo_names] with its section and count it in [meteo_data_count]\n";
}

}  // namespace

// Collects the input grids the chosen method reads. LookUpMeteoGrids has to run first, because the
// mask bits and the day temperature it sets decide the optional lookups at the end. method_row_
// must already point at the row of section.method.
void verdunstungsmodellklasse::LookUpGrids() {
    LookUpMeteoGrids();
    const et_method::row& m = *method_row_;
    // One entry more than there are layers, so that the layer number is the index. Resetting every
    // list to null leaves entry 0 empty, except for the land use when there are several layers.
    const auto n = static_cast<std::size_t>(vegetation_layers) + 1;
    for (std::vector<float**>* list :
         {&layers.landuse, &layers.root_depth, &layers.leaf_area_index, &layers.coverage, &layers.canopy_resistance,
          &layers.intercep_resistance, &layers.roughness})
        list->assign(n, nullptr);
    if (m.per_layer) {
        grids.elevation = fq::RequiredGrid(*this, fq::labels::kElevationModel);
        grids.wind_speed = fq::RequiredGrid(*this, fq::labels::kWindSpeed);
        // With a single layer landuse[0] stays null. HasLanduse reads through the entry without
        // testing it, so a caller may pass k = 0 only when vegetation_layers is above 1.
        if (vegetation_layers > 1) layers.landuse[0] = fq::RequiredGrid(*this, fq::labels::kLanduse);
        for (int i = 1; i <= vegetation_layers; ++i) {
            const auto at = static_cast<std::size_t>(i);
            layers.landuse[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kLanduse, i));
            layers.leaf_area_index[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kLeafAreaIndex, i));
            layers.root_depth[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kRootDepth, i));
            layers.coverage[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kVegetationCoverage, i));
            layers.canopy_resistance[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kCanopyResistance, i));
            layers.intercep_resistance[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kInterceptionResistance, i));
            layers.roughness[at] = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kRoughnessLength, i));
        }
        // Unlike the resistances above, this is one grid for the whole cell and not one per layer.
        grids.evaporation_resistance = fq::RequiredGrid(*this, fq::labels::kEvaporationResistance);
    } else {
        // Snow evaporation and the real evapotranspiration ask every layer
        // for its land use; the land-use set-up registers it.
        layers.landuse[1] = fq::RequiredGrid(*this, fq::labels::kLanduse1);
    }
    // Both sources of the albedo are checked here, the land-use table and the registered grid. The
    // lambda tells the grid check which cells belong to the domain, and converts its long indices
    // to the int ones InDomain is given here.
    if (m.needs_albedo) {
        grids.albedo = fq::RequiredGrid(*this, fq::labels::kAlbedo);
        fq::CheckTableAlbedo(*this, landuse_table);
        fq::CheckRegisteredGrid(*this, fq::labels::kAlbedo, fq::GridValueBounds(fq::labels::kAlbedo),
                                [&](long r, long c) { return fq::InDomain(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata); });
    }
    // Without a day and night split both pointers name the same grid, so code that reads the two
    // gets one temperature, and a write through either shows in both. The split needs a per-layer
    // method and a step strictly above 720 minutes: 1440 asks for the night grid, 720 does not.
    grids.night_temperature =
        SplitsDayAndNight() ? fq::RequiredGrid(*this, fq::labels::kTemperatureNight) : grids.day_temperature;
    // From here on a grid is fetched only if its mask bit is set. The others keep a null pointer,
    // so users of these grids must ask the mask or test the pointer first.
    if (mask.Has(et_mask::kRadiation))
        grids.radiation = fq::RequiredGrid(*this, mask.net_radiation != 0 ? fq::labels::kNetRadiation : fq::labels::kGlobalRadiation);
    if (mask.Has(et_mask::kSunshine)) grids.sunshine = fq::RequiredGrid(*this, fq::labels::kSunshineDuration);
    if (mask.Has(et_mask::kVapourPressure)) grids.vapour_pressure = fq::RequiredGrid(*this, m.at_14h ? fq::labels::kVapourPressure14 : fq::labels::kVapourPressure);
    if (mask.Has(et_mask::kHumidity)) grids.humidity = fq::RequiredGrid(*this, m.at_14h ? fq::labels::kAirHumidity14 : fq::labels::kAirHumidity);
    if (mask.Has(et_mask::kAirPressure)) grids.air_pressure = fq::RequiredGrid(*this, fq::labels::kAirPressure);
}

// Builds the mask of available data from the labels that are registered, stops the set-up when a
// required kind is missing altogether, and fetches the day temperature. Only data the method's row
// asks for is looked up, so a clear bit can also mean that the method has no use for the grid.
void verdunstungsmodellklasse::LookUpMeteoGrids() {
    const int m = section.method;
    const et_method::row& row = *method_row_;
    int& bits = mask.bits;
    bits = 0;
    // The bit is added, not or-ed, so each bit may be added only once after the reset to 0; a
    // second time would carry into the next bit. Temperature, humidity, sunshine and radiation
    // together give 128 + 32 + 8 + 4 = 172.
    auto add = [&](const std::string& label, int bit) {
        if (FindGridIndex(label) > 0) bits += bit;
    };
    if (row.per_layer) {
        add(fq::labels::kAirPressure, et_mask::kAirPressure);
        add(fq::Numbered(fq::labels::kLanduse, 0), et_mask::kLanduse);
        add(fq::labels::kWindSpeed, et_mask::kWindSpeed);
    }
    if (row.needs_humidity) {
        add(row.at_14h ? fq::labels::kAirHumidity14 : fq::labels::kAirHumidity, et_mask::kHumidity);
        add(row.at_14h ? fq::labels::kVapourPressure14 : fq::labels::kVapourPressure, et_mask::kVapourPressure);
    }
    if (row.needs_radiation) {
        // Net radiation takes precedence: when it is registered, global radiation is not looked up
        // at all. Both share the kRadiation bit, and net_radiation records which of them it stands
        // for, so LookUpGrids can choose the matching label.
        mask.net_radiation = FindGridIndex(fq::labels::kNetRadiation) > 0 ? 1 : 0;
        if (mask.net_radiation != 0) bits += et_mask::kRadiation;
        else add(fq::labels::kGlobalRadiation, et_mask::kRadiation);
        add(fq::labels::kSunshineDuration, et_mask::kSunshine);
    }
    // Either sunshine duration or one radiation grid is enough; only the lack of both is an error.
    // The humidity check below works the same way with vapour pressure and relative humidity, and
    // throws the same code.
    if (!mask.Has(et_mask::kSunshine) && !mask.Has(et_mask::kRadiation) && row.needs_radiation) {
        *out << kDataRule << "Fehler!\n" << "Die Verdunstungsberechnung benoetigt mindestens eine der Datenarten\n"
             << "Sonnenscheindauer (SSD, in 1/1)  bzw.  Globalstrahlung  (RG, in Wh/m^2).\n"
             << "oder Nettostrahlung (RN, auch in Wh/m^2) (entweder RG oder RN!)\n" << kDataRule
             << MissingVariableHint(m, "\"sunshine_duration\" (relative sunshine duration, 0..1), "
                                       "\"global_radiation\" or \"net_radiation\" (both in Wh/m^2)");
        throw fq::kMeteoVariableMissing;
    }
    // The index serves only to set the temperature bit; the grid itself is fetched at the end of
    // the method by the same preference. The 14 h methods take their own label, the others the
    // corrected temperature before the plain one.
    const int t = row.at_14h ? FindGridIndex(fq::labels::kTemperature14) : FindGridIndex(fq::labels::kCorrTemperature) > 0
                                                                 ? FindGridIndex(fq::labels::kCorrTemperature)
                                                                 : FindGridIndex(fq::labels::kTemperature);
    if (!mask.Has(et_mask::kVapourPressure) && !mask.Has(et_mask::kHumidity) && row.needs_humidity) {
        *out << kDataRule << "Fehler!\n" << "Die Verdunstungsberechnung benoetigt mindestens eine der Datenarten\n"
             << "Dampfdruck (e, in mbar) bzw. relative Luftfeuchtigkeit (RLF, in 1/1).\n" << kDataRule
             << MissingVariableHint(m, row.at_14h ? "\"vapor_pressure_14\" (in mbar) or \"air_humidity_14\" (relative, 0..1)"
                                              : "\"vapor_pressure\" (in mbar) or \"air_humidity\" (relative, 0..1)");
        throw fq::kMeteoVariableMissing;
    }
    if (t > 0) bits += et_mask::kTemperature;
    grids.day_temperature = row.at_14h ? fq::RequiredGrid(*this, fq::labels::kTemperature14)
                                   : gridinfo[GetGridIndex(fq::labels::kCorrTemperature, fq::labels::kTemperature, fq::labels::kTemperature)].grid;
}

// Creates the model's own output grids, layer by layer and then the ones for the whole cell. The
// pointer and index lists get their full length before the loop, because the loop passes out
// addresses of index elements and growing a list in between could move them.
void verdunstungsmodellklasse::RegisterGrids() {
    const auto n = static_cast<std::size_t>(vegetation_layers) + 1;
    layers.pot_transpiration.assign(n, nullptr);
    layers.real_transpiration.assign(n, nullptr);
    layers.pot_interception.assign(n, nullptr);
    layers.pot_transpiration_index.assign(n, 0);
    layers.real_transpiration_index.assign(n, 0);
    layers.pot_interception_index.assign(n, 0);
    owned_.next_entry = 1;
    const et_section& s = section;
    // The rates are 0 in the domain; the sunshine temperature is nodata
    // everywhere until a step fills it.
    const auto domain = [this](int r, int c) { return fq::InDomain(reference_grid, r, c, nodata); };
    const auto nowhere = [](int, int) { return false; };
    const auto& full = fq::kNoFreeGridGerman;
    // The loop includes layer 0, whose real transpiration grid holds the total. All layers share
    // one configured file name and write code; LayerFile keeps their files apart.
    for (int i = 0; i <= vegetation_layers; ++i) {
        const auto at = static_cast<std::size_t>(i);
        layers.pot_transpiration[at] = owned_.OwnInDomain(
            *this, fq::Numbered(fq::labels::kPotTranspiration, i), LayerFile(s.pot_transpiration.grid_file, i),
            s.pot_transpiration.write_code, 0.0f, domain, full, &layers.pot_transpiration_index[at]);
        layers.real_transpiration[at] = owned_.OwnInDomain(
            *this, fq::Numbered(fq::labels::kRealTranspiration, i), LayerFile(s.real_transpiration.grid_file, i),
            s.real_transpiration.write_code, 0.0f, domain, full, &layers.real_transpiration_index[at]);
        layers.pot_interception[at] = owned_.OwnInDomain(
            *this, fq::Numbered(fq::labels::kPotInterceptionEvap, i), LayerFile(s.interception.grid_file, i),
            s.interception.write_code, 0.0f, domain, full, &layers.pot_interception_index[at]);
    }
    own.potential_evaporation =
        owned_.OwnInDomain(*this, fq::labels::kPotentialEvaporation, s.potential_evaporation.grid_file,
                           s.potential_evaporation.write_code, 0.0f, domain, full, &own.potential_evaporation_index);
    own.real_evaporation =
        owned_.OwnInDomain(*this, fq::labels::kRealEvaporation, s.real_evaporation.grid_file,
                           s.real_evaporation.write_code, 0.0f, domain, full, &own.real_evaporation_index);
    own.snow_evaporation =
        owned_.OwnInDomain(*this, fq::labels::kSnowEvaporation, s.snow_evaporation.grid_file,
                           s.snow_evaporation.write_code, 0.0f, domain, full, &own.snow_evaporation_index);
    // This grid and the sunshine one below have no output lines in the section, so their file
    // names and the write code 0 are fixed here.
    own.corrected_radiation = owned_.OwnInDomain(*this, fq::labels::kAspectCorrectedGlobalRadiation,
                                                 "correctedradiation", 0, 0.0f, domain, full,
                                                 &own.corrected_radiation_index);
    own.ssd_temp =
        owned_.OwnInDomain(*this, fq::labels::kSsdTemp, "SSDTemp", 0, 0.0f, nowhere, full, &own.ssd_temp_index);
}

void verdunstungsmodellklasse::CreateSeries(et_series& s, const std::string& file, int code, int precision,
                                            const std::string& title, const std::string& module) {
    fq::CreateZoneSeries(*this, registry_, capacity_, s, file, code, precision, title, module);
}

// Sets up the zone series with the same layer numbering as the grids. The three per-layer lists
// must keep equal length, since FlushStatistics walks them with one index.
void verdunstungsmodellklasse::CreateStatistics() {
    const std::string method_text = et_method::StatisticsTitle(*method_row_);
    const et_section& s = section;
    const auto n = static_cast<std::size_t>(vegetation_layers) + 1;
    statistics.pot_transpiration.resize(n);
    statistics.pot_interception.resize(n);
    statistics.real_transpiration.resize(n);
    for (int i = 0; i <= vegetation_layers; ++i) {
        const auto at = static_cast<std::size_t>(i);
        CreateSeries(statistics.pot_transpiration[at], LayerFile(s.pot_transpiration.statistics_file, i),
                     s.pot_transpiration.statistics_code, 5, fq::Numbered("pot_transpiration", i) + method_text,
                     object_name);
        CreateSeries(statistics.pot_interception[at], LayerFile(s.interception.statistics_file, i),
                     s.interception.statistics_code, 5, fq::Numbered("potential_InterceptionEvap", i), object_name);
        // The title of layer 0 differs because that series is the sum over all layers plus
        // interception, soil and snow evaporation, not a transpiration.
        CreateSeries(statistics.real_transpiration[at], LayerFile(s.real_transpiration.statistics_file, i),
                     s.real_transpiration.statistics_code, 5,
                     i == 0 ? std::string("total_Evapotranspiration_as_sum_of_ETR1..n_EI1..n_EVAR_and_EVRS_")
                            : fq::Numbered("real_transpiration", i),
                     object_name);
    }
    // Radiation is created with precision 2, while the evaporation series use 5.
    CreateSeries(statistics.radiation, s.radiation_statistics_file, s.radiation_statistics_code, 2,
                 "nach_Exposition_korrigierte_Globalstrahlung_", object_name);
    CreateSeries(statistics.real_evaporation, s.real_evaporation.statistics_file, s.real_evaporation.statistics_code,
                 5, "real_evaporation", "");
    CreateSeries(statistics.potential_evaporation, s.potential_evaporation.statistics_file,
                 s.potential_evaporation.statistics_code, 5, "potential_evaporation", "");
    CreateSeries(statistics.snow_evaporation, s.snow_evaporation.statistics_file, s.snow_evaporation.statistics_code,
                 5, "snow_evaporation", "");
}

// LookUpGrids does not set these two pointers, so the soil-storage variant depends on this call.
// With method 0 it returns early and they keep their value.
void verdunstungsmodellklasse::LinkSoilStorageGrids() {
    if (method == 0) return;
    grids.soil_storage = fq::RequiredGrid(*this, fq::labels::kSoilStorage);
    grids.available_soil_moisture = fq::RequiredGrid(*this, fq::labels::kAvailableSoilMoisture);
}

// ---- lakes ----

void verdunstungsmodellklasse::InitLakeModel(const std::string& section_key) {
    const int lake_index = FindGridIndex(fq::labels::kLakeCodes);
    // Without a lake grid the section is not read at all. The lake flag and the lake grid pointers
    // keep their initial values, so OpenWater answers false for every cell.
    if (lake_index == 0) {
        *out << "WARNING --> no LAKE-grid was found in " << object_name << "\n"
             << "Lake modelling is switched off for " << object_name << ".\n";
        return;
    }
    fq::control_file_session file(*this, control_file_path);
    FindSection(section_key, true);
    std::string& rest = line_buffer;
    ReadValue(control_file, lake.flag, "flow control parameter for ", rest);
    // A flag of 0 ends the reading here: the remaining lake lines are not read and lake_codes
    // stays null, which turns OpenWater off.
    if (lake.flag != 0) ReadOpenWater(section_key, lake_index);
    // Reached only when every read above succeeded, since a failure throws past it. The explicit
    // close follows at once with its own error texts.
    file.Keep();
    const std::string after = "after reading initialization method for " + section_key;
    fq::CloseControlFile(*this, control_file_path, {"error opening ", "error closing ", after.c_str()});
}

void verdunstungsmodellklasse::ReadOpenWater(const std::string& section_key, int lake_index) {
    std::string& rest = line_buffer;
    // The values are read one after another from the control file, so the order of these calls
    // must match the order of the lines in the section.
    ReadValue(control_file, lake.init_method, "initialization method for ", rest);
    ReadValue(control_file, lake.albedo, "Albedo_OpenWater for ", rest);
    ReadValue(control_file, lake.z0, "z0_OpenWater for ", rest);
    // These three open-water values are not read from the section and are set to 0.
    lake.canopy_resistance = lake.leaf_area_index = lake.vegetation_cover = 0.0f;
    grids.lake_codes = gridinfo[lake_index].grid;
    grids.ponding = fq::PondingGridForLakes(*this);
    // Both set-up methods use the same lake and ponding grids here. The number is checked only
    // after the other values have been read, and anything but 1 or 2 ends the set-up.
    if (lake.init_method != kLakeKeepsGrids && lake.init_method != kLakeAdjustsGrids) {
        *out << "\n\n=======================================\n" << "!!!! ERROR !!!! \n\n "
             << "Error in initialization method for " << section_key << "." << "\n"
             << "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN)." << "\n"
             << "In either case, theta_soil will be set to saturated, if the cell is marked as lake and POND is > 0."
             << "\n\n=======================================\n";
        throw fq::kLakeInitMethod;
    }
}

// A cell counts as open water only while it is marked as a lake and has water standing on it. With
// lake code 3 and ponding 0 it is treated as land, with ponding 0.2 as water. The null tests come
// first because either grid may be absent.
bool verdunstungsmodellklasse::OpenWater(int r, int c) const {
    return grids.lake_codes != nullptr && grids.ponding != nullptr && grids.lake_codes[r][c] > 0.0f &&
           grids.ponding[r][c] > 0.0f;
}

// ---- end of run ----

void verdunstungsmodellklasse::FlushStatistics() {
    if (method == 0) return;
    auto flush = [](et_series& s) {
        if (s.series) s.series->Flush();
    };
    // The length of the first list serves for all three, as CreateStatistics gives them the same
    // size. If no statistics were created the loop does not run.
    for (int i = 0; i < static_cast<int>(statistics.pot_transpiration.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        flush(statistics.pot_transpiration[at]);
        flush(statistics.pot_interception[at]);
        flush(statistics.real_transpiration[at]);
    }
    for (et_series* s : {&statistics.radiation, &statistics.real_evaporation, &statistics.potential_evaporation,
                         &statistics.snow_evaporation})
        flush(*s);
}

// Ends the model in a fixed order: store the content, drop the statistics, give back the own
// grids, then run the base class release. An int error code from the storing step is held until
// the end, so a failed write does not keep the rest from being released.
void verdunstungsmodellklasse::Release() {
    int failed = 0;
    if (method > 0) {
        try {
            // Must come before the clean-up below, which clears the day records.
            WriteStorageContent();
        } catch (int code) {
            failed = code;
        }
        // The series goes before the zone array it works over. The null test lets it pass over
        // entries that never got a series.
        auto destroy = [](et_series& s) {
            if (s.series) s.series->Destroy();
            s.series.reset();
            s.zones.clear();
        };
        for (std::vector<et_series>* list :
             {&statistics.pot_transpiration, &statistics.pot_interception, &statistics.real_transpiration}) {
            for (et_series& s : *list) destroy(s);
            list->clear();
        }
        for (et_series* s : {&statistics.radiation, &statistics.real_evaporation, &statistics.potential_evaporation,
                             &statistics.snow_evaporation})
            destroy(*s);
        // The own grids are given back first; then the structs are reset so that no pointer to
        // them is left. This also drops the borrowed land-use pointers in layers, whose grids are
        // not released here.
        owned_.Release(*this);
        layers = et_layer_grids{};
        own = et_own_grids{};
        day_records.clear();
        sun_ = fq::sun_substeps{};
    }
    // These resets apply with the module off as well, because InitLakeModel can fill the lake
    // pointers in grids whatever the method is.
    radiation_correction = nullptr;
    solid_snow_storage = nullptr;
    grids = et_shared_grids{};
    teilmodellklasse::Release();
    // Thrown last, when nothing is left to release, so the caller still learns of the failed
    // write.
    if (failed != 0) throw failed;
}
