/*
 * Checks two efficiency measures that are computed from six running sums instead of from the
 * series. Sums builds those sums from paired observed and simulated values, and Nse works out the
 * same measures directly from the series as an independent reference. Log transforms both series
 * beforehand for the logarithmic form.
 */
#include "framework/goodness_of_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Series = std::vector<double>;

// The six running sums the routing keeps for one subbasin.
std::vector<double> Sums(const Series& obs, const Series& sim) {
    std::vector<double> s(fq::kFitSumCount, 0.0);
    for (std::size_t i = 0; i < obs.size(); ++i) {
        const double d = sim[i] - obs[i];
        // Every pair here has an observation, so both counts end up equal to the length of the
        // series.
        s[fq::kFitPairCount] += 1;
        s[fq::kFitDiffSum] += d;
        s[fq::kFitDiffSquareSum] += d * d;
        s[fq::kFitObservedCount] += 1;
        s[fq::kFitObservedSum] += obs[i];
        s[fq::kFitObservedSquareSum] += obs[i] * obs[i];
    }
    return s;
}

// Needs at least one value, as an empty series would divide 0 by 0.
double Mean(const Series& x) {
    double m = 0;
    for (double v : x) m += v;
    return m / static_cast<double>(x.size());
}

// Nash-Sutcliffe efficiency, 1 - sum((o-s)^2) / sum((o-mean(o))^2), and the
// same after removing the mean error, straight from the series.
double Nse(const Series& obs, const Series& sim, bool remove_bias) {
    Series d(obs.size());
    for (std::size_t i = 0; i < obs.size(); ++i) d[i] = sim[i] - obs[i];
    // Subtracting the mean error leaves only the scatter: a simulation that is 1 too high
    // throughout gets a numerator of 0 and an efficiency of 1.
    const double bias = remove_bias ? Mean(d) : 0.0;
    const double mo = Mean(obs);
    double num = 0, den = 0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        num += (d[i] - bias) * (d[i] - bias);
        den += (obs[i] - mo) * (obs[i] - mo);
    }
    return 1.0 - num / den;
}

Series Log(const Series& x) {
    Series r;
    for (double v : x) r.push_back(std::log(v));
    return r;
}

TEST(GoodnessOfFit, MeasuresMatchHandComputedEfficiencies) {
    struct Case {
        Series obs, sim;
        double r_square, coeff_var;  // by hand
    } cases[] = {
        {{1, 2, 3, 4, 5}, {1.5, 2, 2.5, 4, 5.5}, 0.925, 0.93},  // 1 - 0.75 / 10; 1 - (0.75 - 0.25/5) / 10
        {{1, 2, 3, 4, 5}, {2, 3, 4, 5, 6}, 0.5, 1.0},            // bias +1: 1 - 5 / 10, bias-free 1
        {{2, 4, 6, 8}, {3, 5, 5, 9}, 0.8, 0.85},                 // 1 - 4 / 20; 1 - (4 - 4/4) / 20
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, -3.0, -3.0},          // 1 - 40 / 10
    };
    // In the first case the observations sum to 15 and their squares to 55, so the spread is 55 -
    // 15 * 15 / 5 = 10, the denominator of the hand calculation.
    for (const Case& c : cases) {
        const auto s = Sums(c.obs, c.sim);
        EXPECT_NEAR(fq::RSquare(s.data()), c.r_square, 1e-12);
        EXPECT_NEAR(fq::CoefficientOfVariation(s.data()), c.coeff_var, 1e-12);
        EXPECT_NEAR(fq::RSquare(s.data()), Nse(c.obs, c.sim, false), 1e-12);
        EXPECT_NEAR(fq::CoefficientOfVariation(s.data()), Nse(c.obs, c.sim, true), 1e-12);
    }
}

TEST(GoodnessOfFit, LogarithmicFormOnPositiveDischarges) {
    const Series obs = {0.8, 1.2, 3.5, 12.0, 6.1, 2.4, 1.1};
    const Series sim = {1.0, 1.1, 2.9, 14.5, 5.0, 2.6, 1.3};
    // The logarithms are taken before summing, so every discharge must be above 0.
    const auto s = Sums(Log(obs), Log(sim));
    EXPECT_NEAR(fq::RSquare(s.data()), Nse(Log(obs), Log(sim), false), 1e-12);
    EXPECT_NEAR(fq::CoefficientOfVariation(s.data()), Nse(Log(obs), Log(sim), true), 1e-12);
    EXPECT_LT(fq::RSquare(s.data()), 1.0);
    EXPECT_GT(fq::RSquare(s.data()), 0.9);
}

// Fewer than three pairs, or observations without spread, give the marker, even when simulation
// and observations agree. Adding 0.1 a thousand times leaves rounding in the sums, so a test for a
// spread of exactly 0 could miss that case.
TEST(GoodnessOfFit, UndefinedMeasuresAreMarkedAndAZeroErrorIsPerfect) {
    const double u = fq::kUndefinedFit;
    struct Case {
        const char* what;
        Series obs, sim;
        double r_square, coeff_var;
    } cases[] = {
        {"perfect", {1, 2, 4}, {1, 2, 4}, 1.0, 1.0},
        {"two values", {1, 2}, {1.5, 2}, u, u},
        {"no values", {}, {}, u, u},
        {"constant observations", {3, 3, 3, 3}, {2, 3, 4, 3}, u, u},
        {"constant and matched", {3, 3, 3}, {3, 3, 3}, u, u},
        {"constant after rounding", Series(1000, 0.1), Series(1000, 0.2), u, u},
    };
    for (const Case& c : cases) {
        const auto s = Sums(c.obs, c.sim);
        // Compared exactly, since the marker and the perfect 1 must come out without rounding.
        EXPECT_EQ(fq::RSquare(s.data()), c.r_square) << c.what;
        EXPECT_EQ(fq::CoefficientOfVariation(s.data()), c.coeff_var) << c.what;
    }
}

}  // namespace
