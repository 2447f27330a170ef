#include "framework/goodness_of_fit.h"

namespace fq {
namespace {

// Cancellation in sum(o^2) - sum(o)^2 / n leaves a residue of a few ulps of
// the mean square for constant observations; treat that as no variance.
constexpr double kRelativeVarianceFloor = 1e-10;

// 1 - error / variance, with an error of exactly 0 a perfect fit.
double fit(const double* s, double error) {
    const double v = ObservedVariance(s);
    if (v == 0.0 || s[kFitPairCount] < 3.0) return kUndefinedFit;
    if (error == 0.0) return 1.0;
    return 1.0 - error / v;
}

}  // namespace

double ObservedVariance(const double* s) {
    const double c = s[kFitObservedCount];
    if (c < 3.0) return 0.0;
    const double v = (s[kFitObservedSquareSum] - s[kFitObservedSum] * s[kFitObservedSum] / c) / (c - 1.0);
    if (!(v > kRelativeVarianceFloor * s[kFitObservedSquareSum] / c)) return 0.0;
    return v;
}

double RSquare(const double* s) {
    const double c = s[kFitPairCount];
    return fit(s, c < 3.0 ? 0.0 : s[kFitDiffSquareSum] / (c - 1.0));
}

double CoefficientOfVariation(const double* s) {
    const double c = s[kFitPairCount];
    if (c < 3.0) return kUndefinedFit;
    return fit(s, (s[kFitDiffSquareSum] - s[kFitDiffSum] * s[kFitDiffSum] / c) / (c - 1.0));
}

}  // namespace fq
