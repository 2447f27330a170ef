// The lake cells of the soil model, set up from "[lake_model]".
#include <cstdio>

#include "framework/submodel_grids.h"
#include "framework/grid_labels.h"
#include "framework/error_codes.h"
#include "control/soil_class.h"
#include "soil/unsatzon.h"

namespace {
const char* const kRule = "\n\n=======================================\n";
}

// Lakes count as off until the control file says otherwise. The grid of lake codes is looked up
// first; without it the method returns with the flag off and leaves the control file unopened. The
// cells are changed last, once the settings are read and the file is closed again.
void unsatzonmodellklasse::InitLakeModel(const std::string& section_key) {
    if (method == 0) return;
    lake_flag = fq::kLakesOff;
    grids.lake_codes = fq::OptionalGrid(*this, fq::labels::kLakeCodes);
    if (grids.lake_codes == nullptr) {
        *out << "WARNING --> no LAKE-grid was found in " << object_name << "\n"
             << "Lake modelling is switched off for " << object_name << ".\n";
        return;
    }
    control_file = std::fopen(control_file_path.c_str(), "rt");
    if (control_file == nullptr) {
        *out << "error opening " << control_file_path << "\n";
        throw fq::kControlFileNotOpened;
    }
    FindSection(section_key, true);
    ReadValue(control_file, lake_flag, "flow control parameter for ", line_buffer);
    // The value of pond must be set before this method runs, because lakes are accepted only with
    // ponding switched on.
    if (lake_flag != fq::kLakesOff && pond != 1) {
        *out << kRule << "!!!! ERROR !!!! \n\n"
             << "Error in initialization method for " << section_key << ".\n"
             << "pond_use must be set in " << object_name << "\n"
             << "for using the " << section_key << "\n\n=======================================\n\n";
        throw fq::kLakesWithoutPonds;
    }
    // The initialization method is asked for only when lakes are on; otherwise lake_init_method
    // keeps its earlier value, which is then not used.
    if (lake_flag != fq::kLakesOff)
        ReadValue(control_file, lake_init_method, "initialization method for ", line_buffer);
    // The member is cleared before the close is tried, so it does not keep pointing at a closed
    // file when the close fails and throws.
    std::FILE* f = control_file;
    control_file = nullptr;
    if (std::fclose(f) != 0) {
        *out << "error closing " << control_file_path << "after reading initialization method for " << section_key
             << "\n";
        throw fq::kCloseFailed;
    }
    if (lake_flag != fq::kLakesOff) SetLakeCells(lake_init_method, section_key);
}

void unsatzonmodellklasse::SetLakeCells(int m, const std::string& section_key) {
    float** lakes = grids.lake_codes;
    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        // Code 0 counts as a lake too. The negated comparison also skips a cell whose code is nan.
        if (!(lakes[r][c] >= 0.0f)) return;
        // The method is tested at a lake cell, so a wrong number raises no error when the grid
        // marks no cell of the domain.
        if (m != 1 && m != 2) {
            *out << kRule << "!!!! ERROR !!!! \n\n "
                 << "Error in initialization method for " << section_key << ".\n"
                 << "Allowed values are 1 (no change of grids) or 2 (adjust DEM, SLOPE, DRAIN).\n"
                 << "In either case, theta_soil will be set to saturation,\n"
                    "if the cell is marked as lake and POND is > 0. Also, the groudwater level\n"
                    "will be set to 0."
                 << kRule << "\n";
            throw fq::kLakeInitMethod;
        }
        // The lake's water stands on a saturated column.
        grids.groundwater_distance[r][c] = 0.0f;
        grids.groundwater_level[r][c] = 1.0f;
        const soil_class& s = SoilOf(r, c);
        for (int k = 1; k < layers; ++k) stacks.theta[r][c][k] = static_cast<float>(s.theta_sat[k]);
        // Method 1 ends here, with only the groundwater and the soil water changed. Method 2 goes
        // on to the surface grids and lowers the elevation in place, so a second call would lower
        // it again: a max_ponding_storage of 2000 takes off 2.0 each time.
        if (m != 2) return;
        if (grids.drainage_level != nullptr) grids.drainage_level[r][c] = -1.0f;
        grids.slope_angle[r][c] = 0.0f;
        if (grids.irrigation_amounts != nullptr) grids.irrigation_amounts[r][c] = 0.0f;
        // The lake floor lies a full pond below the given surface.
        elevation[r][c] -= grids.max_ponding_storage[r][c] / 1000.0f;
    });
}
