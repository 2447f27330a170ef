#pragma once
// The model variants a run of the control file is read for: which soil
// model the tables serve.
namespace fq {

enum model_variant : int {
    kOldSoilModel = 1,      // the soil parameter grids derived from the soil types
    kLayeredSoilModel = 2,  // soil layers with their van Genuchten tables; irrigation
};

}  // namespace fq
