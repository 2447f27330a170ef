// The irrigation step: the demand of every cell, the surface-water limits
// per subbasin, then the delivery into the precipitation with the
// substances the water carries.
#include <algorithm>

#include "control/irrigation_type_class.h"
#include "framework/grid_view.h"
#include "framework/row_blocks.h"
#include "framework/tracer_record.h"
#include "surface/irrigate.h"
#include "surface/irrigation_amount.h"

void irrigationclass::Step(long hour, long day, long month, long year) {
    if (method == 0) return;
    teilmodellklasse::Step(hour, day, month, year);
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->StartStep();
    groundwater.series->StartStep();
    surface.series->StartStep();
    DemandPass(month, day);
    SupplyPass();
    DeliveryPass();
    groundwater.series->EndStep(year, month, day, hour);
    surface.series->EndStep(year, month, day, hour);
    for (int j = 1; j <= tracer_count; ++j) {
        tracer_records[j].statistics->EndStep(year, month, day, hour);
        WriteGridsByCode(tracer_records[j].storage_index);
    }
}

// Every cell's amount; the withdrawal table sums the surface-water amounts
// over all cells of a subbasin, so that its mean is mm over the subbasin.
// The sums go by fixed blocks of rows, added in block order, so that they
// do not depend on the number of threads.
void irrigationclass::DemandPass(long month, long day) {
    for (zone_record& r : withdrawal) r.n = r.sx = r.RelCellSum = 0.0;
    const fq::row_blocks blocks = StartWithdrawalBlocks();
    groundwater.series->StartBlocks(blocks);
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForRowBlocks(blocks, ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachCellWithinRow(domain, r, [&](int, int c, bool inside) {
                if (inside) DemandCell(b, r, c, month, day);
                else grids.amounts[r][c] = nodata;
            });
    });
    groundwater.series->AddBlocks();
    AddWithdrawalBlocks(true);
}

void irrigationclass::DemandCell(int b, int r, int c, long month, long day) {
    const int z = subbasin_of_[At(r, c)];
    const int k = type_of_[At(r, c)];
    if (z < 1) {
        grids.amounts[r][c] = 0.0f;
        return;
    }
    const irrigation_type_class* t = k > 0 ? &irrigation_table[k] : nullptr;
    fq::irrigation_cell_input in;
    in.type = t;
    in.month = month;
    in.day = day;
    in.soil.current = grids.amounts[r][c];
    in.soil.dt = time_step;
    in.max_pumping = grids.max_pumping[r][c];
    if (t != nullptr && t->method == fq::kIrrigationSoilMoisture) {
        const double theta_sat = theta_sat_[At(r, c)];
        in.soil.theta = fq::WaterContentOfSaturation(grids.sb_1[r][c], theta_sat);
        in.soil.theta_low = grids.sb_low[r][c];
        in.soil.theta_high = grids.sb_high[r][c];
        in.soil.root_depth = grids.root_depth1[r][c];
        // A cell whose soil has no saturated water content has no rule.
        if (theta_sat <= 0.0) in.type = nullptr;
    }
    const auto a = static_cast<float>(fq::CellIrrigationAmount(in));
    grids.amounts[r][c] = a;
    const bool from_surface = in.type != nullptr && t->origin == fq::kIrrigationFromSurfaceWater;
    const bool from_ground = in.type != nullptr && t->origin == fq::kIrrigationFromGroundwater;
    groundwater.series->AddCellToBlock(b, r, c, z, from_ground ? a : 0.0);
    withdrawal_sums& rec = withdrawal_blocks_.At(b, z);
    const double w = Weight(r, c);
    rec.n += 1.0;
    rec.RelCellSum += w;
    if (from_surface) rec.sx += w * a;
}

fq::row_blocks irrigationclass::StartWithdrawalBlocks() {
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    withdrawal_blocks_.Start(blocks, number_of_zones);
    return blocks;
}

void irrigationclass::AddWithdrawalBlocks(bool with_cells) {
    withdrawal_blocks_.AddInBlockOrder([&](int z, const withdrawal_sums& sums) {
        zone_record& rec = withdrawal[static_cast<std::size_t>(z)];
        rec.sx += sums.sx;
        if (!with_cells) return;
        rec.n += sums.n;
        rec.RelCellSum += sums.RelCellSum;
    });
}

void irrigationclass::SupplyPass() {
    fq::surface_supply_input in;
    in.table = withdrawal.data();
    in.n = number_of_zones;
    in.maxirrig = maxirrig != nullptr ? maxirrig[0] : nullptr;
    in.from_reservoirs = maxirrig_from_reservoirs != nullptr ? maxirrig_from_reservoirs[0] : nullptr;
    in.target = target != nullptr ? target->target : nullptr;
    in.riverflow = riverflow;
    in.dt = time_step;
    if (in.maxirrig == nullptr || in.from_reservoirs == nullptr || in.target == nullptr) in.n = 0;
    // The routing gives a reservoir's water in mm over its TG's reference
    // area (the catchment over its area factor) and takes the share used
    // back in that unit; the demand is mm over the subbasin's own area.
    for (int z = 1; z <= in.n; ++z)
        in.from_reservoirs[z] = static_cast<float>(in.from_reservoirs[z] * ReservoirAreaRatio(z));
    fq::LimitSurfaceSupply(in, supply);
    for (int z = 1; z <= in.n; ++z)
        in.from_reservoirs[z] = static_cast<float>(in.from_reservoirs[z] / ReservoirAreaRatio(z));
}

double irrigationclass::ReservoirAreaRatio(int z) const {
    if (area == nullptr || area->area_share == nullptr || area->area_factor == nullptr) return 1.0;
    const double own = withdrawal[static_cast<std::size_t>(z)].rel;
    const double factor = area->area_factor[z];
    const double ratio = area->area_share[z] / factor / own;
    return own > 0.0 && factor > 0.0 && ratio > 0.0 ? ratio : 1.0;
}

// A limited step scales the surface-water amounts of each subbasin to what
// its reservoirs and rivers give, and the table to the water delivered.
void irrigationclass::DeliveryPass() {
    const bool limited = supply.limited;
    if (limited)
        for (std::size_t z = 1; z < withdrawal.size(); ++z) withdrawal[z].sx = 0.0;
    const fq::row_blocks blocks = StartWithdrawalBlocks();
    surface.series->StartBlocks(blocks);
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->StartBlocks(blocks);
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForRowBlocks(blocks, ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachDomainCellInRow(domain, r, [&](int, int c) { DeliveryCell(b, r, c, limited); });
    });
    surface.series->AddBlocks();
    for (int j = 1; j <= tracer_count; ++j) tracer_records[j].statistics->AddBlocks();
    if (limited) AddWithdrawalBlocks(false);
}

void irrigationclass::DeliveryCell(int b, int r, int c, bool limited) {
    const int z = subbasin_of_[At(r, c)];
    const int k = type_of_[At(r, c)];
    const int origin = k > 0 ? irrigation_table[k].origin : 0;
    double a = z > 0 ? grids.amounts[r][c] : 0.0;
    if (z > 0 && origin == fq::kIrrigationFromSurfaceWater) {
        if (limited) {
            a *= supply.factor[static_cast<std::size_t>(z)];
            grids.amounts[r][c] = static_cast<float>(a);
            a = grids.amounts[r][c];
            withdrawal_blocks_.At(b, z).sx += Weight(r, c) * a;
        }
        surface.series->AddCellToBlock(b, r, c, z, a);
    } else if (z > 0) {
        surface.series->AddCellToBlock(b, r, c, z, 0.0);
    }
    const double P = grids.precipitation[r][c];
    if (tracer_count > 0) TracerCell(b, r, c, z, a, P, origin);
    if (a != 0.0) grids.precipitation[r][c] = static_cast<float>(P + a);
}

// The outgoing concentration: the irrigated water mixes with the cell's
// input at the concentration of its origin; every other domain cell passes
// its input on, so that the components after irrigation read it here.
void irrigationclass::TracerCell(int b, int r, int c, int z, double a, double P, int origin) {
    for (int j = 1; j <= tracer_count; ++j) {
        tracer_record& rec = tracer_records[j];
        const double in = rec.input_flux_grid[r][c];
        double conc = P > 0.0 ? in : 0.0;
        if (a > 0.0 && origin == fq::kIrrigationFromGroundwater && soil_storage.size() > static_cast<std::size_t>(j))
            conc = WeightedMean(in, soil_storage[static_cast<std::size_t>(j)][r][c], P, a);
        else if (a > 0.0 && origin == fq::kIrrigationFromSurfaceWater && maxirrig != nullptr)
            conc = WeightedMean(in, maxirrig[j][z], P, a);
        rec.flux_grid[r][c] = static_cast<float>(conc);
        if (z < 1) continue;
        const double w = Weight(r, c);
        rec.statistics->AddSumsToBlock(b, z, a + P, w * conc * (a + P), w * (a + P));
    }
}
