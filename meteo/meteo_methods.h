#pragma once
// The interpolation methods of a meteorological variable (the first value
// of its section) and the scenario methods that adjust its results.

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
};

// Methods that read station files (one, or two for the gradient methods).
inline bool UsesStationFiles(int m) { return m == kIdw || (m >= kIdwAndRegression && m <= kSplineGradients); }
inline bool UsesRegressionFiles(int m) { return m == kRegression || m == kIdwAndRegression; }
inline bool UsesGradientFile(int m) { return m == kBilinearGradients || m == kSplineGradients; }
inline bool UsesLookupMesh(int m) { return m == kBilinear || m == kBilinearGradients; }
inline bool UsesSplineMesh(int m) { return m == kSpline || m == kSplineGradients; }
// The methods that work on station coordinates (and may rotate them).
inline bool UsesStationCoordinates(int m) { return m >= kIdw && m <= kSplineGradients && m != kRegression; }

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
