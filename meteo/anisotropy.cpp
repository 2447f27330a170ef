/*
 * Derives the tilt of a station mesh from the directions in which neighbouring stations lie, and
 * turns points into the mesh's axes. Detection links the stations, sorts the link directions into
 * ten-degree classes and averages the fullest one. It returns degrees, while RotatePoint takes
 * radians.
 */
#include "meteo/anisotropy.h"

#include <cmath>
#include <cstdint>

namespace fq {

mesh_orientation DetectMeshOrientation(const std::vector<double>& x, const std::vector<double>& y, int n) {
    mesh_orientation o;
    if (n < 2) return o;
    std::vector<int> link(static_cast<std::size_t>(n) + 1, 0);
    std::vector<double> deg(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<int> bin_of(static_cast<std::size_t>(n) + 1, -1);
    double bins[18] = {};
    for (int i = 1; i <= n; ++i) {
        double best = -9999.0, candidate_d = 0.0;
        int candidate = 0;
        link[i] = 0;
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            const double dx = x[j] - x[i], dy = y[j] - y[i], d2 = dx * dx + dy * dy;
            if (best < 0) {
                // A station that already links to i is passed over at first, so that one pair is
                // not counted twice.
                if (link[j] != i) {
                    best = d2;
                    link[i] = j;
                }
                candidate = j;
                candidate_d = d2;
            } else if (best > d2) {
                candidate = j;
                candidate_d = d2;
                if (link[j] != i) {
                    best = d2;
                    link[i] = j;
                }
            }
        }
        // The passed-over station is taken after all when the accepted link is longer by more than
        // 1 % in squared distance.
        if (best > 0 && best > 1.01 * candidate_d) link[i] = candidate;
    }
    bool any = false;
    for (int i = 1; i <= n; ++i) {
        const int l = link[i];
        if (l == 0) continue;
        double a = std::atan2(y[l] - y[i], x[l] - x[i]);
        if (a > kMeshHalfPi) a -= kMeshPi;
        if (a < -kMeshHalfPi) a += kMeshPi;
        deg[i] = a * 180.0 / kMeshPi;
        // Classes are centred on multiples of ten: 12 gives 17 and class 1, while -88 and 88 give
        // 277 and 93 and share class 9.
        const int b = static_cast<int>(std::trunc(std::fmod(deg[i] + 365.0, 360.0) / 10.0)) % 18;
        bin_of[i] = b;
        bins[b] += 1.0;
        any = true;
    }
    if (!any) return o;
    int c = -1;
    double most = 0.0;
    for (int k = 0; k < 18; ++k)
        if (bins[k] > most) {
            most = bins[k];
            c = k;
        }
    if (c < 0) return o;
    double sum = 0.0;
    int counted = 0;
    for (int i = 1; i <= n; ++i) {
        if (bin_of[i] != c) continue;
        double a = std::fmod(deg[i] + 360.0, 180.0);
        // Class 0 straddles the seam: -3 comes out of fmod as 177 and must be -3 again to average
        // with 3.
        if (c == 0 && a > 5) a -= 180.0;
        if (c * 10 - 5 <= a && a <= c * 10 + 5) {
            sum += a;
            ++counted;
        }
    }
    if (counted == 0) return o;
    float slope = static_cast<float>(sum / counted);
    if (slope > 45) slope -= 90;
    if (std::fabs(slope) > 0.001f) {
        o.slope_degrees = slope;
        o.ratio = 0.995f;
    }
    return o;
}

void RotatePoint(double px, double py, double xll, double yll, double slope, double& rx, double& ry, double& r) {
    const double dx = px - xll, dy = py - yll;
    r = std::sqrt(dx * dx + dy * dy);
    double a;
    if (dx == 0) a = dy > 0 ? kMeshHalfPi : -kMeshHalfPi;
    else a = std::atan2(dy, dx);
    a -= slope;
    rx = xll + r * std::cos(a);
    ry = yll + r * std::sin(a);
}

int IdwWeightCode(float idw_weight) {
    // The floor works on the float's true value: 2.0f gives 2000, but 0.7f lies just below 0.7 and
    // gives 699.
    return static_cast<int>(std::trunc(std::floor(static_cast<double>(idw_weight) * 1000.0)));
}

}  // namespace fq
