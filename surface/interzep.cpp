/*
 * Sets up and takes down the interception model: its control file section, the grids and zone
 * series of each layer, and the tracer stores. The constructor needs the layer count first, then
 * the section, then the grids of other models, and only after the land use check does it register
 * its own. Tracers are added later by SetupTracers, which relies on the layer count and the
 * restart switch kept from construction. At the end FlushStatistics has to come before Release,
 * which drops the series.
 */
#include "surface/interzep.h"

#include "control/landuse_class.h"
#include "control/landuse_parameter_grids.h"
#include "control/multilayer_landuse_class.h"
#include "framework/grid_value_bounds.h"
#include "framework/numbered_label.h"
#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/grid_labels.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_view.h"
#include "framework/registered_grid_check.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/tracer_storage_start.h"
#include "framework/vegetation_layers.h"
#include "surface/layer_file_name.h"
#include "framework/zone_series.h"

interzeptionsmodellklasse::interzeptionsmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                                     int capacity, const std::string& name,
                                                     const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "interzep"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    // With method 0 nothing is read or registered; FlushStatistics and Release test the method
    // again for this reason.
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        // The count comes first because the layer vector, the scratch arrays and the loops over
        // layers are sized by it.
        vegetation_layers = fq::VegetationLayers(multilayer_table);
        ReadSection();
        // Closed as soon as the section is read, since the steps after it work on grids and tables
        // only.
        fq::CloseControlFile(*this, control_file_path,
                             {"error opening ", "Steuerdatei ", " laesst sich nicht schliessen\n"});
        LookUpGrids();
        CheckLanduseCodes();
        RegisterGrids();
        // The glacier grid is optional: without an entry the pointer is null, so it has to be
        // tested before a cell is read through it.
        const int ice = FindGridIndex(fq::labels::kIceFirn);
        ice_firn = ice > 0 ? gridinfo[ice].grid : nullptr;
        const auto n = static_cast<std::size_t>(vegetation_layers) + 1;
        // One set of work arrays, with an entry more than there are layers because InterceptLayers
        // and the tracer functions count from 1.
        scratch_.assign(1, cell_scratch{std::vector<fq::vegetation_layer>(n), std::vector<fq::interception_layer_state>(n),
                                        std::vector<fq::interception_layer_result>(n), std::vector<double>(n, 0.0)});
    });
    // Reached after the regular close too, so this call has to cope with a file that is already
    // closed.
    fq::CloseControlFileQuietly(*this);
}

// ---- the section ----

void interzeptionsmodellklasse::ReadSection() {
    // The reads follow the order of the lines in the section, so moving one would assign values to
    // the wrong fields. The shared buffer is lent to each read in turn.
    std::string& rest = line_buffer;
    ReadValue(control_file, section.method, " method for ", rest);
    ReadOutputLines(section.throughfall, "Name des Abflussgrids fuer ", "Writegrid Abfluss fuer ",
                    "Name des Qstatfiles fuer ");
    ReadOutputLines(section.evaporation, "Name des EIgrids fuer ", "Writegrid EI fuer ", "Name des EIstatfiles fuer ");
    ReadOutputLines(section.storage, "Name des SIgrids fuer ", "Writegrid SI fuer ", "Name des SIstatfiles fuer ");
    ReadInRange(control_file, section.sidicke, "SIdicke fuer ", rest, fq::kNonNegative);
    ReadValue(control_file, section.readgrid, "Einleseparameter fuer Speichergrids fuer ", rest);
    // Kept outside the section as well, because RegisterTracerStores looks at it when the tracers
    // are set up.
    readgrid = section.readgrid;
}

// The three outputs share one pattern: grid file, write code, then statistics file and code read
// together as a pair. Only the labels differ.
void interzeptionsmodellklasse::ReadOutputLines(interception_output_lines& lines, const char* grid_label,
                                                const char* code_label, const char* statistics_label) {
    std::string& rest = line_buffer;
    ReadValue(control_file, lines.grid_file, grid_label, rest);
    ReadValue(control_file, lines.write_code, code_label, rest);
    ReadPair(control_file, lines.statistics_file, lines.statistics_code, statistics_label, rest);
}

// ---- grids ----

void interzeptionsmodellklasse::LookUpGrids() {
    // Clearing before resizing gives fresh entries without old pointers. The extra entry lets a
    // layer's number serve as its index.
    layers.clear();
    layers.resize(static_cast<std::size_t>(vegetation_layers) + 1);
    for (int i = 1; i <= vegetation_layers; ++i) {
        interception_layer_grids& l = layers[static_cast<std::size_t>(i)];
        l.landuse = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kLanduse, i));
        l.leaf_area_index = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kLeafAreaIndex, i));
        l.coverage = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kVegetationCoverage, i));
    }
    // This loop starts at 0, unlike the one above: entry 0 needs the potential and real
    // evaporation grids but has no land use, leaf area or cover.
    for (int i = 0; i <= vegetation_layers; ++i) {
        interception_layer_grids& l = layers[static_cast<std::size_t>(i)];
        l.pot_transpiration = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kPotTranspiration, i));
        l.pot_interception = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kPotInterceptionEvap, i));
        l.real_transpiration = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kRealTranspiration, i));
    }
    // The arriving water is read from the grid of either the snow cover outflow or the
    // precipitation, so a cell's input is one value whichever was found.
    water_input = gridinfo[GetGridIndex(fq::labels::kSnowcoverOutflow, fq::labels::kPrecipitation, fq::labels::kNoGrid)].grid;
    elevation = fq::RequiredGrid(*this, fq::labels::kElevationModel);
}

void interzeptionsmodellklasse::CheckLanduseCodes() {
    // Entry 0 of the table carries the number of land uses as its code, and the land uses
    // themselves follow from 1. Without a table the count is 0, and then any code above nodata is
    // refused.
    const int count = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    // Filled with -1 because InterceptionCapacity takes a negative value as not given and falls
    // back on sidicke. Position 0 keeps that value.
    intercep_caps_.assign(static_cast<std::size_t>(count) + 1, -1.0f);
    for (int k = 1; k <= count; ++k) intercep_caps_[static_cast<std::size_t>(k)] = landuse_table[k].GetIntercepCap();
    for (int i = 1; i <= vegetation_layers; ++i) {
        float** g = layers[static_cast<std::size_t>(i)].landuse;
        // The return inside the lambda skips just the one cell. The first cell with an unknown
        // code ends the check by throwing, so a single message is written.
        fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents), [&](int r, int c) {
            // A land use not above nodata is bare ground.
            if (!(g[r][c] > nodata) || fq::LandusePosition(g[r][c], count) > 0) return;
            // Looked up only to name the file in the message; a grid without an entry leaves the
            // name empty.
            const int entry = FindGridIndex(fq::Numbered(fq::labels::kLanduse, i));
            *out << "[" << object_name << "]: landuse" << i << " grid "
                 << (entry > 0 ? gridinfo[entry].file_name : std::string())
                 << ": row " << r << ", column " << c << " holds " << g[r][c]
                 << ", which is no entry of the land use table (1 to " << count << ")\n";
            throw fq::kGridCodeNoEntry;  // the soil model refuses such a cell with the same code
        });
    }
}

void interzeptionsmodellklasse::CreateSeries(interception_series& s, const std::string& file, int code,
                                             const std::string& entity) {
    s.series = fq::CreateZoneSeries(*this, registry_, capacity_, s.zones, file, code, 5, entity, object_name);
}

void interzeptionsmodellklasse::RegisterGrids() {
    // Set before the loop, since the grids registered below take their entries starting from here.
    owned_.next_entry = fq::TakeFreeGridEntry(*out, gridinfo, 1, fq::kNoFreeGridGerman);
    const interception_section& s = section;
    // 0 in the domain, or read for a restart: the water held on the leaves
    // of a previous run, no more than the water on the land may be (100 m).
    const auto domain = [this](long r, long c) {
        return fq::InDomain(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
    };
    // These bounds belong to another storage's label, so changing that label's limits also changes
    // what a restart accepts here.
    const fq::value_bounds held = fq::GridValueBounds(fq::labels::kSurfStorSiltingUp);
    const auto& full = fq::kNoFreeGridGerman;
    // Entry 0 gets its own three grids and series like the layers. Release and FlushStatistics
    // therefore run over the whole vector.
    for (int i = 0; i <= vegetation_layers; ++i) {
        interception_layer_grids& l = layers[static_cast<std::size_t>(i)];
        // Only the storage can be read back, as it is the one of the three that carries water from
        // step to step. Any readgrid other than 1 starts it new.
        l.storage.grid = owned_.ReadOrOwn(*this, s.readgrid == 1, fq::Numbered(fq::labels::kInterceptionStorage, i),
                                          fq::LayerFileName(s.storage.grid_file, i), s.storage.write_code, domain,
                                          held, full, &l.storage.index);
        // Evaporation and throughfall are results of a step, so they start at 0 in the domain even
        // on a restart.
        l.evaporation.grid = owned_.OwnInDomain(*this, fq::Numbered(fq::labels::kInterceptionEvaporation, i),
                                                fq::LayerFileName(s.evaporation.grid_file, i),
                                                s.evaporation.write_code, 0.0f, domain, full, &l.evaporation.index);
        l.throughfall.grid = owned_.OwnInDomain(*this, fq::Numbered(fq::labels::kThroughfall, i),
                                                fq::LayerFileName(s.throughfall.grid_file, i),
                                                s.throughfall.write_code, 0.0f, domain, full, &l.throughfall.index);
        CreateSeries(l.evaporation.statistics, fq::LayerFileName(s.evaporation.statistics_file, i),
                     s.evaporation.statistics_code, fq::Numbered("interception_evaporation_in_mm_layer_", i) + "_");
        CreateSeries(l.storage.statistics, fq::LayerFileName(s.storage.statistics_file, i),
                     s.storage.statistics_code, fq::Numbered("interception_storage_in_mm_layer_", i) + "_");
        CreateSeries(l.throughfall.statistics, fq::LayerFileName(s.throughfall.statistics_file, i),
                     s.throughfall.statistics_code, fq::Numbered("throughfall_in_mm_layer_", i) + "_");
    }
}

// ---- tracers ----

void interzeptionsmodellklasse::SetupTracers(int& status, int count, tracer_info* table,
                                             statistics_registry* registry, int capacity) {
    SetupTracersWith(status, count, table, registry, capacity, [&] {
        for (int j = 1; j <= tracer_count; ++j) {
            // The tracer's input follows the same idea as water_input: the flux of snow,
            // irrigation or plain input, whichever grid is found.
            const int k = GetGridIndex(fq::TracerFluxLabel(j, fq::labels::kTracerOfSnow), fq::TracerFluxLabel(j, fq::labels::kTracerOfIrrigation),
                                       fq::TracerFluxLabel(j, fq::labels::kTracerOfInput));
            tracer_records[j].input_flux_grid = gridinfo[k].grid;
        }
        // Sized in full before the loop, because RegisterTracerStores holds a reference into the
        // vector while it works. Tracers count from 1, so entry 0 stays empty.
        tracer_stores.resize(static_cast<std::size_t>(tracer_count) + 1);
        for (int j = 1; j <= tracer_count; ++j) RegisterTracerStores(j);
    });
}

void interzeptionsmodellklasse::RegisterTracerStores(int j) {
    interception_tracer_stores& s = tracer_stores[static_cast<std::size_t>(j)];
    const tracer_record& rec = tracer_records[j];
    s.grid.assign(static_cast<std::size_t>(vegetation_layers) + 1, nullptr);
    s.index.assign(static_cast<std::size_t>(vegetation_layers) + 1, 0);
    // Layer 1 uses the storage grid the tracer record already has, so only layers from 2 on get
    // grids here. With a single layer the loop below does not run, and index 1 stays 0.
    s.grid[1] = rec.storage_grid;
    const auto in_domain = [&](long r, long c) {
        return fq::InDomain(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
    };
    for (int i = 2; i <= vegetation_layers; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string file = fq::LayerFileName(rec.storage_file, i);
        // The infix and the layer number keep the labels of one tracer's layers apart from each
        // other and from the record's own storage.
        const std::string label = fq::TracerStorageLabel(j, object_name) + fq::labels::kLayerInfix + std::to_string(i);
        // Each layer takes the table's first free entry.
        tracer_owned_.next_entry = 1;
        // On a restart the values come from the layer's file and must be finite; they are left as
        // read, without the starting step of the other branch.
        if (readgrid == 1) {
            s.grid[at] = tracer_owned_.ReadAndAdopt(*this, label, file, tracer_info_table[j].gridcode, in_domain,
                                                    fq::kAnyFinite, std::string(), &s.index[at]);
        } else {
            s.grid[at] = tracer_owned_.Own(
                *this, label, file, tracer_info_table[j].gridcode, [](int, int) { return 0.0f; }, std::string(),
                &s.index[at]);
            // Runs after Own, which has filled the grid with zeros, and so decides what the
            // storage starts with.
            fq::StartTracerStorage(s.grid[at], reference_grid, nrows, ncols, nodata);
        }
    }
}

void interzeptionsmodellklasse::ReleaseTracers() {
    // Frees the grids of layers 2 and up. The grid of layer 1 belongs to the tracer record and is
    // left to the base class, and the stores pointing to it are dropped before that.
    tracer_owned_.Release(*this);
    tracer_stores.clear();
    teilmodellklasse::ReleaseTracers();
}

// ---- end of run ----

void interzeptionsmodellklasse::FlushStatistics() {
    if (method == 0) return;
    // A series may be null, so each is tested. Entry 0 is included, while the tracer records below
    // start at 1.
    for (interception_layer_grids& l : layers)
        for (interception_grid* g : {&l.evaporation, &l.storage, &l.throughfall})
            if (g->statistics.series) g->statistics.series->Flush();
    if (tracer_records != nullptr)
        for (int j = 1; j <= tracer_count; ++j)
            if (tracer_records[j].statistics) tracer_records[j].statistics->Flush();
}

void interzeptionsmodellklasse::Release() {
    if (method > 0) {
        for (interception_layer_grids& l : layers)
            for (interception_grid* g : {&l.evaporation, &l.storage, &l.throughfall}) {
                // The series goes before its zones are cleared, since it was created with them.
                if (g->statistics.series) g->statistics.series->Destroy();
                g->statistics.series.reset();
                g->statistics.zones.clear();
                g->grid = nullptr;
                g->index = 0;
            }
        // Comes after the loop has emptied the layers' pointers, so none of them is left pointing
        // at a released grid.
        owned_.Release(*this);
        layers.clear();
    }
    // These grids were only looked up, not registered here, so they are forgotten rather than
    // freed.
    water_input = elevation = ice_firn = nullptr;
    // The base class comes last, because releasing the owned grids above still works on this
    // model.
    teilmodellklasse::Release();
}
