#pragma once
// The waterlevel-volume table of a lake: levels from the top of the lake
// (the common DEM + maximum ponding of its cells) down towards its lowest
// cell, 0.01 m apart over the first 4 m, 0.02 m over the next 10 m and
// 0.05 m below, with the volume of water each level holds over the cells.
#include <ostream>
#include <string>
#include <vector>

namespace fq {

// One lake cell as the table sees it.
struct lake_cell_height {
    double dem = 0.0;   // [m a.s.l.]
    double top = 0.0;   // DEM + maximum ponding [m a.s.l.]
};

// Both columns in descending order: entry 0 is the top level and the
// largest volume.
struct lake_volume_table {
    std::vector<double> level;   // [m a.s.l.]
    std::vector<double> volume;  // [m3]
    int Entries() const { return static_cast<int>(level.size()); }
};

// The levels below top for a lake of depth top - bottom. A lake too shallow
// for a second step gets its bottom as the second entry, so that every
// conversion has a segment to interpolate on.
std::vector<double> LakeLevels(double top, double bottom);

// The table over cells of area cell_area [m2] each (no cell: empty).
lake_volume_table BuildLakeVolumeTable(const std::vector<lake_cell_height>& cells, double cell_area);

// Linear interpolation between neighbouring entries, extrapolated along the
// first or last segment; 0 for an empty table.
double LevelFromVolume(const lake_volume_table& t, double volume);
double VolumeFromLevel(const lake_volume_table& t, double level);

// The text of "W_V_Table_%02d.dat" and its name.
std::string LakeTableFileName(int code);
std::string FormatLakeTable(int code, const lake_volume_table& t);
// Writes the file into the working directory; one that cannot be written
// is error 225.
void WriteLakeTable(int code, const lake_volume_table& t, std::ostream& os);

}  // namespace fq
