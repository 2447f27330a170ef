/*
 * Builds the file name, grid labels and statistics entity of a tracer by joining strings, with no
 * state and no check of the parts.
 */
#include "framework/tracer_names.h"

#include "framework/grid_labels.h"

namespace fq {

std::string TracerFileName(const std::string& path, const std::string& tracer_name, const std::string& module,
                           const std::string& extension) {
    // substr stops at the end of a shorter string, so a module called soil enters whole, without
    // padding.
    return std::string(path)
        .append(tracer_name.substr(0, 3))
        .append(module.substr(0, 5))
        .append(".")
        .append(extension.substr(0, 3));
}

std::string TracerStorageLabel(int number, const std::string& module) {
    return std::string(labels::kTracerStoragePrefix).append(std::to_string(number)).append("_").append(module);
}

std::string TracerFluxLabel(int number, const std::string& module) {
    return std::string(labels::kTracerFluxPrefix).append(std::to_string(number)).append("_").append(module);
}

std::string TracerStatisticsEntity(int number, const std::string& tracer_name) {
    // The blank after the closing bracket is part of the entity.
    return std::string("tracer concentration for tracer ")
        .append(std::to_string(number))
        .append(" (")
        .append(tracer_name)
        .append(") ");
}

}  // namespace fq
