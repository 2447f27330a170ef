#pragma once
// Snow and glaciers. Only the switched-off module is built so far; a
// section that switches it on is refused.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class schneemodellklasse : public teilmodellklasse {
public:
    schneemodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                       const std::string& name, const model_context& ctx);

    virtual void SetRadiationCorrection(float** grid);
    // The grid "snowstorage_solid"; none while the module is off.
    virtual float** GetSolidSnowStorage();
    // The soil model's runoff, into which glacier outflow is written.
    virtual void SetQg(runoff_array qg);
    // Runs whether or not the module is on.
    virtual void InitLakeModel(const std::string& section_key);
    void Release() override;

    float** radiation_correction = nullptr;
    float** snowstorage_solid = nullptr;
    runoff_array Qg = nullptr;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
