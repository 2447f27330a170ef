#pragma once
// Exposure correction of radiation and temperature. Only the switched-off
// module is built so far; a section that switches it on is refused. On or
// off, for time steps over 720 minutes it provides "temperature_night",
// which starts every step as the temperature.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class expokorrklasse : public teilmodellklasse {
public:
    expokorrklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                   const std::string& name, const model_context& ctx);

    void Step(long hour, long day, long month, long year) override;
    void Release() override;
    // "radiation_correction" when the method is 1; none otherwise.
    virtual float** GetRadiationCorrection();

    float** exkorr_grid = nullptr;
    float** temperature_grid = nullptr;
    float** night_temperature_grid = nullptr;
    int temperature_index = -1;
    int night_index = -1;

private:
    bool OwnsNightGrid() const;

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
