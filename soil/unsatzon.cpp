/*
 * Sets up and tears down the soil model object: its zone table, control-file section and grids,
 * and the accessors through which others reach its arrays. An active object (method not 0) is
 * built by BuildActive in a fixed order, with the zones first because the parameters per subbasin
 * are sized by them. With method 0 only two shared grids are registered, and the runoff and
 * recession accessors return null. Errors are printed and thrown as codes, which end up in the
 * constructor's status. Release writes the output while the data still exist, frees them and then
 * throws the first failure.
 */
#include "soil/unsatzon.h"

#include <cstdio>
#include <new>

#include "framework/grid_labels.h"
#include "framework/capture_status.h"
#include "control/multilayer_landuse_class.h"
#include "control/zone_parameter_block.h"
#include "framework/console_output.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/run_log.h"
#include "framework/tracer_storage_start.h"
#include "framework/vegetation_layers.h"
#include "soil/recession_constants.h"

unsatzonmodellklasse::unsatzonmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                           int capacity, const std::string& name, const model_context& ctx,
                                           irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "unsatzon"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, *out, object_name, fq::OutOfMemoryIn(object_name), [&] {
        if (method == 0) {
            RegisterSharedGrids();
            return;
        }
        BuildActive();
    });
    // A throw half-way through BuildActive can leave the section file open. If CloseSectionFile
    // has already run, the pointer is null and nothing is closed twice.
    if (status != 0 && control_file != nullptr) {
        std::fclose(control_file);
        control_file = nullptr;
    }
}

void unsatzonmodellklasse::BuildActive() {
    fpe_flag = 0;
    vegetation_layers = fq::VegetationLayers(multilayer_table);
    const std::size_t layers_of_vegetation = static_cast<std::size_t>(vegetation_layers) + 1;
    for (std::vector<float**>* list :
         {&vegetation.landuse, &vegetation.root_depth, &vegetation.pot_transpiration, &vegetation.real_transpiration,
          &vegetation.coverage, &vegetation.potential_evaporation, &vegetation.real_evaporation})
        list->assign(layers_of_vegetation, nullptr);

    // Sets number_of_zones, the zone pointers and reference_grid for the later steps; the table
    // must be ranked before CompleteSubbasinTable can count cells into it.
    RankZones();
    CompleteSubbasinTable();

    fq::ReadSoilSectionLines(*this, section);
    methode = section.methode;
    surface_water_interaction = section.surface_water_interaction;
    pond = section.pond;
    drainage = section.drainage;
    clay = section.clay;
    k_sat_clay = section.k_sat_clay;
    ini_gw_level = section.ini_gw_level;
    control_row = section.control_row;
    control_column = section.control_column;
    control_files.assign(section.control_files.begin(), section.control_files.end());

    CheckControlCellAndMethod();
    ReadSubbasinBlock();

    fq::ReadSoilSectionTail(*this, methode, tail);
    readgrid = tail.readgrid;
    storage_file_name = tail.storage_file_name;
    min_dynamic_time_step = tail.min_dynamic_time_step;
    CloseSectionFile();
    BuildGrids();
    CreateControlCellFiles();
}

void unsatzonmodellklasse::AppendToLog(const std::string& text) {
    std::FILE* f = fq::OpenRunLog(*out);
    // Without a log the text is dropped; RankingFailed throws its code either way.
    if (f == nullptr) return;
    std::fputs(text.c_str(), f);
    fq::CloseRunLog(f, *out);
}

void unsatzonmodellklasse::RankZones() {
    if (method == 0) return;
    // Cleared first, so that a refused grid leaves null pointers and zero counts instead of those
    // of an earlier table.
    zone_table = nullptr;
    zone_code_index = nullptr;
    number_of_zones = largest_zone_code = 0;
    subbasin_grid_ = nullptr;
    subbasin_table_ = fq::subbasin_table{};

    const int g = GetGridIndex(fq::labels::kSubbasins);
    subbasin_grid_file_ = gridinfo[g].file_name;
    *out << "ranking zones from " << subbasin_grid_file_ << " for " << object_name << std::endl;

    fq::subbasin_fault fault;
    // RankingFailed throws in every case, so the lines below see an accepted table only.
    if (!fq::RankSubbasinCodes(gridinfo[g].grid, row_extents, nrows, nodata, subbasin_table_, fault))
        RankingFailed(fault, subbasin_grid_file_);
    subbasin_grid_ = gridinfo[g].grid;
    // From now on the soil model's domain is its subbasin grid.
    reference_grid = subbasin_grid_;
    // These point into the vectors of subbasin_table_, which must not be resized or replaced while
    // they are in use; CompleteSubbasins changes the records in place.
    zone_table = subbasin_table_.records.data();
    zone_code_index = subbasin_table_.code_index.data();
    number_of_zones = subbasin_table_.number;
    largest_zone_code = subbasin_table_.largest_code;
}

void unsatzonmodellklasse::RankingFailed(const fq::subbasin_fault& fault, const std::string& file) {
    char text[2400];
    switch (fault.reason) {
    case fq::subbasin_code::out_of_range:
        *out << "wrong zone index in " << file << "!\n Zones have to range from 0 to " << fq::kLargestSubbasinCode
             << "!\n";
        // snprintf cuts the text at the buffer's end, so very long paths shorten the log entry
        // instead of overrunning it.
        std::snprintf(text, sizeof text, "%s: %s: wrong zone index in %s!\n Zones have to range from 0 to %ld!!\n",
                      control_file_path.c_str(), object_name.c_str(), file.c_str(),
                      static_cast<long>(fq::kLargestSubbasinCode));
        AppendToLog(text);
        throw fq::kZoneCodeRefused;
    case fq::subbasin_code::not_whole:
        *out << "wrong zone index " << fault.value << " in " << file
             << "!\n Subbasin codes have to be whole numbers!\n";
        throw fq::kZoneCodeRefused;
    case fq::subbasin_code::zero:
        *out << "zone code 0 in " << file << " is no subbasin for " << object_name
             << "!\n Subbasin codes have to range from 1 to " << fq::kLargestSubbasinCode << "!\n";
        throw fq::kZoneCodeRefused;
    // Here ok stands for more than kMaxRankedCodes codes, reported after the switch.
    case fq::subbasin_code::ok:
        break;
    }
    *out << "too much zones in " << file << ", (max. " << fq::kMaxRankedCodes << "!)" << std::endl;
    std::snprintf(text, sizeof text, "%s: %s: Zu viele Zonen in %s, es duerfen maximal %d sein!\n",
                  control_file_path.c_str(), object_name.c_str(), file.c_str(), fq::kMaxRankedCodes);
    AppendToLog(text);
    throw fq::kTooManyZones;
}

void unsatzonmodellklasse::CompleteSubbasinTable() {
    // Needs the grid pointer and the table from RankZones. Both refusals throw, so on return there
    // are 1 to kMaxSubbasins subbasins with a total weight other than zero.
    switch (fq::CompleteSubbasins(subbasin_grid_, cell_weights, row_extents, nrows, nodata, cellsize,
                                  subbasin_table_)) {
    case fq::subbasin_completion::no_subbasins:
        *out << "all cells in " << subbasin_grid_file_ << " are NODATA!\n";
        // Also reached when there are subbasin cells but their weights add up to zero.
        throw fq::kEmptyZoneGrid;
    case fq::subbasin_completion::too_many_subbasins:
        *out << "too much subbasins (" << subbasin_table_.number << ") in " << object_name << " (max. "
             << fq::kMaxSubbasins << "). Ende!\n";
        throw fq::kTooManyZones;
    case fq::subbasin_completion::ok:
        break;
    }
}

void unsatzonmodellklasse::CheckControlCellAndMethod() {
    // Row 0 stands for no control cell and passes. The row has to be tested first, since it
    // indexes row_extents below.
    if (control_row < 0 || control_row > nrows) {
        *out << "in modul " << object_name << ":\n"
             << "row index (" << control_row << ") for output-cell must be between " << 1 << " and " << nrows
             << " \n";
        throw fq::kControlCellRowOutside;
    }
    // Row 0 (no control cell) allows column 0 only.
    const row_extent e = control_row == 0 ? row_extent{0, 0} : row_extents[control_row];
    // With a row extent of 5 to 40, columns 4 and 41 are refused.
    if (control_column < e.first || control_column > e.last) {
        *out << "in modul " << object_name << ":\n"
             << "column index (" << control_column << ") for output-cell must be between " << e.first << " and "
             << e.last << " \n"
             << "all other cells in this row are nodata!\n";
        throw fq::kControlCellColumnOutside;
    }
    if (methode != fq::kFixedStep && methode != fq::kDynamicSubsteps) {
        *out << "in modul " << object_name << ":\n"
             << "invalid method (" << methode << ")\n"
             << "possible values are:\n 2 for Finite Differences with fixed timestep\n 3 for Finite Differences "
                "with dynamically calculated timestep\n\n";
        throw fq::kSoilMethodUnknown;
    }
}

void unsatzonmodellklasse::ReadSubbasinBlock() {
    // Indexed like zone_table, whose subbasins start at 1, so 3 subbasins need 4 entries.
    const std::size_t size = static_cast<std::size_t>(number_of_zones) + 1;
    subbasin_parameters& p = subbasins;
    for (std::vector<float>* v : {&p.codes, &p.drainage_density, &p.snow_runoff_fraction, &p.kelsqi, &p.kelsqd,
                                  &p.kelsqlat, &p.Q0})
        v->assign(size, 0.0f);

    fq::zone_parameter_block block(control_file, *out,
                                   {zone_table, zone_code_index, number_of_zones, largest_zone_code}, object_name,
                                   control_file_path);
    block.ReadCodes();

    const auto minutes = [](float hours, int) { return fq::RecessionMinutes(hours); };
    block.ReadRow(p.kelsqd.data(), "kelsqd", "", minutes);
    block.ReadRow(p.kelsqi.data(), "kelsqi", "", minutes);
    block.ReadRow(p.drainage_density.data(), "channel network density", "", {}, fq::kNonNegative);
    block.ReadRow(p.kelsqlat.data(), "kelsqlat", "", [&](float metres, int code) {
        // Zero is stopped here because it has no inverse; negative values go on to
        // InverseRecession as the mark for no recession.
        if (metres == 0.0f)
            block.Fail("kelsqlat[" + std::to_string(code) + "] = 0 for " + object_name +
                       " has no finite inverse; a negative value means no recession\n");
        return fq::InverseRecession(metres);
    });
    block.ReadRow(p.Q0.data(), "QB-Red.Faktor", "", {}, fq::kNonNegative);
    block.ReadRow(p.snow_runoff_fraction.data(), "SnowRunoff_fraction", "", {}, fq::kFraction);

    // Codes reach 32767 at most, and a float holds whole numbers up to 16777216 exactly, so the
    // conversion loses nothing.
    for (int i = 1; i <= number_of_zones; ++i)
        p.codes[static_cast<std::size_t>(i)] = static_cast<float>(zone_table[i].zonenwert);
    // Raw pointers into the vectors of subbasins: they become invalid when those are resized, and
    // Release resets both together.
    kelsqd = p.kelsqd.data();
    kelsqi = p.kelsqi.data();
}

void unsatzonmodellklasse::CloseSectionFile() {
    std::FILE* f = control_file;
    // Cleared before fclose, because the stream is gone even if closing it fails; otherwise the
    // constructor's cleanup would close it again after the throw.
    control_file = nullptr;
    if (f != nullptr && std::fclose(f) != 0) {
        *out << "control file \"" << control_file_path << "\" cannot be closed\n";
        throw fq::kCloseFailed;
    }
}

void unsatzonmodellklasse::RegisterSharedGrids() {
    if (gridinfo == nullptr) return;
    // Filled by the coupling import at every exchange.
    gw_table_extern = owned_.Own(*this, fq::labels::kGwTableExtern, fq::labels::kGwTableExtern, 0,
                                 [](int, int) { return 0.0f; }, FullTable());
    // last_entry belongs to the latest registration, so it is taken before the next grid is added.
    gw_table_extern_index = owned_.last_entry;
    mean_theta_in_root_zone = OwnLabelGrid(fq::labels::kMeanThetaInRootZone);
    mean_theta_index = owned_.last_entry;
}

std::optional<std::string> unsatzonmodellklasse::GetStorageFileName() {
    // With method 0 the control section was not read, so there is no name to give.
    if (method == 0) return std::nullopt;
    return storage_file_name;
}

void unsatzonmodellklasse::WriteControlPointFile(const std::string& file_name, control_point_ring& ring, int first,
                                                 int last) {
    if (method == 0) return;
    fq::WriteControlPointFile(*out, file_name, ring, first, last);
}

namespace {
[[noreturn]] void NotInitialized(std::ostream& os, const char* what) {
    os << what << " not initialized (may be, tracer module not linked? -> programmers error!)\n";
    throw fq::kZonesDoNotFit;
}

runoff_array CheckedRunoff(std::ostream& os, runoff_array a, const char* name, const char* row0) {
    // The array must be tested before its first row can be read. Null here means an active model
    // without the array, which is an error, unlike the plain null the getters return for method 0.
    if (a == nullptr) NotInitialized(os, name);
    if (a[0] == nullptr) NotInitialized(os, row0);
    return a;
}
}  // namespace

runoff_array unsatzonmodellklasse::GetQg() { return method == 0 ? nullptr : CheckedRunoff(*out, Qg, "Qg", "Qg[0]"); }
// Not checked as the runoffs are: after Release an active model returns null here instead of
// throwing.
recession_array unsatzonmodellklasse::GetKelsqi() { return method != 0 ? kelsqi : nullptr; }
recession_array unsatzonmodellklasse::GetKelsqd() { return method != 0 ? kelsqd : nullptr; }
runoff_array unsatzonmodellklasse::GetQD() { return method == 0 ? nullptr : CheckedRunoff(*out, QD, "QD", "QD[0]"); }
runoff_array unsatzonmodellklasse::GetQI() { return method == 0 ? nullptr : CheckedRunoff(*out, QI, "QI", "QI[0]"); }
runoff_array unsatzonmodellklasse::GetQBb() {
    return method == 0 ? nullptr : CheckedRunoff(*out, QBb, "QBb", "QBb[0]");
}

riverflow_record* unsatzonmodellklasse::GetRiverflowTable() {
    // Offered only when groundwater_switch is 1, so callers have to expect null even from an
    // active model.
    return method != 0 && groundwater_switch == 1 ? riverflow : nullptr;
}

int unsatzonmodellklasse::GetReadGridParameter() { return readgrid; }

void unsatzonmodellklasse::SetSurfaceRoutingActive(int active) { surface_routing_active = active; }

void unsatzonmodellklasse::Release() {
    // A run aborted without output (state 0) leaves the restart file, the
    // log and the control-cell files alone.
    // A failed write is reported after everything is freed.
    const bool output = method != 0 && state != 0;
    int failure = 0;
    // Runs one step and holds back a thrown int code, so that the freeing below still takes place.
    // The first code wins; exceptions of other types are not caught.
    const auto keep = [&](auto write) {
        try {
            write();
        } catch (int code) {
            if (failure == 0) failure = code;
        }
    };
    // The output steps stand before the release of the grids and rings, whose contents they write.
    if (output) keep([&] { WriteStorageContent(); });
    if (output) WriteEndLines();
    keep([&] { ReleaseTracers(); });
    if (output) keep([&] { WriteControlRings(); });
    control_rings.clear();
    for (std::unique_ptr<zonalstatistic>& s : statistics.series)
        if (s) {
            s->Destroy();
            s.reset();
        }
    owned_.Release(*this);
    soil_constants_.clear();
    row_workers_.clear();
    // The grids went with owned_, so their pointers and indices are cleared to keep a later call
    // from using freed memory.
    gw_table_extern = balance = mean_theta_in_root_zone = nullptr;
    gw_table_extern_index = balance_index = mean_theta_index = 0;
    grids = soil_grid_refs{};
    stacks = soil_stacks{};

    subbasins = subbasin_parameters{};
    // Both pointed into the vectors just replaced.
    kelsqd = kelsqi = nullptr;
    vegetation = vegetation_layer_grids{};
    control_files.clear();
    glacier_subbasins.clear();
    maxzeit.clear();
    zoneFZT_QD = travel_time_zones{};
    zoneFZT_QI = travel_time_zones{};
    // The subbasin table stays until the object is deleted: irrigation and
    // groundwater, released after us, still reach it through their zone
    // fields.
    teilmodellklasse::Release();
    // Thrown last, after the base class has released its part too; a caller that catches it holds
    // an object whose grids are already freed.
    if (failure != 0) throw failure;
}
