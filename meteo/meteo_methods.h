#pragma once
// The interpolation methods of a meteorological variable (the first value
// of its section) and the scenario methods that adjust its results. Each
// interpolation method has a row in meteo_methods.cpp: the files it reads,
// the meshes it builds, its part of the section's label and its statistics
// header; a new method is an enumerator, its row and its cell kernels in
// meteoint_rows.cpp (CellValue, PointValue).
#include <span>
#include <string>
#include <vector>

namespace fq {

enum interpolation_method : int {
    kMeteoOff = 0,
    kIdw = 1,
    kRegression = 2,
    kIdwAndRegression = 3,
    kThiessen = 4,
    kBilinear = 5,
    kBilinearGradients = 6,  // residuals of file 0, gradients of file 1
    kSpline = 7,
    kSplineGradients = 8,  // as 6 with splines
    kReadGrids = 9,        // grids of values interpolated elsewhere
    kInterpolationEnd      // one past the last: every number from 1 below it has a row
};

// What the statistics header of a variable names.
struct interpolation_header {
    std::string name, file0, file1, zones, control_file;
    int columns0 = 0, columns1 = 0;  // AdditionalColumns= of the station files
    float idw_weight = 0.0f, maximum_distance = 0.0f, fraction_of_idw = 0.0f;
    std::vector<std::string> regression_files;  // 1..regions
};

struct interpolation_row {
    int number;
    const char* label;    // its part of the method line's label, "1 [idw], "
    int station_files;    // 0, 1, or 2: gradients in the second
    bool regression_files;
    bool lookup_mesh;     // bilinear in the mesh of stations
    bool spline_mesh;
    bool station_coordinates;  // works on station coordinates (and may rotate them)
    std::string (*header)(const interpolation_header& h);
};

std::span<const interpolation_row> InterpolationRows();
// The row of a method; null for none (0 is off).
const interpolation_row* FindInterpolation(int m);
// The method line's label: the rows' parts, then "for ".
const std::string& InterpolationMethodLabel();
// "error! interpolation method has to range from 1..9 (here: m)\n"
std::string InterpolationMethodRefusal(int m);

inline bool UsesStationFiles(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->station_files > 0;
}
inline bool UsesRegressionFiles(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->regression_files;
}
inline bool UsesGradientFile(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->station_files == 2;
}
inline bool UsesLookupMesh(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->lookup_mesh;
}
inline bool UsesSplineMesh(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->spline_mesh;
}
inline bool UsesStationCoordinates(int m) {
    const interpolation_row* r = FindInterpolation(m);
    return r != nullptr && r->station_coordinates;
}

enum scenario_method : int {
    kScenarioAddPoints = 1,      // the nearest scenario point's value is added
    kScenarioPercentPoints = 3,  // its values are percent changes
    kScenarioScaleGrids = 5,     // monthly grids, multiplied
    kScenarioAddGrids = 6,       // monthly grids, added
    // any other method multiplies by the nearest point's value
};

inline bool UsesScenarioGrids(int m) { return m == kScenarioScaleGrids || m == kScenarioAddGrids; }
inline bool ScenarioAdds(int m) { return m == kScenarioAddPoints || m == kScenarioAddGrids; }

}  // namespace fq
