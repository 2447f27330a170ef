// What a soil cell exchanges beyond its own column in a step: its pond,
// the silting-up water, clay, lakes, irrigation from groundwater and the
// river reach it belongs to.
#include <algorithm>
#include <cstdio>

#include "control/irrigation_type_class.h"
#include "framework/error_codes.h"
#include "soil/unsatzon.h"

// Couples a soil cell with what lies outside its column. SiltingUpWater names the use made of the
// silting-up grid, and PrepareExchanges logs once when that grid is left aside. For a cell,
// FillCellExchanges copies grid values into the input and state structs, with RiverReach turning a
// river link into a record of the riverflow array, and StoreCellExchanges writes the results back.
// The ponding storage makes the round trip: read into the state, then stored from it. Optional
// grids may be null and then give 0 or are skipped.
fq::siltingup_water unsatzonmodellklasse::SiltingUpWater() const {
    if (grids.siltingup_input == nullptr) return fq::siltingup_water::none;
    if (siltingup_input == 0) return fq::siltingup_water::direct_runoff;
    // The surface storage belongs to the surface routing, which empties it;
    // without it the same water would enter the soil again every step.
    return surface_routing_active != 0 ? fq::siltingup_water::water_input : fq::siltingup_water::none;
}

// Logs only in the one case where SiltingUpWater returns none although a grid is there: a surface
// storage grid with surface routing off. The flag keeps repeated calls from repeating the line.
void unsatzonmodellklasse::PrepareExchanges() {
    if (siltingup_note_written_ || grids.siltingup_input == nullptr || siltingup_input == 0 ||
        surface_routing_active != 0)
        return;
    siltingup_note_written_ = true;
    AppendToLog(object_name +
                ": the grid \"SurfStorSiltingUp\" is not taken as water input, since surface routing is off\n");
}

riverflow_record* unsatzonmodellklasse::RiverReach(float link, std::ostream& messages) {
    // Compared as floats first: an int cast of a large value is undefined.
    const int code = link >= 1.0f && link <= static_cast<float>(largest_zone_code) ? static_cast<int>(link) : 0;
    // Index 0 means that no zone has this code, so a link out of range and an unknown code end in
    // the same error below.
    const int index = code > 0 ? zone_code_index[code] : 0;
    if (index >= 1 && index <= number_of_zones) return &riverflow[index];
    // Clamped because the cast to long has the same limit as the int cast: a link of 1e12 is shown
    // as 2000000000.
    const long shown = static_cast<long>(std::max(std::min(link, 2e9f), -2e9f));
    messages << "\n\n -------- error! ---------------------------------------------\n\nThere is a river link \"" << shown
             << "\" from the river link grid\nwhich is not valid for the current routing structure -> there is no "
                "routing \ndescription for a river with code "
             << shown << "\n"
             << "Please check your River link grid if there are cells defined as routing link " << shown
             << " and replace those values by nodata (-9999).\n"
             << "-------------------------------------------------------------\n\n\n";
    throw fq::kGridCodeNoEntry;
}

void unsatzonmodellklasse::FillCellExchanges(int r, int c, fq::soil_cell_input& in, fq::soil_cell_state& st,
                                             std::ostream& messages) {
    in.siltingup = grids.siltingup_input != nullptr ? grids.siltingup_input[r][c] : 0.0f;
    in.max_pond = grids.max_ponding_storage != nullptr ? grids.max_ponding_storage[r][c] : 0.0f;
    st.pond = grids.ponding_storage != nullptr ? grids.ponding_storage[r][c] : 0.0f;
    in.clay_depth = grids.clay_depth != nullptr ? grids.clay_depth[r][c] : 0.0f;
    in.lake_cell = grids.lake_codes != nullptr && grids.lake_codes[r][c] != nodata;
    // Clears what the struct may still hold from another cell, so a cell without a link keeps no
    // river record of its predecessor.
    in.river = fq::river_cell{};
    // The depth grid stands for the whole river set: width and kolmation are read without a null
    // test of their own.
    if (grids.river_depth != nullptr) {
        in.river.depth = grids.river_depth[r][c];
        in.river.width = grids.river_width[r][c];
        in.river.kolmation = grids.kolmation[r][c];
        if (surface_water_interaction >= 2 && grids.river_links[r][c] > 0.0f)
            in.river.record = RiverReach(grids.river_links[r][c], messages);
    }
    in.irrigation_from_groundwater = false;
    if (irrigation_table != nullptr && grids.irrigation_codes != nullptr) {
        const float code = grids.irrigation_codes[r][c];
        // Checked at set-up: nodata and 0 are cells without irrigation.
        if (code != nodata && code != 0.0f)
            in.irrigation_from_groundwater = irrigation_table[static_cast<int>(code)].origin == 1;
    }
}

void unsatzonmodellklasse::StoreCellExchanges(int r, int c, const fq::soil_cell_result& res,
                                              const fq::soil_cell_state& st) {
    if (grids.ponding_storage != nullptr) grids.ponding_storage[r][c] = st.pond;
    // Needs no null test, since RegisterRemainingGrids creates this grid in every configuration.
    grids.macropore_infiltration[r][c] = res.macropore;
    if (grids.irrigation_amounts != nullptr) grids.irrigation_amounts[r][c] = res.irrigation;
    if (grids.river_infiltration != nullptr) grids.river_infiltration[r][c] = res.river_infiltration;
    if (grids.river_exfiltration != nullptr) grids.river_exfiltration[r][c] = res.river_exfiltration;
}
