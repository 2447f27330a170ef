/*
 * Sets up and tears down the silting-up submodel. The constructor borrows the land surface grids,
 * checks that the cell codes index the land use and soil tables, reduces each soil to two
 * constants, reads the control section and only then creates the zone series and grids, which need
 * the names and codes just read. Tracers are attached by a separate call once the model exists.
 * With method 0 the constructor stops early, and flushing and releasing skip this class's own
 * part. Release undoes the set-up and ends in the base class.
 */
#include "lateral/siltingup.h"

#include <cmath>

#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "control/soil_class.h"
#include "control/zone_parameter_block.h"
#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/vegetation_layers.h"
#include "lateral/grain_size.h"
#include "lateral/infiltration_capacity.h"
#include "framework/zone_series.h"
#include "lateral/land_surface_grids.h"

namespace {

constexpr fq::full_table_message kNoFreeGrid{"no free grid anymore, allowed number of grids is ", "!\n"};

}  // namespace

siltingupclass::siltingupclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                               const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "siltingup"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    // A failed base construction or a switched-off model leaves the members unset, which is why
    // later methods test method before they touch them.
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        // The layer count comes first because LookUpGrids fetches land use and coverage for that
        // many layers, and CheckTableIndices then reads those grids.
        vegetation_layers = fq::VegetationLayers(multilayer_table);
        LookUpGrids();
        CheckTableIndices();
        ReadSection();
        fq::CloseControlFile(*this, control_file_path, {"error opening ", "error closing control file \"", "\"\n"});
        CreateStatistic(statistics[0], "Silting_up_disposition_");
        CreateStatistic(statistics[1], "Direct_Discharge_Silting_Up");
        RegisterGrids();
        SetState(1);
    });
    // Reached also when a step above failed before its own close, so the control file does not
    // stay open after an error.
    fq::CloseControlFileQuietly(*this);
}

void siltingupclass::LookUpGrids() {
    // The overload with three arguments fills the like-named fields of inputs; the grids remain
    // the property of whoever registered them.
    fq::LookUpLandSurfaceGrids(*this, vegetation_layers, inputs);
    inputs.water_input =
        gridinfo[GetGridIndex(fq::labels::kThroughfall0, fq::labels::kSnowcoverOutflow, fq::labels::kPrecipitation)]
            .grid;
}

// Rejects bad codes before they can serve as table indices, then derives the constants of each
// soil. Element 0 of either table carries the number of entries; a missing table counts as 0
// entries, so the first domain cell already fails.
void siltingupclass::CheckTableIndices() {
    const int landuses = landuse_table != nullptr ? landuse_table[0].GetCode() : 0;
    const int soils = soil_table != nullptr ? soil_table[0].code : 0;
    const auto file_of = [&](const std::string& label) { return gridinfo[FindGridIndex(label)].file_name; };
    // Compares as float up to, but not including, n + 1: with 3 entries 3.7 passes and 4.0 fails.
    // NaN fails too, as both comparisons are false for it.
    const auto entry = [](float v, int n) { return v >= 1.0f && v < static_cast<float>(n) + 1.0f; };
    fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents), [&](int r, int c) {
        const float lu = inputs.landuse[1][r][c];
        if (!entry(lu, landuses)) {
            *out << "landuse1 grid " << file_of(fq::labels::kLanduse1) << ": row " << r << ", column " << c
                 << " holds "
                 << lu << ", which is no entry of the land use table (1 to " << landuses << ") for "
                 << object_name << "\n";
            throw fq::kGridCodeNoEntry;
        }
        const float st = inputs.soil_types[r][c];
        if (!entry(st, soils)) {
            *out << "soil_types grid " << file_of(fq::labels::kSoilTypes) << ": row " << r << ", column " << c
                 << " holds " << st << ", which is no soil type of the soil table (1 to " << soils << ") for "
                 << object_name << "\n";
            throw fq::kGridCodeNoEntry;
        }
    });
    // The capacity and the disposition are power laws of the sand fraction.
    const fq::grain_size_constants k = fq::GrainSizeClassConstants();
    // One element more than there are soils, so that the soil type number is the index; element 0
    // keeps its defaults.
    soil_constants.assign(static_cast<std::size_t>(soils) + 1, fq::siltingup_soil{});
    for (int s = 1; s <= soils; ++s) {
        const fq::grain_size_fractions f = fq::FractionsOf(soil_table[s].GrainSizeDist);
        // The sand fraction is raised to negative powers, so 0 would give an infinite capacity and
        // disposition. The negated test also stops NaN. Table soils that no cell uses are checked
        // as well.
        if (!(f.sand > 0.0)) {
            *out << "soil type " << soil_table[s].code << " (" << soil_table[s].name << "): " << object_name
                 << " needs a sand fraction above 0 in its GrainSizeDist, not " << f.sand << "\n";
            throw fq::kGridCodeNoEntry;
        }
        const double dg = fq::GeometricMeanDiameter(f, k);
        soil_constants[static_cast<std::size_t>(s)] = {fq::FinalInfiltrationCapacity(dg, f.sand),
                                                       fq::DispositionFactor(dg, f.sand)};
    }
}

// Reads the section strictly in file order: two statistics, a name and a write code per grid, the
// zone parameter block, then readgrid. Moving a read would assign the following lines to the wrong
// members.
void siltingupclass::ReadSection() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    ReadPair(f, statistics[0].file_name, statistics[0].code, "name of the statistics for silting disposition SDISP ",
             rest);
    ReadPair(f, statistics[1].file_name, statistics[1].code,
             "name of the statistics for direct runoff from silting up model (QDSU) ", rest);
    // The row number is also the index into grids, so this order has to match both the lines of
    // the file and kLabels in RegisterGrids.
    static const char* const kLines[kSiltingUpGrids][2] = {
        {"name of the silting-up-disposition-grid, ", "Writegrid for silting-up-disposition-grid, "},
        {"name of the RAINPAUSE-grid, ", "Writegrid for RAINPAUSE-grid, "},
        {"name of the EKIN-grid, ", "Writegrid for EKIN-grid, "},
        {"name of the TSBB-grid, ", "Writegrid for TSBB-grid, "},
        {"name of the QDSU-grid, ", "Writegrid for QDSU-grid, "},
    };
    for (int g = 0; g < kSiltingUpGrids; ++g) {
        ReadValue(f, grids[static_cast<std::size_t>(g)].file_name, kLines[g][0], rest);
        ReadValue(f, grids[static_cast<std::size_t>(g)].write_code, kLines[g][1], rest);
    }
    ReadParameterBlock();
    // Decides in RegisterGrids whether the state grids are read from file or start at 0, so it has
    // to be known before that call.
    ReadValue(f, readgrid, "read control parameter for storage grids for ", rest);
}

void siltingupclass::ReadParameterBlock() {
    // Sized for zone indices up to and including number_of_zones, and filled with 0 before the row
    // is read into it.
    ParA.assign(static_cast<std::size_t>(number_of_zones) + 1, 0.0);
    fq::zone_parameter_block block(control_file, *out,
                                   {zone_table, zone_code_index, number_of_zones, largest_zone_code}, object_name,
                                   control_file_path);
    // The line of zone codes stands before the values in the block, so it is consumed first;
    // ReadRow then rejects negative rain pauses.
    block.ReadCodes();
    block.ReadRow(ParA.data(), "ParA", " (minimum rainpause)", {}, fq::kNonNegative);
    listed_codes = block.Markers();
}

// Needs the file name and code from ReadSection. The series is created with s.zones, which
// therefore has to stay in place until the series is destroyed.
void siltingupclass::CreateStatistic(siltingup_statistic& s, const char* title) {
    s.series = fq::CreateZoneSeries(*this, registry_, capacity_, s.zones, s.file_name, s.code, 4, title, object_name);
}

// Creates the output grids and enters them in the grid table under their labels. With readgrid 1
// all but the runoff are read from their files; otherwise each starts at 0 inside the domain and
// nodata outside.
void siltingupclass::RegisterGrids() {
    static const char* const kLabels[kSiltingUpGrids] = {
        fq::labels::kSiltingUpDisposition, fq::labels::kRainPause, fq::labels::kKineticEnergy,
        fq::labels::kTimeSinceLastSoilTillage, fq::labels::kDirectRunoffSiltingUp};
    // The row's extents are tested first, so the zone grid is consulted only for columns within
    // them.
    const auto in_domain = [&](long r, long c) {
        return c >= row_extents[r].first && c <= row_extents[r].last &&
               fq::InDomain(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
    };
    // Starts the search for free table entries at entry 1.
    owned_.next_entry = 1;
    for (int g = 0; g < kSiltingUpGrids; ++g) {
        siltingup_output& o = grids[static_cast<std::size_t>(g)];
        // The state of a previous run (the disposition, a power of the
        // days since tillage times a positive factor, the days since the
        // last rain, counted up from 0, and the energy cannot be negative);
        // the runoff always starts empty.
        if (readgrid == 1 && g != kQDSU)
            o.grid = owned_.ReadAndAdopt(*this, kLabels[g], o.file_name, o.write_code, in_domain,
                                         g == kTSBB ? fq::kAnyFinite : fq::kNonNegative, kNoFreeGrid, &o.index);
        else
            o.grid = owned_.Own(
                *this, kLabels[g], o.file_name, o.write_code,
                [&](int r, int c) { return in_domain(r, c) ? 0.0f : nodata; }, kNoFreeGrid, &o.index);
    }
}

void siltingupclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                  int capacity) {
    // The lookup is passed as a callback because it writes into tracer_records and loops to
    // tracer_count, both of which have to be set up for this tracer table first.
    SetupTracersWith(status, count, table, registry, capacity, [&] {
        namespace labels = fq::labels;
        // Tracers count from 1. Each record only borrows the grid that brings its substance in
        // with the water.
        for (int t = 1; t <= tracer_count; ++t)
            tracer_records[t].input_flux_grid =
                gridinfo[GetGridIndex(
                             fq::TracerFluxLabel(t, labels::kTracerOfInterception),
                             fq::TracerFluxLabel(t, labels::kTracerOfSnow),
                             fq::TracerFluxLabel(t, labels::kTracerOfIrrigation),
                             fq::TracerFluxLabel(t, labels::kTracerOfInput))]
                    .grid;
    });
}

void siltingupclass::ReleaseTracers() {
    if (method != 0) teilmodellklasse::ReleaseTracers();
}

// Writes out what the series still hold without ending them, so the run can go on. Series that
// were never created are null and skipped, as is the whole tracer part before any tracers are set
// up.
void siltingupclass::FlushStatistics() {
    if (method == 0) return;
    for (siltingup_statistic& s : statistics)
        if (s.series) s.series->Flush();
    if (tracer_records != nullptr)
        for (int t = 1; t <= tracer_count; ++t)
            if (tracer_records[t].statistics) tracer_records[t].statistics->Flush();
}

// Tears down in dependency order: tracers, series, owned grids, then the plain tables.
void siltingupclass::Release() {
    if (method > 0) {
        ReleaseTracers();
        for (siltingup_statistic& s : statistics) {
            // Destroy writes the pending lines, so it precedes the reset and the clearing of the
            // zones.
            if (s.series) s.series->Destroy();
            s.series.reset();
            s.zones.clear();
        }
        // Gives back the grids this object registered; the loop after it drops the pointers and
        // indices, which would otherwise dangle.
        owned_.Release(*this);
        for (siltingup_output& o : grids) {
            o.grid = nullptr;
            o.index = 0;
        }
        ParA.clear();
        listed_codes.clear();
        // The input grids belong to others, so they are forgotten here and not freed.
        inputs = siltingup_inputs{};
        soil_constants.clear();
    }
    // Runs for every method, since the base part was constructed even when this class set up
    // nothing.
    teilmodellklasse::Release();
}
