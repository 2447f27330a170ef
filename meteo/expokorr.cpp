#include "meteo/expokorr.h"

#include "framework/console_output.h"
#include "framework/free_grid_entry.h"
#include "framework/module_not_supported.h"
#include "framework/tracer_storage_start.h"
#include "meteo/night_temperature.h"

expokorrklasse::expokorrklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                               const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, os, name, ctx), registry_(registry), capacity_(capacity) {
    if (status != 0) return;
    try {
        if (method != 0) {
            // The build line belongs to the reading of the module's own section.
            fq::PrintBuildLine(*out, "expokorr");
            status = fq::RefuseActiveModule(*this, "exposure correction");
            return;
        }
        if (gridinfo == nullptr) return;
        const int t = FindGridIndex("temperature");
        temperature_grid = t > 0 ? gridinfo[t].grid : nullptr;
        temperature_index = t > 0 ? t : -1;
        if (time_step <= 720.0f) {
            night_temperature_grid = temperature_grid;
            night_index = temperature_index;
        } else if (temperature_grid != nullptr) {
            const int n = fq::TakeFreeGridEntry(*out, gridinfo, 1, " fuer Tnacht");
            night_temperature_grid = matrix<float>(1, nrows, 1, ncols);
            fq::StartTracerStorage(night_temperature_grid, reference_grid, nrows, ncols, nodata);
            night_index = n;
            RegisterGrid(n, "$$temperature_night$$", night_temperature_grid, nullptr, 1, "temperature_night", 0);
        }
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
}

bool expokorrklasse::OwnsNightGrid() const { return temperature_grid != nullptr && time_step > 720.0f; }

void expokorrklasse::Step(long hour, long day, long month, long year) {
    if (OwnsNightGrid() && night_temperature_grid != nullptr && row_extents != nullptr)
        fq::CopyWithinRowExtents(temperature_grid, night_temperature_grid, row_extents, nrows);
    if (method == 0) return;
    teilmodellklasse::Step(hour, day, month, year);
}

float** expokorrklasse::GetRadiationCorrection() { return method == 1 ? exkorr_grid : nullptr; }

void expokorrklasse::Release() {
    if (OwnsNightGrid() && night_temperature_grid != nullptr) {
        FreeMatrix(night_temperature_grid, 1, nrows, 1, ncols);
        if (night_index > 0) UnregisterGrid(night_index);
    }
    night_temperature_grid = nullptr;
    night_index = -1;
    temperature_grid = nullptr;
    temperature_index = -1;
    teilmodellklasse::Release();
}
