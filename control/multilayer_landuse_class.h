#pragma once
// One multilayer land-use type: the land uses stacked in its layers, from
// the top down, and two canopy parameters of the evapotranspiration.
#include <ostream>
#include <string>
#include <vector>

class multilayer_landuse_class {
public:
    multilayer_landuse_class() = default;
    explicit multilayer_landuse_class(int c) : code(c) {}

    // Fills the type from its block text: code, name, "{", Landuse_Layers =
    // codes separated by ","; k_extinct and LAI_scale optional. A block
    // without layers, or whose layers cannot be read, is error 110.
    void ParseBlock(std::ostream& out, const std::string& block);

    std::string name;
    int code = 0;
    int layer_count = 1;
    // Element 0 = layer_count, elements 1..layer_count the land-use codes
    // from the top down (table positions once renumbered); a code not above
    // the nodata value marks an empty layer. Empty until read.
    std::vector<int> layer_codes;
    std::vector<int> layer_codes_as_read;
    int code_as_read = 0;
    double k_extinct = 0.3;
    double LAI_scale = 10.0;
};
