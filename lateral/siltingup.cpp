#include "lateral/siltingup.h"

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/module_not_supported.h"

siltingupclass::siltingupclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                               const std::string& name, const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "siltingup"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0) return;
    fq::CaptureStatus(status, [&] {
        if (method != 0) status = fq::RefuseActiveModule(*this, "silting-up model");
    });
}

void siltingupclass::Release() { teilmodellklasse::Release(); }
