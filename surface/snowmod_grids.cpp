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

// The storages of a previous run hold water: what fell on the cell, far
// below 10^7 mm (10 km) in any record; the snow age is days since the last
// snowfall (a negative one lifts the albedo above 1); the other state grids
// (days, rates) any finite number.
void schneemodellklasse::RegisterGrids() {
    const snow_section& s = section;
    const bool read = s.readgrid == 1;
    const auto domain = [this](long r, long c) {
        return c >= row_extents[r].first && c <= row_extents[r].last &&
               fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
    };
    const fq::value_bounds water = fq::Between(0.0, 1e7);
    const auto& full = fq::kNoFreeGridGerman;
    const auto state = [&](const std::string& label, const snow_grid_line& line, const fq::value_bounds& bounds) {
        return owned_.ReadOrOwn(*this, read, label, line.file, line.write_code, domain, bounds, full);
    };
    const auto rate = [&](const std::string& label, const snow_grid_line& line) {
        return owned_.OwnInDomain(*this, label, line.file, line.write_code, 0.0f, domain, full);
    };
    owned_.next_entry = 1;
    own.solid = state(fq::labels::kSnowStorageSolid, s.solid, water);
    own.liquid = state(fq::labels::kSnowStorageLiquid, s.liquid, water);
    own.total = state(fq::labels::kSnowStorageTotal, s.total, water);
    own.days = state(fq::labels::kDaysSnow, s.days, fq::kAnyFinite);
    own.age = state(fq::labels::kSnowAge, s.age, fq::kNonNegative);
    own.snow_rate = state(fq::labels::kSnowRate, s.snow, fq::kAnyFinite);
    own.rain_rate = state(fq::labels::kRainRate, s.rain, fq::kAnyFinite);
    own.outflow = rate(fq::labels::kSnowcoverOutflow, s.outflow);
    own.melt_only = rate(fq::labels::kMeltFromSnowcover, s.melt_only);
    if (grids.ice_firn != nullptr) {
        own.firn = rate(fq::labels::kMeltFromFirn, glacier_settings.firn);
        own.ice = rate(fq::labels::kMeltFromIce, glacier_settings.ice);
    }
    snowstorage_solid = own.solid;
    KeepAlbedo(read);
    own.indices = owned_.Entries();
}

// The land use sets the albedo at the start: the stored one goes over it
// once that is done.
void schneemodellklasse::RestoreAlbedo() {
    if (stored_albedo_ == nullptr) return;
    fq::ForEachDomainCell(fq::DataCellsOf({reference_grid, nrows, ncols, nodata}, row_extents),
                          [&](int r, int c) { grids.albedo[r][c] = stored_albedo_[r][c]; });
    owned_.Free(*this, stored_albedo_);
    stored_albedo_ = nullptr;
}

// The albedo the snow model leaves on its cells is what the next step's
// evapotranspiration takes: it goes with the restart set, beside the snow
// age, under the age's directory and extension ("snowage.grd" gives
// "snowalbedo.grd"). The entry holds the shared grid itself.
void schneemodellklasse::KeepAlbedo(bool read) {
    const std::filesystem::path age(section.age.file);
    std::filesystem::path file = age.parent_path() / ("snowalbedo" + age.extension().string());
    const int code = section.age.write_code % 10 == 3 ? 3 : 0;
    if (read && code == 3) {
        if (!std::filesystem::exists(file)) {
            *out << "[" << object_name << "]: no " << file.string()
                 << "; the restart starts from the albedo of its grid\n";
        } else {
            // Not filled from its neighbours: nodata in the basin is no
            // albedo any run leaves.
            const auto in_domain = [&](long r, long c) {
                return c >= row_extents[r].first && c <= row_extents[r].last &&
                       fq::IsDataCell(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
            };
            stored_albedo_ = owned_.ReadChecked(*this, file.string(), 0, in_domain,
                                                fq::GridValueBounds(fq::labels::kAlbedo), fq::labels::kSnowAlbedo);
            // The start state of the albedo grid, which rewrites the file at
            // the end; the grid itself is shared with the land use's albedo,
            // whose input the end write must not rewrite.
            fq::NoteInputReadInto(file.string(), &stored_albedo_);
        }
    }
    if (code == 0) return;
    // The entry holds the shared grid, which is not ours to free.
    const int index =
        owned_.Show(*this, grids.albedo, fq::labels::kSnowAlbedo, file.string(), code, fq::kNoFreeGridGerman);
    gridinfo[index].restart_state = &stored_albedo_;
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
        owned_.Release(*this);  // the stored albedo too; the shared one's entry only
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
