// Radiation and relative sunshine of a cell, each derived from the other,
// and the correction for slope exposure.
#include <gtest/gtest.h>

#include "surface/cell_radiation.h"

namespace {

fq::radiation_polynomials Polynomials(double cs0, double cs1, double cs2, double cs3, double x0) {
    fq::radiation_polynomials p;
    const double c[4] = {0.2, 0.3, 0.3, 0.2};
    const double cs[4] = {cs0, cs1, cs2, cs3};
    for (int k = 0; k < 4; ++k) {
        p.c[k] = c[k];
        p.cs[k] = cs[k];
    }
    p.x0 = x0;
    return p;
}

TEST(CellRadiation, EachMeasurementGivesTheOther) {
    const fq::radiation_polynomials cubic = Polynomials(0.072, -0.808, 1.749, -0.239, 0.243);
    // A straight line can be checked by hand: -0.5 + 2 x is 0 at x0 = 0.25, 0.1 at 0.3, and 1.9 at
    // 1.2, which the limit to 1 has to catch.
    const fq::radiation_polynomials linear = Polynomials(-0.5, 2.0, 0.0, 0.0, 0.25);
    struct Case {
        const char* name;
        fq::cell_radiation_input in;
        const fq::radiation_polynomials* p;
        double corrected, sunshine, relative;
    };
    // With a clear-sky radiation of 5000, a measured 1500 is a relative 0.3. The default limit
    // lies far above every case, so it cuts nothing unless a case passes its own.
    auto input = [](bool rad, double r, bool ssd, double s, bool corr, double f, double limit = 1e9) {
        fq::cell_radiation_input in;
        in.clear_sky = 5000.0;
        in.has_radiation = rad;
        in.radiation = r;
        in.has_sunshine = ssd;
        in.sunshine = s;
        in.has_correction = corr;
        in.correction = f;
        in.limit = limit;
        return in;
    };
    // c-polynomial at S = 0.5: 0.2 + 0.5 (0.3 + 0.5 (0.3 + 0.2 * 0.5)) = 0.45.
    const Case cases[] = {
        {"sunshine only: R0 r", input(false, 0, true, 0.5, false, 1), &cubic, 2250.0, 0.5, 0.45},
        {"sunshine only, factor 1.2 on the direct part", input(false, 0, true, 0.5, true, 1.2), &cubic,
         5000.0 * (0.2 + 0.25 * 1.2), 0.5, 0.45},
        {"radiation only: S from the cubic at 0.5", input(true, 2500, false, 0, false, 1), &cubic, 2500.0,
         0.072 - 0.404 + 0.43725 - 0.029875, 0.5},
        {"relative radiation exactly x0: no sunshine", input(true, 1250, false, 0, false, 1), &linear, 1250.0, 0.0,
         0.25},
        {"just above x0", input(true, 1500, false, 0, false, 1), &linear, 1500.0, 0.1, 0.3},
        {"the cubic above 1 is limited to 1", input(true, 6000, false, 0, false, 1), &linear, 6000.0, 1.0, 1.2},
        {"both measured: radiation as given", input(true, 3000, true, 0.4, false, 1), &cubic, 3000.0, 0.4,
         0.2 + 0.4 * (0.3 + 0.4 * (0.3 + 0.2 * 0.4))},
        {"within the limit of the step", input(true, 3000, true, 0.4, false, 1, 1260.0), &cubic, 1260.0, 0.4,
         0.2 + 0.4 * (0.3 + 0.4 * (0.3 + 0.2 * 0.4))},
    };
    // Relative radiation follows the sunshine where that is measured: 3000 with S = 0.4 gives
    // 0.3808, not 3000 / 5000 = 0.6. Neither the slope factor nor the limit enters it. No case
    // joins a measured radiation with a correction, so none may ask for the measured value to be
    // overwritten.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fq::cell_radiation out = fq::CellRadiation(c.in, *c.p);
        EXPECT_NEAR(out.corrected, c.corrected, 1e-9);
        EXPECT_NEAR(out.sunshine, c.sunshine, 1e-9);
        EXPECT_NEAR(out.relative, c.relative, 1e-9);
        EXPECT_FALSE(out.overwrite_radiation);
    }
}

TEST(CellRadiation, AMeasuredRadiationIsCorrectedBeforeTheLimit) {
    fq::cell_radiation_input in;
    in.clear_sky = 5000.0;
    in.has_radiation = true;
    in.radiation = 3000.0;
    in.has_sunshine = true;
    in.sunshine = 0.5;
    in.has_correction = true;
    in.correction = 1.5;
    in.limit = 2000.0;
    const fq::cell_radiation out = fq::CellRadiation(in, Polynomials(0.072, -0.808, 1.749, -0.239, 0.243));
    // 3000 ((1 - 0.2) 0.5 (1.5 - 1) + 1) = 3600 into the measured grid.
    EXPECT_TRUE(out.overwrite_radiation);
    // The limit of 2000 cuts only the corrected value; the one meant for the grid keeps the full
    // 3600.
    EXPECT_DOUBLE_EQ(out.radiation, 3600.0);
    EXPECT_DOUBLE_EQ(out.corrected, 2000.0);
}

}  // namespace
