#pragma once
// What the code of a coupled grid or statistic asks for: the kind of value
// handed to the external model and, for running totals, the end-of-period
// files.
#include <string>

namespace fq {

enum class coupling_code_kind {
    sum,        // "Sum": summed since the last exchange, then reset
    mean,       // "Mean": that sum over the steps since the last exchange
    sum_total,  // "SumTotal...": summed since the start of the run
    current,    // anything else: the value of the step as it is
};

coupling_code_kind CouplingCodeKind(const std::string& code);

// Whether the code sums its grid or statistic every step.
inline bool CouplingCodeAccumulates(coupling_code_kind k) { return k != coupling_code_kind::current; }

// End-of-period files of the running totals: "SumTotal_D..." a day file;
// "SumTotal_M..." and "SumTotal_DM..." a month file; "SumTotal_Y",
// "SumTotal_MY" and "SumTotal_DMY" a year file.
bool WantsEndOfDayFile(const std::string& code);
bool WantsEndOfMonthFile(const std::string& code);
bool WantsEndOfYearFile(const std::string& code);

}  // namespace fq
