/*
 * Sorts a coupling code into its kind of value and tells which end-of-period files it asks for.
 * The three file tests are independent: "SumTotal_DMY" wants all three files, "SumTotal_MY" a
 * month and a year file, and plain "SumTotal" none.
 */
#include "framework/coupling_codes.h"

namespace fq {

coupling_code_kind CouplingCodeKind(const std::string& code) {
    if (code == "Sum") return coupling_code_kind::sum;
    if (code == "Mean") return coupling_code_kind::mean;
    if (code.starts_with("SumTotal")) return coupling_code_kind::sum_total;
    return coupling_code_kind::current;
}

bool WantsEndOfDayFile(const std::string& code) { return code.starts_with("SumTotal_D"); }

bool WantsEndOfMonthFile(const std::string& code) {
    return code.starts_with("SumTotal_M") || code.starts_with("SumTotal_DM");
}

bool WantsEndOfYearFile(const std::string& code) {
    return code == "SumTotal_Y" || code == "SumTotal_MY" || code == "SumTotal_DMY";
}

}  // namespace fq
