#include "surface/snowmod.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"
#include "surface/lake_model_check.h"

schneemodellklasse::schneemodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                       int capacity, const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "snowmod"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "snow model");
    });
}

void schneemodellklasse::SetRadiationCorrection(float** grid) {
    if (method != 0) radiation_correction = grid;
}

float** schneemodellklasse::GetSolidSnowStorage() { return method != 0 ? snowstorage_solid : nullptr; }

void schneemodellklasse::SetQg(runoff_array qg) {
    if (method != 0) Qg = qg;
}

void schneemodellklasse::InitLakeModel(const std::string& section_key) { fq::CheckLakeModel(*this, section_key); }

void schneemodellklasse::Release() {
    radiation_correction = nullptr;
    Qg = nullptr;
    teilmodellklasse::Release();
}
