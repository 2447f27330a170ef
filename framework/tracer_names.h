#pragma once
// Names of a submodel's per-tracer outputs.
#include <string>

namespace fq {

// The tracer's path, the first 3 characters of its name, the first 5 of the
// module name, '.', the first 3 of the extension: a tracer tri with path
// out/ in snow_model and the extension stat gives out/trisnow_.sta.
std::string TracerFileName(const std::string& path, const std::string& tracer_name, const std::string& module,
                           const std::string& extension);

// "concstor_tracer_<number>_<module>" and "concflux_tracer_<number>_<module>".
std::string TracerStorageLabel(int number, const std::string& module);
std::string TracerFluxLabel(int number, const std::string& module);

// The entity under which a tracer's zone statistics series registers.
std::string TracerStatisticsEntity(int number, const std::string& tracer_name);

}  // namespace fq
