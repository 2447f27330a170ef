#pragma once
// Goodness of fit of simulated against observed discharges from six running
// sums per subbasin and time shift, so that the routing need not keep the
// series.

namespace fq {

// Layout of the six sums of one subbasin.
enum fit_sum : int {
    kFitPairCount = 0,      // pairs of simulated and observed values
    kFitDiffSum = 1,        // sum of (simulated - observed)
    kFitDiffSquareSum = 2,  // sum of (simulated - observed)^2
    kFitObservedCount = 3,
    kFitObservedSum = 4,
    kFitObservedSquareSum = 5,
};
inline constexpr int kFitSumCount = 6;

// Written where a measure is undefined: fewer than 3 values or observations
// without variance.
inline constexpr double kUndefinedFit = -9999.0;

// Sample variance of the observations; 0 with fewer than 3 or when they do
// not vary.
double ObservedVariance(const double* sums);

// 1 - mean squared error / variance of the observations (the Nash-Sutcliffe
// efficiency when both counts agree).
double RSquare(const double* sums);

// As RSquare with the variance of the errors in place of their mean square:
// a constant bias costs nothing.
double CoefficientOfVariation(const double* sums);

}  // namespace fq
