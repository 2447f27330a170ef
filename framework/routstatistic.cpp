/*
 * Turns the sums gathered per subbasin into lines of a text file, one column per subbasin, and
 * keeps a second series of observed values beside them. The constructor sizes the arrays,
 * WriteHeader registers both series and hands the creation of the file to a callback, EndStep
 * carries the sums until a line is due, and AppendEfficiency adds the blocks of fit measures. The
 * observed entry points into this object's vectors, so these must not be resized or freed until
 * LeaveRegistry has run.
 */
#include "framework/routstatistic.h"

#include <algorithm>
#include <cmath>

#include "framework/ctrlc_handling.h"
#include "framework/held_files.h"
#include "framework/goodness_of_fit.h"

routstatistic::routstatistic(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                             float** weights, int rows, int cols, zone_record** zone_records,
                             const float* subbasin_areas, int zone_count, int code, int prec,
                             const std::string& file_path, int list_count, const int* list)
    : zonalstatistic(status, os, registry, capacity, weights, rows, cols, zone_records, zone_count, code, prec,
                     file_path, list_count, list) {
    observed.name = kObservedName;
    if (status != 0 || !IsOn()) return;
    // Must come before observed.column_count is set from it, so that both series have the same
    // number of columns.
    --column_count;  // no total column
    areas.assign(static_cast<std::size_t>(number_of_zones) + 1, 0.0f);
    if (subbasin_areas != nullptr) std::copy(subbasin_areas, subbasin_areas + number_of_zones + 1, areas.begin());
    observed_values_.assign(values.size(), 0.0);
    observed_second_values_.assign(values.size(), 0.0);
    observed_area_shares_.assign(values.size(), 0.0);
    observed_zone_codes_.assign(zone_codes.size(), 0);
    observed.column_count = column_count;
    // These are plain pointers into the vectors sized above; a later resize could leave observed,
    // and the registry's entry made from it, pointing at freed memory.
    observed.values = observed_values_.data();
    observed.second_values = observed_second_values_.data();
    observed.area_shares = observed_area_shares_.data();
    observed.zone_codes = observed_zone_codes_.data();
}

// Columns count from 1: with every zone shown column 3 is zone 3, with an output list it is
// list_map[3].
int routstatistic::ZoneOfColumn(long j) const {
    return EveryZone(mode) ? static_cast<int>(j) : list_map[static_cast<std::size_t>(j)];
}

void routstatistic::EndStep(long year, long month, long day, long hour) {
    if (!IsOn()) return;
    // No total column: zone 0 carries nothing.
    AddCarriedSums(1);
    // With steps_per_line = 24 the sums are carried on until steps_counted is 24, and only then is
    // a line written.
    if (steps_counted != steps_per_line) {
        CarrySums();
        return;
    }
    StartLine(year, month, day, hour);
    observed.year = year;
    observed.month = month;
    observed.day = day;
    observed.hour = hour;
    int next_listed = 1;
    for (int i = 1; i <= number_of_zones; ++i) {
        // The value comes to sx / RelCellSum, as n cancels out: sx = 12, n = 4 and RelCellSum = 3
        // give 12 / 4 * (4 / 3) = 4. Both divisors are tested first.
        const zone_record& r = zones[i];
        // A subbasin without values, or whose weights are all 0, gives 0.
        const double c = (r.n > 0.0 && r.RelCellSum != 0.0) ? r.sx / r.n * (r.n / r.RelCellSum) : 0.0;
        AppendZoneValue(i, c, next_listed);
    }
    EndLine();
}

void routstatistic::LeaveRegistry() {
    // The registry shares this series' arrays.
    if (registered_in != nullptr) {
        registered_in->Unregister(registered_index);
        if (observed_index_ >= 0) registered_in->Unregister(observed_index_);
    }
    // Reset so that a second call does nothing, and so that WriteHeader returns -1 unless it
    // registers the observed series anew.
    registered_in = nullptr;
    registered_index = -1;
    observed_index_ = -1;
}

int routstatistic::WriteHeader(const std::string& entity, const std::string& module, statistics_registry* registry,
                               int registry_capacity) {
    if (!IsOn()) return -1;
    const long k = ZoneColumns();
    std::fill(values.begin(), values.end(), 0.0);
    std::fill(second_values.begin(), second_values.end(), 0.0);
    std::fill(observed_values_.begin(), observed_values_.end(), 0.0);
    std::fill(observed_second_values_.begin(), observed_second_values_.end(), 0.0);
    for (long j = 1; j <= k; ++j) {
        const int z = ZoneOfColumn(j);
        const auto u = static_cast<std::size_t>(j);
        zone_codes[u] = observed_zone_codes_[u] = std::lround(zones[z].zonenwert);
        area_shares[u] = observed_area_shares_[u] = areas[static_cast<std::size_t>(z)];
    }
    internal_name = std::string(entity).append("_submodel:").append(module);

    // Earlier entries are given up before their indices are overwritten; otherwise a repeated call
    // would strand them in the registry.
    LeaveRegistry();
    if (registry != nullptr) {
        registered_index = registry->Register(RegistryEntry(), registry_capacity);
        if (registered_index >= 0) {
            registered_in = registry;
            const int next = registered_index + 1;
            // The observed series goes only right behind the simulated one: with that at 4, entry
            // 5 must exist, lie below the capacity and be free, or observed_index_ stays -1.
            if (next < registry_capacity && next < registry->Size() && (*registry)[next].IsFree()) {
                observed.year = last_year;
                observed.month = last_month;
                observed.day = last_day;
                observed.hour = last_hour;
                (*registry)[next] = observed;
                observed_index_ = next;
            }
        }
    }

    // Created anew only once the set-up has succeeded.
    fq::CreateWhenSetUp(this, path, [this, k] {
        // May run after WriteHeader has returned and reads zones, areas and internal_name through
        // this, so the object must still exist then; only k is fixed beforehand.
        fq::IgnoreCtrlC();
        Open("wt");
        std::fputs("YY\tMM\tDD\tHH", file);
        for (long j = 1; j <= k; ++j) std::fprintf(file, "\t\"%.0lf\"", zones[ZoneOfColumn(j)].zonenwert);
        std::fputs("\n", file);
        std::fprintf(file, "%s\n", internal_name.c_str());
        std::fputs("--\t--\t--\t--", file);
        for (long j = 1; j <= k; ++j)
            std::fprintf(file, "\t%.7lf", static_cast<double>(areas[static_cast<std::size_t>(ZoneOfColumn(j))]));
        std::fputs("\n", file);
        Close();
        ResetCtrlCHandler();
    });
    return observed_index_;
}

void routstatistic::Destroy() {
    // The registry entries go first, because they point at arrays released below.
    LeaveRegistry();
    observed.values = observed.second_values = observed.area_shares = nullptr;
    observed.zone_codes = nullptr;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    for (auto* v : {&observed_values_, &observed_second_values_, &observed_area_shares_})
        std::vector<double>().swap(*v);
    std::vector<long>().swap(observed_zone_codes_);
    zonalstatistic::Destroy();
}

void routstatistic::AppendEfficiency(double** lin, double** log) {
    if (!IsOn() || lin == nullptr || log == nullptr) return;
    Flush();
    fq::IgnoreCtrlC();
    Open("a+");
    static const char* const kDashes = "----------------------\n";
    // Each label is a printf format that takes one int, the shift; the upper-case form marks the
    // row of shift 0.
    struct block {
        const char* label;
        const char* label_at_zero;
        bool logarithmic;
        bool without_bias;
    };
    static const block kBlocks[] = {
        {"lin. R-square\t%d", "LIN. R-SQUARE\t%d", false, false},
        {"log. R-square\t%d", "LOG. R-SQUARE\t%d", true, false},
        {"coeff.var.lin\t%d", "COEFF.VAR.LIN\t%d", false, true},
        {"coeff.var.log\t%d", "COEFF.VAR.LOG\t%d", true, true},
    };
    auto measure = [](const block& b, const double* sums) {
        return b.without_bias ? fq::CoefficientOfVariation(sums) : fq::RSquare(sums);
    };
    const long k = ZoneColumns();
    const int decimals = precision - 1;
    std::fputs(kDashes, file);
    for (const block& b : kBlocks) {
        for (int i = 0; i < kShifts; ++i) {
            const int shift = i - 10;
            const double* row = b.logarithmic ? log[i] : lin[i];
            std::fprintf(file, shift == 0 ? b.label_at_zero : b.label, shift);
            // The sums are found by zone, not by column: with six sums per zone, those of zone 3
            // start at element 18 of the row.
            for (long j = 1; j <= k; ++j)
                std::fprintf(file, "\t%.*lf", decimals, measure(b, row + fq::kFitSumCount * ZoneOfColumn(j)));
            std::fputs("\n", file);
            if (shift == 0 && b.without_bias && !b.logarithmic) {
                // Left for the owner to read.
                for (int z = 1; z <= number_of_zones; ++z) {
                    // Overwrites the step's sums, so this belongs after the last EndStep of a run.
                    // With n = 1, sx / n is the coefficient itself, and all subbasins get it, not
                    // just the listed ones.
                    zones[z].n = 1.0;
                    zones[z].sx = measure(b, row + fq::kFitSumCount * z);
                }
            }
        }
        std::fputs(kDashes, file);
    }
    Close();
    ResetCtrlCHandler();
}
