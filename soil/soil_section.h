#pragma once
// The settings of the soil model's control section that precede its
// subbasin block, and the lines after it.
#include <array>
#include <string>

#include "soil/soil_column.h"

class modelobject;

namespace fq {

// A statistics series: its file name and code.
struct statistics_line {
    std::string file_name;
    int code = 0;
};

// A registered grid or stack: its file name (also read for stored state)
// and write code.
struct grid_line {
    std::string file_name;
    int write_code = 0;
};

// The statistics in the order of their lines.
enum soil_statistic {
    kQDRAIN, kGWSTAND, kGWN, kSB_1, kSB_2, kROOT, kINFEX, kPOND, kQD, kQI, kQB, kQg, kGWIN, kGWEX, kMACRO,
    kINFILT, kSoilStatisticLines
};

// The grids in the order of their line pairs.
enum soil_grid {
    kSB_1_grid, kSB_2_grid, kROOTgrid, kThetaStack, kHydraulicHeadsStack, kGeodeticHeadsStack, kQDownStack,
    kGroundwaterDistance, kThetaInGWLevel, kGroundwaterRecharge, kGroundwaterLevel, kDrainageFlow,
    kInfiltrationSaturation, kInfiltrationExcess, kDirectflow, kInterflow, kBaseflow, kRiverInfiltration,
    kRiverExfiltration, kPondingStorage, kCapillarUprise, kPercolation, kMacroporeInfiltration,
    kIrrigationAmounts, kSoilGridLines
};

// The files of the control cell in the order of their lines.
enum control_cell_file { kQBottomFile, kThetaFile, kHhydFile, kOtherdataFile, kEtrFile, kInterflowFile,
                         kControlCellFiles };

struct soil_section {
    int methode = 0;  // kFixedStep or kDynamicSubsteps
    int surface_water_interaction = 0;  // 0 none, 1 exfiltration, 2 and re-infiltration
    int pond = 0;      // 1 on, any other value off
    int drainage = 0;  // 1 on, any other value off
    int clay = 0;      // 1 on, any other value off
    double k_sat_clay = 0.0;  // m/s
    double ini_gw_level = 0.0;
    std::array<statistics_line, kSoilStatisticLines> statistics;
    std::array<grid_line, kSoilGridLines> grids;
    int control_row = 0;  // 0: no control cell
    int control_column = 0;
    std::array<std::string, kControlCellFiles> control_files;
};

// What follows the subbasin block.
struct soil_section_tail {
    int readgrid = 0;
    std::string storage_file_name;
    double min_dynamic_time_step = 0.0;  // s; methode 3 only
    statistics_line substeps;
    grid_line substeps_grid;  // "number_of_substeps"
};

// Lines 3 to 80 of the section, from the open control file of m; a line
// that cannot be read is error 17.
void ReadSoilSectionLines(modelobject& m, soil_section& s);

// The lines after the subbasin block; the methode 3 lines only with it.
void ReadSoilSectionTail(modelobject& m, int methode, soil_section_tail& t);

}  // namespace fq
