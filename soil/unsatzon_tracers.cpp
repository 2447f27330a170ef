// The soil model's set-up after its constructor: travel-time zones, the
// tracers, river exchange, runoff arrays and the baseflow the routing
// starts from.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/travel_time_shares.h"
#include "framework/submodel_grids.h"
#include "framework/grid_labels.h"
#include "framework/capture_status.h"
#include "framework/error_codes.h"
#include "framework/run_log.h"
#include "soil/unsatzon.h"

// Does nothing for method 0. The order of the steps matters: the travel-time zones are sized with
// tracer_count, StartBaseflow reads the tracer maps and writes Qg, so it follows StartTracerMaps
// and Allocate, and the stored zones come last. In the runoff arrays index 0 is the water and 1 to
// tracer_count are the tracers.
void unsatzonmodellklasse::SetupTracers(int& status, int count, tracer_info* table, statistics_registry*, int) {
    status = 0;
    if (method == 0) return;
    // Memory running out is told without the code the constructor's text
    // adds.
    fq::CaptureStatus(status, *out, object_name, "Speicherbelegungsfehler in " + object_name + "\n", [&] {
        // A negative count is taken as 0, and then a null table is accepted; only a positive count
        // needs one.
        tracer_count = std::max(count, 0);
        tracer_info_table = table;
        if (tracer_count > 0 && table == nullptr) throw fq::kUnexpectedFailure;
        InitFlowTimeZones();
        if (tracer_count > 0) SetupSoilTracers();
        if (groundwater_switch == 1) {
            if (surface_water_interaction > 0) {
                grids.river_depth = fq::RequiredGrid(*this, fq::labels::kRiverDepth);
                grids.river_width = fq::RequiredGrid(*this, fq::labels::kRiverWidth);
                grids.river_links = fq::RequiredGrid(*this, fq::labels::kRiverLinks);
                grids.kolmation = fq::RequiredGrid(*this, fq::labels::kKolmation);
                if (surface_water_interaction >= 2) CheckRiverLinks();
                CheckRiverGrids();
            }
            CreateStatistic(fq::kGWIN, 6, "re-infiltration from rivers [mm per Zone]");
            CreateStatistic(fq::kGWEX, 6, "base flow (exfiltration into rivers, only with gw-module active) [mm per Zone]");
            full_table_ = &fq::kNoMoreFreeGrids;
            grids.river_infiltration = OwnLineGrid(fq::labels::kRiverInfiltration, fq::kRiverInfiltration);
            grids.river_exfiltration = OwnLineGrid(fq::labels::kRiverExfiltration, fq::kRiverExfiltration);
            grids.aquifer_thickness_1 = fq::RequiredGrid(*this, std::string(fq::labels::kAquiferThicknessPrefix) + "1");
            grids.gw_storage_coeff_1 = fq::RequiredGrid(*this, std::string(fq::labels::kGwStorageCoeffPrefix) + "1");
            if (tracer_count > 0) LinkGroundwaterTracers();
            // Zones count from 1, hence the extra slot. riverflow points into the vector and has
            // to be set again whenever the vector is reassigned.
            riverflow_records_.assign(static_cast<std::size_t>(number_of_zones) + 1, riverflow_record{});
            riverflow = riverflow_records_.data();
        }
        // StartBaseflow overwrites both grids unless groundwater_switch is 1; with it, that step
        // leaves this copy as it is.
        fq::ForEachDomainCell(Domain(), [&](int r, int c) { grids.old_delta_gw[r][c] = grids.baseflow[r][c]; });
        if (tracer_count > 0) StartTracerMaps();
        for (runoff_rows* a : {&QD_rows_, &QDd_rows_, &QI_rows_, &QIi_rows_, &QBb_rows_, &Qg_rows_})
            a->Allocate(tracer_count, number_of_zones);
        QD = QD_rows_.Rows();
        QDd = QDd_rows_.Rows();
        QI = QI_rows_.Rows();
        QIi = QIi_rows_.Rows();
        QBb = QBb_rows_.Rows();
        Qg = Qg_rows_.Rows();
        StartBaseflow();
        // The stored zones replace the computed start values.
        if (readgrid == 1) ReadStorageContent();
    });
}

// Qg[0] becomes the area-weighted mean of the cells' baseflow, Qg[j] the tracer's mean weighted
// with area and water amount. Two cells of weight 0.5 with 2 and 4 mm and concentrations 10 and 20
// give 3 mm and (10 + 40) / 3 = 16.7. The tracer sums are not cleared on entry, so they have to
// arrive at zero.
void unsatzonmodellklasse::StartBaseflow() {
    // Sums of every cell's baseflow in the subbasin records, whose weights
    // are not counted twice.
    for (int i = 0; i <= number_of_zones; ++i) zone_table[i].n = zone_table[i].sx = zone_table[i].RelCellSum = 0.0;
    const float per_second = 60000.0f * time_step;
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const int i = SubbasinOf(r, c);
        float mm = grids.baseflow[r][c];
        if (groundwater_switch != 1) {
            const auto at = static_cast<std::size_t>(i);
            // At distance 0 the cell gets Q0 itself. The grids hold q divided by per_second: with
            // a time_step of 60 the divisor is 3.6 million, and a q of 3.6 is stored as 0.000001.
            // The sum below takes the value back from the grid.
            const float q = subbasins.Q0[at] * std::exp(grids.groundwater_distance[r][c] * subbasins.kelsqlat[at]);
            grids.baseflow[r][c] = grids.old_delta_gw[r][c] = q / per_second;
            mm = grids.baseflow[r][c] * per_second;
        }
        const float w = Weight(r, c);
        zone_table[i].sx += w * mm;
        zone_table[i].n += 1.0;
        zone_table[i].RelCellSum += w;
        for (int j = 1; j <= tracer_count; ++j) {
            zone_record& z = tracers_[static_cast<std::size_t>(j)].zones[static_cast<std::size_t>(i)];
            z.sx += w * mm * tracers_[static_cast<std::size_t>(j)].map[r][c];
            z.n += mm;
            z.RelCellSum += w * mm;
        }
    });
    for (int i = 1; i <= number_of_zones; ++i) {
        zone_record& z = zone_table[i];
        // A subbasin without weight gets 0 instead of a division by zero; a tracer likewise where
        // no baseflow was summed.
        Qg[0][i] = z.RelCellSum > 0.0 ? static_cast<float>(z.sx / z.RelCellSum) : 0.0f;
        // The records were only borrowed for these sums and are handed back at zero.
        z.n = z.sx = z.RelCellSum = 0.0;
        for (int j = 1; j <= tracer_count; ++j) {
            zone_record& t = tracers_[static_cast<std::size_t>(j)].zones[static_cast<std::size_t>(i)];
            Qg[j][i] = t.RelCellSum > 0.0 ? static_cast<float>(t.sx / t.RelCellSum) : 0.0f;
            t.n = t.sx = t.RelCellSum = 0.0;
        }
    }
}

// Finds the longest flow time of each subbasin, sizes the interval tables by it, sorts the cells'
// weights into them and turns these into shares. Needs tracer_count to be set. Without a flow-time
// grid each subbasin has a single interval that takes the whole runoff.
void unsatzonmodellklasse::InitFlowTimeZones() {
    if (method == 0) return;
    *out << "looking for longest flow travel time\n";
    const int N = number_of_zones;
    maxzeit.assign(static_cast<std::size_t>(N) + 1, 0.0f);
    float** ft = grids.flow_time_intervals;
    const fq::grid_domain domain = Domain();
    if (ft != nullptr) {
        fq::ForEachDomainCell(domain, [&](int r, int c) {
            float& longest = maxzeit[static_cast<std::size_t>(SubbasinOf(r, c))];
            longest = std::max(longest, ft[r][c]);
        });
    } else {
        for (int i = 1; i <= N; ++i) maxzeit[static_cast<std::size_t>(i)] = 1.0f;
    }
    std::vector<int> intervals(static_cast<std::size_t>(N) + 1, 0);
    // Cut to whole intervals just as the cell's index is below, so no cell lands beyond its
    // subbasin's last one: a longest time of 7.9 gives 7 intervals, and that cell goes into entry
    // 7.
    for (int i = 1; i <= N; ++i) intervals[static_cast<std::size_t>(i)] = static_cast<int>(maxzeit[static_cast<std::size_t>(i)]);
    zoneFZT_QD.Allocate(tracer_count, intervals);
    zoneFZT_QI.Allocate(tracer_count, intervals);

    if (ft == nullptr) {
        for (int t = 0; t <= tracer_count; ++t)
            for (int i = 1; i <= N; ++i) zoneFZT_QD.Entries(t, i)[1].rel = zoneFZT_QI.Entries(t, i)[1].rel = 1.0;
        std::FILE* f = fq::OpenRunLog(*out);
        if (f == nullptr) {
            *out << "logdatei laesst sich nicht oeffnen\n";
            // The shares are already set, so a log that does not open costs the notice only.
            return;
        }
        std::fputs("Fliesszeitverteilung wird nicht berechnet (kein FZT-Grid eingelesen)\n", f);
        fq::CloseRunLog(f, *out);
        return;
    }

    for (int r = 1; r <= nrows; ++r) {
        fq::ForEachDomainCellInRow(domain, r, [&](int, int c) {
            // Only the water's entries of QD are filled here; the other tables get theirs from the
            // calls after the loop.
            zone_record& e = zoneFZT_QD.Entries(0, SubbasinOf(r, c))[static_cast<int>(ft[r][c])];
            e.n += Weight(r, c);
            e.RelCellSum += Weight(r, c);
        });
        *out << ".";
    }
    *out << "\n";

    // QI takes its start weights from QD, so QD has to be shared and cumulated first.
    ShareFlowTimeZones(intervals);
    zoneFZT_QD.CumulateWeights();
    zoneFZT_QI.TakeStartWeights(zoneFZT_QD);
}

// Hands this model's tables and settings to the shared routine. The set-up holds a pointer to
// intervals, which must stay alive until the call returns.
void unsatzonmodellklasse::ShareFlowTimeZones(const std::vector<int>& intervals) {
    fq::travel_time_share_setup s;
    s.zones = zone_table;
    s.count = number_of_zones;
    s.tracers = tracer_count;
    s.intervals = &intervals;
    s.flow_times_file = flow_times_file_;
    s.float_sum = true;
    s.clear_counts = true;
    fq::ShareTravelTimes(*out, zoneFZT_QD, zoneFZT_QI, s);
}

// The row pointers and riverflow are nulled together with the storage they point into, so none is
// left dangling.
void unsatzonmodellklasse::ReleaseTracers() {
    if (method == 0) return;
    for (runoff_rows* a : {&QD_rows_, &QDd_rows_, &QI_rows_, &QIi_rows_, &QBb_rows_, &Qg_rows_}) a->Clear();
    QD = QDd = QI = QIi = QBb = Qg = nullptr;
    riverflow_records_ = {};
    riverflow = nullptr;
    ReleaseSoilTracers();  // last: a control-cell file that fails is raised
}
