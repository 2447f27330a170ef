#pragma once
// The methods of the land-use table: how an entry gives its series over the
// year. The numbers are what an entry keeps (landuse_class::GetMethod,
// fix_point_layout::method); the block words name methods 2 to 6 in order.
namespace fq {

enum landuse_method : int {
    kLanduseOneLine = 1,      // old one-line format: four sample days, rs series per month
    kVariableDayCount = 2,    // "VariableDayCount": sample days as given
    kDynamicPhenology1 = 3,   // "DynamicPhenology_1": TStart from a forcing sum
    kDynamicPhenology2 = 4,   // "DynamicPhenology_2": its forcing threshold from chilling
    kDynamicPhenology3 = 5,   // "DynamicPhenology_3": per-cell fix points by forcing thresholds
    kDynamicPhenology4 = 6,   // "DynamicPhenology_4": chilling days, per-cell fix points, leaf fall
};

}  // namespace fq
