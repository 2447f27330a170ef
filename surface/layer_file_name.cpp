/*
 * Inserts the layer number where the stem ends; substr relies on the stem being a prefix of name.
 */
#include "surface/layer_file_name.h"

#include "framework/file_extension.h"

namespace fq {

std::string LayerFileName(const std::string& name, int layer) {
    if (layer == 0) return name;
    const std::string stem = ReplaceExtension(name, "");
    return stem + "_Layer_" + std::to_string(layer) + name.substr(stem.size());
}

}  // namespace fq
