/*
 * Sums a zone statistic between exchanges and writes it as a text file with a header and one line
 * per zone column. AddCouplingStatisticStep serves the steps without a file;
 * WriteCouplingStatisticFile adds the current step itself, so a step must go through one of the
 * two, not both.
 */
#include "framework/coupling_statistic_file.h"

#include <fstream>

#include "framework/error_codes.h"

namespace fq {

void AddCouplingStatisticStep(statistics_entry& e) {
    if (e.values == nullptr || e.second_values == nullptr) return;
    for (long j = 1; j < e.column_count; ++j) e.second_values[j] += e.values[j];
}

std::string CouplingStatisticHeader(const std::string& name, int zones) {
    if (name.size() > 100)
        return name.substr(0, 100).append("...; ").append(std::to_string(zones)).append(" Gebiete");
    return std::string(name).append("; ").append(std::to_string(zones)).append(" zones");
}

namespace {

// The value of column j by the code kind; the sums move on as it says.
double column_value(statistics_entry& e, long j, coupling_code_kind kind, int steps) {
    // A reference, so the call changes the stored sum and may be made just once per column and
    // file. For the mean, a sum of 4, a value of 2 and 3 steps give 2 and leave 0.
    double& sum = e.second_values[j];
    switch (kind) {
        case coupling_code_kind::sum: {
            const double v = sum + e.values[j];
            sum = 0.0;
            return v;
        }
        case coupling_code_kind::mean: {
            const double v = (sum + e.values[j]) / (steps > 0 ? steps : 1);
            sum = 0.0;
            return v;
        }
        case coupling_code_kind::sum_total:
            sum += e.values[j];
            return sum;
        case coupling_code_kind::current:
            break;
    }
    return e.values[j];
}

}  // namespace

int WriteCouplingStatisticFile(const std::string& path, statistics_entry& e, coupling_code_kind kind, int steps,
                               int zones) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    // Returns before a sum is touched, so the interval's sums survive a failed open.
    if (!file) return kGridFileNotOpenedForIo;
    file << CouplingStatisticHeader(e.name, zones) << "\n";
    if (e.values != nullptr && e.second_values != nullptr && e.zone_codes != nullptr) {
        for (long j = 1; j < e.column_count; ++j)
            file << static_cast<unsigned long>(e.zone_codes[j]) << "\t" << column_value(e, j, kind, steps) << "\n";
    }
    // Closing flushes the buffer, so the test below also sees a write that fails this late.
    file.close();
    return file.fail() ? kGridNotWrittenWhole : 0;
}

}  // namespace fq
