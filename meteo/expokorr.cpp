/*
 * Computes a radiation correction factor per cell from slope, aspect and shadow, and from it
 * optionally a temperature corrected for exposure. The constructor reads the settings, looks up
 * the input grids and creates the output grids; Step decides whether a time step is computed or
 * the last result stands. ComputeStep then clears the sums and, for each sub-interval, places the
 * sun, casts shadows and adds up the slope radiation, before FinishStep turns the sums into
 * factors. These methods hand the sun's position, the night flag and the horizontal sum to each
 * other through members, so their order matters.
 */
#include "meteo/expokorr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/grid_labels.h"
#include "framework/parallel_errors.h"
#include "framework/submodel_grids.h"
#include "meteo/night_temperature.h"
#include "meteo/shadow_rays.h"
#include "meteo/slope_radiation.h"

// With method 0 neither the section is read nor a correction grid created, but the night
// temperature is still set up, since it does not depend on the correction.
expokorrklasse::expokorrklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                               const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, os, name, ctx), registry_(registry), capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        const auto start = [this](int r, int c) { return StartValue(r, c); };
        if (method != 0) {
            // The build line belongs to the reading of the module's own section.
            fq::PrintBuildLine(*out, "expokorr");
            ReadSection();
            elevation_grid = fq::RequiredGrid(*this, fq::labels::kElevationModel);
            aspect_grid = fq::RequiredGrid(*this, fq::labels::kSlopeAspect);
            slope_grid = fq::RequiredGrid(*this, fq::labels::kSlopeAngle);
            sunshine_grid = fq::OptionalGrid(*this, fq::labels::kSunshineDuration);
        }
        // This return leaves only the lambda, so the control file is still closed below.
        if (gridinfo == nullptr) return;
        const int t = FindGridIndex(fq::labels::kTemperature);
        temperature_grid = t > 0 ? gridinfo[t].grid : nullptr;
        temperature_index = t > 0 ? t : -1;
        if (method != 0) CreateCorrectionGrids();
        // Up to 720 minutes the night temperature is just a second pointer to the temperature
        // grid. Longer steps get a grid of their own, which Step fills.
        if (time_step <= 720.0f) {
            night_temperature_grid = temperature_grid;
            night_index = temperature_index;
        } else if (temperature_grid != nullptr) {
            // Its search starts behind the correction grids, whose entries and
            // all before them are taken: it finds the entry a search from 1 would.
            night_temperature_grid =
                owned_.Own(*this, fq::labels::kTemperatureNight, fq::labels::kTemperatureNightInternal, 0, start,
                           std::string(" fuer Tnacht"), &night_index);
        }
    });
    fq::CloseControlFileQuietly(*this);
}

void expokorrklasse::ReadSection() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    // The reads take the values one after another from the file, so their order is the layout of
    // the section and must not be changed.
    ReadValue(f, correction_method, "methode of correction for ", rest);
    ReadValue(f, tkorr_file_, "name of the TKORR-Grid for", rest);
    ReadValue(f, tkorr_write_code, "Writegrid EXKORR for ", rest);
    // Kelvin per unit of ln(EXKORR) at full sunshine: beyond 10 a steep sunny
    // slope would be tens of degrees warmer than the flat, and the vapour
    // pressures and evapotranspiration that follow no longer numbers.
    ReadInRange(f, spreizfaktor, "spreizfaktor for Tkorr for ", rest, fq::Between(0.0, 10.0));
    ReadValue(f, exkorr_file_, "name of the EXKORR-Grids for", rest);
    ReadValue(f, exkorr_write_code, "Writegrid EXKORR for ", rest);
    ReadValue(f, shape_file_, "name of the SHAPE-Grid for", rest);
    ReadValue(f, shape_write_code, "Writegrid SHAPE for ", rest);
    ReadValue(f, step_interval, "number if timesteps for ", rest);
    ReadValue(f, splittings, "number of splittings for ", rest);
    // A method outside 1..4 falls back to the default instead of being
    // refused, as control files of this section have always been read: the
    // framework's range reads only refuse, so the fallback stays a clamp.
    if (correction_method < kShadedRadiation || correction_method > kUnshadedWithTemperature)
        correction_method = kShadedWithTemperature;
    fq::CloseControlFile(*this, control_file_path, {"error opening ", "error closing control file "});
    if (splittings < 1) {
        // Every sub-interval length would divide by it.
        *out << "the number of splittings " << splittings << " in [" << object_name << "] of "
             << control_file_path << " must be at least 1\n";
        throw fq::kControlFileError;
    }
    // Each sub-interval follows the sun over every cell: billions of them
    // would hold the first step for days.
    const double per_second = 60.0 * static_cast<double>(time_step);
    // A step of 60 minutes allows up to 3600 sub-intervals, a step of one day 86400.
    if (static_cast<double>(splittings) > per_second) {
        *out << "the number of splittings " << splittings << " in [" << object_name << "] of "
             << control_file_path << " must be at most " << per_second << ", one per second of the "
             << time_step << " minutes of the step\n";
        throw fq::kControlFileError;
    }
}

void expokorrklasse::CreateCorrectionGrids() {
    if (reference_grid == nullptr) {
        // The domain of every cell loop is that of the zone grid.
        *out << "no zone grid in memory for " << object_name << "\n";
        throw fq::kGridMissing;
    }
    // A registration that fails half-way is undone by the release.
    const auto start = [this](int r, int c) { return StartValue(r, c); };
    exkorr_grid = owned_.Own(*this, fq::labels::kRadiationCorrection, exkorr_file_, exkorr_write_code, start,
                             std::string(), &exkorr_index);
    shape_grid = owned_.Own(*this, fq::labels::kShadow, shape_file_, shape_write_code, start, std::string(),
                            &shape_index);

    step_counter = step_interval;  // the first step computes
    // The highest cell is looked up once and handed to every shadow pass; a later change of
    // elevation_grid would not reach it.
    max_elevation = fq::MaxDomainElevation(elevation_grid, reference_grid, nrows, ncols, nodata);

    // ComputeStep goes by the pointer tkorr_grid and not by the method, so the grid may exist only
    // where there is a temperature to fill it from.
    if (CorrectsTemperature(correction_method) && temperature_grid != nullptr) {
        // Entries 1 up to the shadow grid's are all taken: the search from
        // the next one finds the entry a search from 1 would.
        tkorr_grid = owned_.Own(*this, fq::labels::kCorrTemperature, tkorr_file_, tkorr_write_code, start,
                                std::string(" fuer Tkorr"), &tkorr_index);
    }
    // The longest ray passes one cell per row or column.
    const std::size_t longest = static_cast<std::size_t>(std::max(nrows, ncols)) + 1;
    // Work space for CastShadows, sized once here so that the sub-intervals need not allocate it.
    ray_rows_.assign(longest, 0);
    ray_cols_.assign(longest, 0);
    // The file names are gone from here on: a second call would pass empty names to Own.
    std::string().swap(exkorr_file_);
    std::string().swap(shape_file_);
    std::string().swap(tkorr_file_);
}

// Must stay the same condition as in the constructor: if it held for shorter steps, Step would
// copy the temperature grid onto itself.
bool expokorrklasse::OwnsNightGrid() const { return temperature_grid != nullptr && time_step > 720.0f; }

// False means that the row has no columns to work on; the callers then skip it and do not use
// first and last.
bool expokorrklasse::RowColumns(int r, int& first, int& last) const {
    return fq::grid_domain{nrows, ncols, row_extents, nullptr, nodata}.Columns(r, first, last);
}

float expokorrklasse::StartValue(int r, int c) const {
    // Zone 0 is a zone like any other: only nodata lies outside the domain.
    return reference_grid == nullptr || fq::IsDataCell(reference_grid, r, c, nodata) ? 0.0f : nodata;
}

void expokorrklasse::Step(long hour, long day, long month, long year) {
    // Copied ahead of the early returns, so that the night temperature is also current with method
    // 0 and in steps that compute no correction.
    if (OwnsNightGrid() && night_temperature_grid != nullptr && row_extents != nullptr)
        fq::CopyWithinRowExtents(temperature_grid, night_temperature_grid, row_extents, nrows);
    if (method == 0 || exkorr_grid == nullptr) return;
    // With step_interval 4 the steps 1, 5, 9 and so on are computed: the counter is set to 1 and
    // rises to 4 over the three steps between. Those steps leave the grids as they are.
    if (step_counter < step_interval) {
        ++step_counter;
        return;
    }
    step_counter = 1;
    teilmodellklasse::Step(hour, day, month, year);
    ComputeStep(hour, day, month);
}

void expokorrklasse::ComputeStep(long hour, long day, long month) {
    const int m = static_cast<int>(month);
    split_fraction = 1.0f / static_cast<float>(splittings);
    horizontal_sum = 0.0;
    SunriseSunset(day, m, sunrise, sunset, latitude, longitude);

    // exkorr_grid is a running sum over the sub-intervals and must start at 0. tkorr_grid starts
    // as the plain temperature, which it keeps if FinishStep has no sunshine grid to correct with.
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        int first, last;
        if (!RowColumns(r, first, last)) return;
        const float* ref = reference_grid[r];
        if (tkorr_grid != nullptr)
            for (int c = first; c <= last; ++c)
                tkorr_grid[r][c] = fq::IsDataCell(ref, c, nodata) ? temperature_grid[r][c] : nodata;
        for (int c = first; c <= last; ++c)
            if (fq::IsDataCell(ref, c, nodata)) exkorr_grid[r][c] = 0.0f;
    });

    const double step_end = hour + hour_shift + local_time_shift;
    const double step_hours = time_step / 60.0;
    // In hours: a step of 60 minutes with 4 splittings gives 0.25.
    interval_length = static_cast<float>(step_hours / splittings);
    interval_start = static_cast<float>(fq::SubIntervalCentre(step_end, step_hours, splittings, 0));
    interval_end = static_cast<float>(step_end);
    const fq::shading_grids shading{elevation_grid, reference_grid, shape_grid, nrows, ncols, nodata, max_elevation};
    for (int k = 0; k < splittings; ++k) {
        const double centre = fq::SubIntervalCentre(step_end, step_hours, splittings, k);
        interval_centre = static_cast<float>(centre);
        // The sun is worked out once per sub-interval for one latitude and longitude, and holds
        // for all cells. The members set from it below are what AccumulateSlopeRadiation reads.
        sun = fq::SunOfSubInterval(day, m, centre, step_hours / splittings, latitude, longitude, reference_meridian);
        sunrise = sun.sunrise;
        sunset = sun.sunset;
        night_flag = sun.night_flag;
        day_fraction = static_cast<float>(sun.day_fraction);
        night_fraction = static_cast<float>(sun.night_fraction);
        interval_radiation = static_cast<float>(sun.radiation);
        // The radiation on level ground, against which FinishStep sets the slope sums. Both sums
        // use the value already rounded to float, so that they stay comparable.
        horizontal_sum += interval_radiation * sun.cos_zenith;

        // Shadows count only for their own sub-interval. The grid is cleared at night and for
        // methods without shadows too, so that no earlier shadow is left in it.
        fq::ParallelFor(1, nrows, ncols, [&](long row) {
            const int r = static_cast<int>(row);
            int first, last;
            if (!RowColumns(r, first, last)) return;
            const float* ref = reference_grid[r];
            for (int c = first; c <= last; ++c)
                if (fq::IsDataCell(ref, c, nodata)) shape_grid[r][c] = 0.0f;
        });
        if (night_flag == 0 && CastsShadows(correction_method)) {
            const fq::shadow_ray ray = fq::ShadowRayToward(sun.azimuth, sun.elevation, cellsize, nrows, ncols);
            fq::CastShadows(shading, ray, ray_rows_.data(), ray_cols_.data());
        }
        AccumulateSlopeRadiation();

        // Date-stamped shadow grids get one file per sub-interval.
        current_hour = 10 * hour + k;
        WriteGridsByCode(shape_index);
    }
    // Only now are both sums complete. The shadow grid still holds the last sub-interval, and that
    // is what is written below as the shadow of the step.
    FinishStep();
    current_hour = hour;
    WriteGridsByCode(exkorr_index);
    if (tkorr_grid != nullptr) WriteGridsByCode(tkorr_index);
    WriteGridsByCode(shape_index);
}

void expokorrklasse::AccumulateSlopeRadiation() {
    // At night nothing is added, so a cell's sum stays 0 through a step without any daylight.
    if (night_flag != 0) return;
    const double azimuth = sun.azimuth;
    const double cos_zenith = sun.cos_zenith;
    const double sin_zenith = std::sin(sun.zenith);
    const double radiation = interval_radiation;
    const float missing = nodata;
    float* const* ref = reference_grid;
    float* const* shape = shape_grid;
    float* const* aspect = aspect_grid;
    float* const* slope = slope_grid;
    float* const* sunshine = sunshine_grid;
    float** exkorr = exkorr_grid;
    // Each row writes only its own cells of exkorr, so the rows can run in parallel without locks.
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        int first, last;
        if (!RowColumns(r, first, last)) return;
        for (int c = first; c <= last; ++c) {
            // A shaded cell gets nothing for this sub-interval, not even a reduced share; 0.5
            // separates the cleared 0 from a shadow mark.
            if (!fq::IsDataCell(ref, r, c, missing) || shape[r][c] >= 0.5f) continue;
            const double incidence = fq::IncidenceCosine(aspect[r][c], slope[r][c], azimuth, cos_zenith, sin_zenith);
            // Without a sunshine grid no cell counts as overcast.
            const bool overcast = sunshine != nullptr && fq::Overcast(sunshine[r][c]);
            exkorr[r][c] += static_cast<float>(fq::SlopeRadiation(incidence, cos_zenith, radiation, overcast));
        }
    });
}

void expokorrklasse::FinishStep() {
    // All three grids are optional in some set-up, so each is tested before the loop reads or
    // writes it.
    const bool corrected_temperature = CorrectsTemperature(correction_method) &&
                                       sunshine_grid != nullptr && tkorr_grid != nullptr &&
                                       temperature_grid != nullptr;
    const bool sun_shone = horizontal_sum > 0.0;
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        int first, last;
        if (!RowColumns(r, first, last)) return;
        const float* ref = reference_grid[r];
        float* e = exkorr_grid[r];
        for (int c = first; c <= last; ++c) {
            if (!fq::IsDataCell(ref, c, nodata)) continue;
            // The sum is replaced by the factor in place, and ExposureTemperature below needs the
            // factor. Running this twice for one step would treat factors as sums.
            e[c] = fq::CorrectionFactor(e[c], horizontal_sum);
            if (corrected_temperature)
                tkorr_grid[r][c] = fq::ExposureTemperature(temperature_grid[r][c], e[c], sunshine_grid[r][c],
                                                           spreizfaktor, sun_shone);
        }
    });
}

// Null for every other method, even though the grid then exists: the caller learns from it that no
// factor is handed on.
float** expokorrklasse::GetRadiationCorrection() { return method == kFactorHandedOn ? exkorr_grid : nullptr; }

void expokorrklasse::Release() {
    int failed = 0;
    try {
        // An error code from writing is kept until the end, so that the grids are released and the
        // base class is cleaned up even when the writing fails.
        WriteStorageContent();
    } catch (int code) {
        failed = code;
    }
    // The night grid is its own only for long steps; otherwise it is the
    // temperature and was never owned.
    owned_.Release(*this);
    // Cleared together because night_temperature_grid may point to the temperature grid, which is
    // not this object's to free.
    night_temperature_grid = exkorr_grid = shape_grid = tkorr_grid = nullptr;
    night_index = exkorr_index = shape_index = tkorr_index = -1;
    std::vector<int>().swap(ray_rows_);
    std::vector<int>().swap(ray_cols_);
    temperature_grid = nullptr;
    temperature_index = -1;
    // These were only looked up, not created here, so the pointers are dropped and nothing is
    // freed.
    elevation_grid = aspect_grid = slope_grid = sunshine_grid = nullptr;
    teilmodellklasse::Release();
    if (failed != 0) throw failed;
}
