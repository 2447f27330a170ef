#include "framework/grid_value_bounds.h"

#include <cctype>

#include "framework/grid_labels.h"

namespace fq {

namespace {

// label is stem followed by a layer number of one or more digits.
bool IsLayerOf(const std::string& label, const std::string& stem) {
    if (label.size() <= stem.size() || label.compare(0, stem.size(), stem) != 0) return false;
    for (std::size_t i = stem.size(); i < label.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(label[i]))) return false;
    return true;
}

}  // namespace

value_bounds GridValueBounds(const std::string& label) {
    // A reflected share of the radiation.
    if (label == labels::kAlbedo) return kFraction;
    // Water standing on the land [mm]: more than 100 m would run as no
    // number through the balances that follow.
    if (label == labels::kSurfStorSiltingUp) return Between(0.0, 1e5);
    // A shear stress [N/m2] the surface flow must reach to erode: below 0
    // every flow would.
    if (label == labels::kCriticalShearStress) return kNonNegative;
    // An external groundwater table is an elevation [m a.s.l.] on land:
    // between the shore of the Dead Sea (-430 m) and the highest summit, with
    // room for a table below a deep column.
    if (label == labels::kGwTableExtern) return Between(-1000.0, 9000.0);
    // A lake's code is its reservoir's; the submodels part on which cells
    // are lakes for codes of 0 or less (water is lost), so none is taken.
    if (label == labels::kLakeCodes) return kPositive;
    // Transmissivities and the layer tops are formed from these.
    for (const char* stem : {labels::kAquiferThicknessPrefix, labels::kGwKxPrefix, labels::kGwKyPrefix, labels::kGwKolmationPrefix})
        if (IsLayerOf(label, stem)) return kNonNegative;
    if (IsLayerOf(label, labels::kGwStorageCoeffPrefix)) return kFraction;
    // The substance that enters with the water.
    if (label.rfind(labels::kTracerFluxPrefix, 0) == 0 && label.size() > 22 && label.compare(label.size() - 6, 6, "_input") == 0)
        return kNonNegative;
    return kAnyFinite;
}

bool GridHasValueRule(const std::string& label) {
    const value_bounds b = GridValueBounds(label);
    return b.low != kAnyFinite.low || b.high != kAnyFinite.high;
}

}  // namespace fq
