// The regression regions: the region table of the region grid and the
// blending grids of the regressions near region borders.
#include "control/defltuzr.h"

#include <utility>

#include "control/regression_regions.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/file_extension.h"
#include "framework/grid_labels.h"

// ---- regression regions ----

void defaultini::ClearRegions() {
    // The raw pointers are nulled along with the two stores emptied below, because RankRegions
    // points region_table and region_code_index at the data of those stores. Left alone, they
    // would refer to released memory.
    number_of_regions = 0;
    largest_region_code = 0;
    region_table = nullptr;
    region_code_index = nullptr;
    region_table_store_ = {};
    region_code_store_ = {};
    region_grid = nullptr;
    // Entry 0 stands for no grid, the same value SetupRegressionRegions tests after FindGridIndex.
    region_grid_entry = 0;
    region_weights1 = region_regions2 = region_weights2 = region_regions3 = region_weights3 = nullptr;
    region_weights1_entry = region_regions2_entry = region_weights2_entry = 0;
    region_regions3_entry = region_weights3_entry = 0;
}

// Clears first, so without a region grid the count stays 0 and the grid pointers null. Otherwise
// the regions must be ranked before grids are registered, since number_of_regions decides how many
// are needed: one region gets only the first weights, two add regions2 and weights2, three or more
// add the third pair.
void defaultini::SetupRegressionRegions() {
    ClearRegions();
    const int index = FindGridIndex(fq::labels::kRegressionRegions);
    if (index == 0) return;
    fq::control_file_session file(*this, control_file_path, {}, "r", fq::kGridFileNotOpened);
    FindSection("[region_transition_distance]", true);
    ReadValue(control_file, region_transition_distance, "transition distance (if using a region grid) ",
              line_buffer);
    file.Close();
    region_grid_entry = index;
    region_grid = gridinfo[index].grid;
    RankRegions(index);

    // Beside the region grid: its name up to the last '.' and the suffix.
    const std::string& name = gridinfo[index].file_name;
    // Stripping changes a name such as regions.grd, which then gives regions.$w1; a name without
    // an extension stays the same and gives regions.$rw1.
    const bool has_extension = fq::ReplaceExtension(name, "") != name;
    region_weights1_entry = RegisterDerivedGrid(fq::ReplaceExtension(name, has_extension ? ".$w1" : ".$rw1"),
                                                fq::labels::kRegressionWeights1);
    region_weights1 = gridinfo[region_weights1_entry].grid;
    if (number_of_regions >= 2) {
        region_regions2_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$r2"), fq::labels::kRegressionRegions2);
        region_regions2 = gridinfo[region_regions2_entry].grid;
        region_weights2_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$w2"), fq::labels::kRegressionWeights2);
        region_weights2 = gridinfo[region_weights2_entry].grid;
    }
    if (number_of_regions >= 3) {
        region_regions3_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$r3"), fq::labels::kRegressionRegions3);
        region_regions3 = gridinfo[region_regions3_entry].grid;
        region_weights3_entry =
            RegisterDerivedGrid(fq::ReplaceExtension(name, ".$w3"), fq::labels::kRegressionWeights3);
        region_weights3 = gridinfo[region_weights3_entry].grid;
    }
    // Filling waits until the registrations are done, because the grid pointers are handed over
    // together; writing waits until the grids are filled.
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

// A refused region grid throws before any member is assigned, so the state left by ClearRegions
// still holds then.
void defaultini::RankRegions(int index) {
    const std::string& path = gridinfo[index].file_name;
    *out << "ranking regions from " << path << " for " << object_name << "\n";
    fq::region_ranking ranking;
    int row = 0, col = 0;
    switch (fq::RankRegionCells(gridinfo[index].grid, zone_grid, nrows, ncols, nodata, ranking, row, col)) {
        case fq::region_ranking_status::invalid_code:
            *out << "invalid region code in " << path << "!\n (codes has to be between 1 and "
                 << fq::kLargestRegionCode << ")!\n";
            throw fq::kZoneCodeRefused;
        case fq::region_ranking_status::too_many_regions:
            *out << "too much zones in " << path << ", (max. " << fq::kMaxRegions << ")!\n";
            throw fq::kTooManyZones;
        case fq::region_ranking_status::ok:
            break;
    }
    // The stores take over the data first and the raw pointers are taken from them afterwards, as
    // ranking ends with this method.
    region_table_store_ = std::move(ranking.table);
    region_code_store_ = std::move(ranking.code_index);
    region_table = region_table_store_.data();
    region_code_index = region_code_store_.data();
    number_of_regions = ranking.number_of_regions;
    largest_region_code = ranking.largest_code;
}

void defaultini::CreateRegionWeightGrids() {
    *out << "generating region weight grids\n";
    // The negated test also catches NaN. A distance of zero, below zero or NaN becomes 0.01, which
    // keeps the radius below positive.
    if (!(region_transition_distance > 0.0)) region_transition_distance = 0.01;
    // The distance is converted into cells: 500 with a cell size of 100 gives 5.
    const double r = region_transition_distance / cellsize;
    // With fewer than three regions the later pointers in this set are null, so what uses them has
    // to go by number_of_regions.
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

