#pragma once
// The output file of a vegetation layer, made from the file of layer 0.
#include <string>

namespace fq {

// Layer 0 keeps name; layer k gets "_Layer_k" before the extension of the
// file (after the name when it has none). A '.' in a folder is no extension.
std::string LayerFileName(const std::string& name, int layer);

}  // namespace fq
