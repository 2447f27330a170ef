#pragma once
// Evapotranspiration: potential evapotranspiration, evaporation from the
// snow storage and real evapotranspiration. Only the switched-off module
// is built so far; a section that switches it on is refused.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class verdunstungsmodellklasse : public teilmodellklasse {
public:
    verdunstungsmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                             const std::string& name, const model_context& ctx);

    virtual void SetRadiationCorrection(float** grid);
    virtual void SetSolidSnowStorage(float** grid);
    // Runs whether or not the module is on.
    virtual void InitLakeModel(const std::string& section_key);
    virtual void ComputePotentialET(long hour, long day, long month, long year);
    virtual void ComputeSnowEvaporation(long hour, long day, long month, long year);
    // Runs in a parallel section beside the groundwater step.
    virtual void ComputeRealET(long hour, long day, long month, long year);
    void Release() override;

    float** radiation_correction = nullptr;
    float** solid_snow_storage = nullptr;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
