// The snow model's grids, statistics series and release.
#include <filesystem>

#include "framework/free_grid_entry.h"
#include "framework/grid_value_bounds.h"
#include "framework/grid_view.h"
#include "framework/held_files.h"
#include "framework/registered_grid_check.h"
#include "framework/tracer_record.h"
#include "framework/write_code_output.h"
#include "surface/snowmod.h"

float** schneemodellklasse::OwnGrid(const std::string& label, const snow_grid_line& line, bool read, int& next) {
    owned_.next_entry = next;
    int index = 0;
    float** g = nullptr;
    if (read) {
        // The storages of a previous run hold water: what fell on the cell,
        // far below 10^7 mm (10 km) in any record; the snow age is days
        // since the last snowfall (a negative one lifts the albedo above 1);
        // the other state grids (days, rates) any finite number.
        const bool water = label == fq::labels::kSnowStorageSolid || label == fq::labels::kSnowStorageLiquid ||
                           label == fq::labels::kSnowStorageTotal;
        const bool non_negative = label == fq::labels::kSnowAge;
        g = owned_.ReadAndAdopt(
            *this, label, line.file, line.write_code,
            [&](long r, long c) {
                return c >= row_extents[r].first && c <= row_extents[r].last &&
                       fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
            },
            water ? fq::Between(0.0, 1e7) : non_negative ? fq::kNonNegative : fq::kAnyFinite, fq::kNoFreeGridGerman,
            &index);
    } else {
        g = owned_.Own(
            *this, label, line.file, line.write_code,
            [&](int r, int c) {
                return c >= row_extents[r].first && c <= row_extents[r].last &&
                               fq::IsDataCell(reference_grid, r, c, nodata)
                           ? 0.0f
                           : nodata;
            },
            fq::kNoFreeGridGerman, &index);
    }
    own.indices.push_back(index);
    next = owned_.next_entry;
    return g;
}

void schneemodellklasse::RegisterGrids() {
    const snow_section& s = section;
    const bool read = s.readgrid == 1;
    int next = 1;
    own.solid = OwnGrid(fq::labels::kSnowStorageSolid, s.solid, read, next);
    own.liquid = OwnGrid(fq::labels::kSnowStorageLiquid, s.liquid, read, next);
    own.total = OwnGrid(fq::labels::kSnowStorageTotal, s.total, read, next);
    own.days = OwnGrid(fq::labels::kDaysSnow, s.days, read, next);
    own.age = OwnGrid(fq::labels::kSnowAge, s.age, read, next);
    own.snow_rate = OwnGrid(fq::labels::kSnowRate, s.snow, read, next);
    own.rain_rate = OwnGrid(fq::labels::kRainRate, s.rain, read, next);
    own.outflow = OwnGrid(fq::labels::kSnowcoverOutflow, s.outflow, false, next);
    own.melt_only = OwnGrid(fq::labels::kMeltFromSnowcover, s.melt_only, false, next);
    if (grids.ice_firn != nullptr) {
        own.firn = OwnGrid(fq::labels::kMeltFromFirn, glacier_settings.firn, false, next);
        own.ice = OwnGrid(fq::labels::kMeltFromIce, glacier_settings.ice, false, next);
    }
    snowstorage_solid = own.solid;
    KeepAlbedo(read, next);
}

// The land use sets the albedo at the start: the stored one goes over it
// once that is done.
void schneemodellklasse::RestoreAlbedo() {
    if (stored_albedo_ == nullptr) return;
    fq::ForEachDomainCell(fq::DataCellsOf({reference_grid, nrows, ncols, nodata}, row_extents),
                          [&](int r, int c) { grids.albedo[r][c] = stored_albedo_[r][c]; });
    FreeMatrix(stored_albedo_, 1, nrows, 1, ncols);
    stored_albedo_ = nullptr;
}

// The albedo the snow model leaves on its cells is what the next step's
// evapotranspiration takes: it goes with the restart set, beside the snow
// age, under the age's directory and extension ("snowage.grd" gives
// "snowalbedo.grd"). The entry holds the shared grid itself.
void schneemodellklasse::KeepAlbedo(bool read, int& next) {
    const std::filesystem::path age(section.age.file);
    std::filesystem::path file = age.parent_path() / ("snowalbedo" + age.extension().string());
    const int code = section.age.write_code % 10 == 3 ? 3 : 0;
    if (read && code == 3) {
        if (!std::filesystem::exists(file)) {
            *out << "[" << object_name << "]: no " << file.string()
                 << "; the restart starts from the albedo of its grid\n";
        } else {
            float** g = nullptr;
            // Not filled from its neighbours: nodata in the basin is no
            // albedo any run leaves.
            ReadGrid(file.string(), &g, 0, true, true);
            // The start state of the albedo grid, which rewrites the file at
            // the end; the grid itself is shared with the land use's albedo,
            // whose input the end write must not rewrite.
            fq::NoteInputReadInto(file.string(), &stored_albedo_);
            fq::value_place p;
            p.file = file.string();
            p.name = fq::labels::kSnowAlbedo;
            const auto in_domain = [&](long r, long c) {
                return c >= row_extents[r].first && c <= row_extents[r].last &&
                       fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
            };
            try {
                fq::CheckGridCells(*out, g, nrows, ncols, nodata, in_domain, fq::GridValueBounds(fq::labels::kAlbedo), p,
                                   fq::kGridValueRefused);
            } catch (int) {
                FreeMatrix(g, 1, nrows, 1, ncols);
                throw;
            }
            stored_albedo_ = g;
        }
    }
    if (code == 0) return;
    const int index = fq::TakeFreeGridEntry(*out, gridinfo, next, fq::kNoFreeGridGerman);
    RegisterGrid(index, file.string(), grids.albedo, nullptr, 1, fq::labels::kSnowAlbedo, code);
    gridinfo[index].restart_state = &stored_albedo_;
    own.indices.push_back(index);
    next = index + 1;
}

void schneemodellklasse::CreateSeries(snow_series& s, const snow_statistics_line& line, int precision,
                                      const std::string& entity) {
    fq::CreateZoneSeries(*this, registry_, capacity_, s, line.file, line.code, precision, entity, object_name);
}

void schneemodellklasse::CreateStatistics() {
    const snow_section& s = section;
    snow_statistics& t = statistics;
    CreateSeries(t.outflow, s.outflow_statistics, 4, "snow_melt_(effective_outflow_from_snow_cover)___");
    CreateSeries(t.melt_only, s.melt_only_statistics, 4, "snow_melt_only(effective_outflow_from_snow_cover)___");
    CreateSeries(t.storage, s.storage_statistics, 3, "snow_storage_in_mm___");
    CreateSeries(t.days, s.days_statistics, 3, "snow_days____");
    CreateSeries(t.age, s.age_statistics, 3, "snow_age____");
    CreateSeries(t.snowfall, s.snow_statistics, 3, "p_snow____");
    CreateSeries(t.rainfall, s.rain_statistics, 3, "p_rain____");
    CreateSeries(t.albedo, s.albedo_statistics, 3, "albedo____");
}

void schneemodellklasse::CreateGlacierStatistics() {
    const glacier_section& g = glacier_settings;
    CreateSeries(statistics.firn, g.firn_statistics, 4, "glacier_melt_from_firn_areas__");
    CreateSeries(statistics.ice, g.ice_statistics, 4, "glacier_melt_from_ice_areas__");
    CreateSeries(statistics.total, g.total_statistics, 4, "glacier_melt_total(firn+ice)__");
}

std::vector<snow_series*> schneemodellklasse::SnowSeries() {
    snow_statistics& t = statistics;
    return {&t.outflow, &t.melt_only, &t.storage, &t.days, &t.age, &t.snowfall, &t.rainfall, &t.albedo};
}

std::vector<snow_series*> schneemodellklasse::AllSeries() {
    std::vector<snow_series*> all = SnowSeries();
    for (snow_series* s : {&statistics.firn, &statistics.ice, &statistics.total})
        if (s->series) all.push_back(s);
    return all;
}

void schneemodellklasse::RewriteSolidStorageAtEnd() {
    if (method == 0 || gridinfo == nullptr || own.indices.empty()) return;
    const fq::output_moments m = fq::MomentsOf(current_hour, current_day, current_month, current_year,
                                               GetHourShift(), days_per_month, end_date_key);
    if (!m.end_of_run) return;
    // The first grid registered is the solid storage.
    WriteDueFiles(gridinfo[own.indices.front()], m, false);
}

void schneemodellklasse::FlushStatistics() {
    if (method == 0) return;
    for (snow_series* s : AllSeries())
        if (s->series) s->series->Flush();
    for (int j = 1; tracer_records != nullptr && j <= tracer_count; ++j)
        if (tracer_records[j].statistics) tracer_records[j].statistics->Flush();
}

void schneemodellklasse::Release() {
    int failed = 0;
    if (method > 0) {
        try {
            WriteGlacierReservoirs();
        } catch (int code) {
            failed = code;
        }
        for (snow_series* s : AllSeries()) {
            if (s->series) s->series->Destroy();
            s->series.reset();
            s->zones.clear();
        }
        // The albedo's entry holds the shared grid, which is not ours to free.
        for (int index : own.indices)
            if (gridinfo != nullptr && index > 0 && !owned_.Owns(gridinfo[index].grid)) UnregisterGrid(index);
        owned_.Release(*this);
        if (stored_albedo_ != nullptr) FreeMatrix(stored_albedo_, 1, nrows, 1, ncols);
        stored_albedo_ = nullptr;
        own = snow_own_grids{};
        glacier = glacier_state{};
    }
    snowstorage_solid = nullptr;
    radiation_correction = nullptr;
    Qg = nullptr;
    grids = snow_shared_grids{};
    teilmodellklasse::Release();
    if (failed != 0) throw failed;
}
