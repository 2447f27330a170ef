#include "surface/etpetr.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"
#include "surface/lake_model_check.h"

verdunstungsmodellklasse::verdunstungsmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                                   int capacity, const std::string& name,
                                                   const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "etpetr"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "evapotranspiration model");
    });
}

void verdunstungsmodellklasse::SetRadiationCorrection(float** grid) {
    if (method != 0) radiation_correction = grid;
}

void verdunstungsmodellklasse::SetSolidSnowStorage(float** grid) {
    if (method != 0) solid_snow_storage = grid;
}

void verdunstungsmodellklasse::InitLakeModel(const std::string& section_key) {
    fq::CheckLakeModel(*this, section_key);
}

void verdunstungsmodellklasse::ComputePotentialET(long, long, long, long) {}
void verdunstungsmodellklasse::ComputeSnowEvaporation(long, long, long, long) {}
void verdunstungsmodellklasse::ComputeRealET(long, long, long, long) {}
void verdunstungsmodellklasse::Release() {
    radiation_correction = nullptr;
    solid_snow_storage = nullptr;
    teilmodellklasse::Release();
}
