#pragma once
// Orientation of a station mesh and the rotation of points into its axes.
#include <vector>

namespace fq {

inline constexpr double kMeshPi = 3.14159265359;
inline constexpr double kMeshHalfPi = 1.570796326795;

struct mesh_orientation {
    float slope_degrees = 0.0f;
    float ratio = 1.0f;
};

// Dominant direction of the links between nearest stations (x, y indexed
// 1..n): the slope of the mesh in degrees (a multiple of 90 apart from the
// true tilt, since rows and columns are alike) and 0.995 as ratio when
// the mesh is tilted, else slope 0 and ratio 1.
mesh_orientation DetectMeshOrientation(const std::vector<double>& x, const std::vector<double>& y, int n);

// Rotates (px, py) about the lower-left corner by -slope (radians); r is the
// point's distance from the corner.
void RotatePoint(double px, double py, double xll, double yll, double slope, double& rx, double& ry, double& r);

// floor(1000 w): the code that selects the weighting path. The squared
// search radius goes with the code 2000, so both follow one test.
int IdwWeightCode(float idw_weight);
inline bool UsesSquaredDistance(float idw_weight) { return IdwWeightCode(idw_weight) == 2000; }

}  // namespace fq
