#pragma once
// Routed discharge per subbasin: one column per subbasin, no total, the
// subbasin areas in the header and, at the end of a run, the goodness of fit
// of the simulated against the observed discharges for time shifts of -10 to
// +10 steps. A second series, the observed discharges, is registered next to
// the simulated one; its values are written by the owner.
#include <string>
#include <vector>

#include "framework/zonalstatistic.h"

class routstatistic : public zonalstatistic {
public:
    static constexpr int kShifts = 21;  // time shifts -10..10
    static constexpr const char* kObservedName = "observed Runoff";

    // The zonalstatistic arguments with the area of each subbasin (by zone
    // index) after the zone records.
    routstatistic(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                  float** cell_weights, int nrows, int ncols, zone_record** zones, const float* areas,
                  int number_of_zones, int code, int precision, const std::string& path, int output_list_count,
                  const int* output_list);

    void EndStep(long year, long month, long day, long hour) override;
    // Header of the routed form; registers the simulated series in the first
    // free entry and the observed one in the entry after it when that is
    // free. Returns the observed series' index, -1 when it is not registered.
    int WriteHeader(const std::string& entity, const std::string& module, statistics_registry* registry,
                    int capacity) override;
    void Destroy() override;
    // lin and log: kShifts rows (row i for the shift i - 10) of six sums per
    // zone index 0..number_of_zones (layout of goodness_of_fit.h). Flushes
    // the lines, then appends the four blocks of measures. Leaves every
    // subbasin's zone record with n = 1 and sx = its linear coefficient of
    // variation at shift 0.
    virtual void AppendEfficiency(double** lin, double** log);

    std::vector<float> areas;  // by zone index
    statistics_entry observed;  // arrays point into the vectors below

protected:
    std::vector<double> observed_values_;
    std::vector<double> observed_second_values_;
    std::vector<double> observed_area_shares_;
    std::vector<long> observed_zone_codes_;
    int observed_index_ = -1;  // in registered_in

    int ZoneOfColumn(long j) const;
    void LeaveRegistry();
};
