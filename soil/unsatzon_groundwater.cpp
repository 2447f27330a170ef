// What the driver asks of the soil model's groundwater outside its step:
// an external groundwater table imposed on every column and the water each
// cell may pump for irrigation.
#include <algorithm>
#include <vector>

#include "control/soil_class.h"
#include "framework/parallel_errors.h"
#include "soil/external_gw_table.h"
#include "soil/max_pumping.h"
#include "soil/unsatzon.h"

void unsatzonmodellklasse::ApplyExternalGWTable(int) {
    if (method == 0) return;
    // From now on the table is the coupled model's: no baseflow formula,
    // and the recharge is what enters the groundwater layer from above.
    external_table_applied = 1;
    const int types = soil_table[0].code;
    // Field capacity at the suction 3.45 in single precision, as the
    // coupled table has always been drained.
    std::vector<std::vector<double>> fc(static_cast<std::size_t>(types) + 1);
    for (int t = 1; t <= types; ++t) {
        fc[t].assign(static_cast<std::size_t>(layers) + 1, 0.0);
        for (int k = 1; k <= layers; ++k) fc[t][k] = soil_table[t].ThetaFromSuction(k, static_cast<double>(3.45f));
    }
    float** X = gw_table_extern;
    // By hand: every cell is written, those beyond the row extents too.
    fq::ParallelFor(1, nrows, 10L * ncols, [&](long row) {
        const int r = static_cast<int>(row);
        for (int c = 1; c <= ncols; ++c) {
            if (!InDomain(r, c)) {
                balance[r][c] = grids.baseflow[r][c] = grids.groundwater_distance[r][c] = nodata;
                continue;
            }
            if (X[r][c] <= nodata) {
                balance[r][c] = 0.0f;
                continue;
            }
            const int type = static_cast<int>(grids.soil_types[r][c]);
            const soil_class& s = soil_table[type];
            const fq::external_table_column column{layers, s.thickness.data(), s.theta_sat.data(), fc[type].data(),
                                                   stacks.geodetic_heads[r][c], stacks.theta[r][c]};
            const fq::external_table_result res = fq::ApplyExternalTable(
                column, X[r][c], grids.groundwater_distance[r][c], static_cast<int>(grids.groundwater_level[r][c]));
            X[r][c] = res.table;
            balance[r][c] = static_cast<float>(1000.0 * res.water);
            grids.baseflow[r][c] = 0.0f;
            grids.groundwater_distance[r][c] = res.table - stacks.geodetic_heads[r][c][0];
            grids.groundwater_level[r][c] = static_cast<float>(res.layer);
        }
    });
}

void unsatzonmodellklasse::CalcMaxPumping() {
    if (method == 0 || irrigation_table == nullptr) return;
    const int types = soil_table[0].code;
    std::vector<std::vector<double>> pumpable(static_cast<std::size_t>(types) + 1);
    for (int t = 1; t <= types; ++t) pumpable[t] = fq::PumpableWaterByLayer(soil_table[t]);
    // By hand: every cell is written, those beyond the row extents too.
    fq::ParallelFor(1, nrows, ncols, [&](long row) {
        const int r = static_cast<int>(row);
        for (int c = 1; c <= ncols; ++c) {
            if (!InDomain(r, c)) {
                grids.max_pumping[r][c] = nodata;
                continue;
            }
            const std::vector<double>& sum = pumpable[static_cast<std::size_t>(grids.soil_types[r][c])];
            const int G = static_cast<int>(grids.groundwater_level[r][c]);
            const int at = G < 0 ? 0 : std::min(G, static_cast<int>(sum.size()) - 1);
            grids.max_pumping[r][c] = static_cast<float>(sum[static_cast<std::size_t>(at)]);
        }
    });
}
