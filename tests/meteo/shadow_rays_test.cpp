#include "meteo/shadow_rays.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kNodata = -9999.0f;
constexpr double kSouth = 3.14159265359;
constexpr double kEast = 1.570796326795;
constexpr double kWest = 4.71238898038;
constexpr double kSouthEast = 2.356194490192345;

struct grid {
    grid(int nrows, int ncols, float value)
        : data(static_cast<std::size_t>((nrows + 1) * (ncols + 1)), value), rows(static_cast<std::size_t>(nrows) + 1) {
        for (int r = 0; r <= nrows; ++r) rows[static_cast<std::size_t>(r)] = data.data() + r * (ncols + 1);
    }
    float** p() { return rows.data(); }
    float& at(int r, int c) { return rows[static_cast<std::size_t>(r)][c]; }
    std::vector<float> data;
    std::vector<float*> rows;
};

// A flat plain of n x n cells of 10 m with one wall across it.
struct plain {
    static constexpr int n = 80;
    static constexpr float cellsize = 10.0f;
    grid z{n, n, 0.0f}, ref{n, n, 1.0f}, shape{n, n, 0.0f};
    std::vector<int> rows = std::vector<int>(n + 1), cols = std::vector<int>(n + 1);

    fq::shading_grids Grids() {
        return {z.p(), ref.p(), shape.p(), n, n, kNodata, fq::MaxDomainElevation(z.p(), ref.p(), n, n, kNodata)};
    }
    void Cast(double azimuth, double elevation) {
        const fq::shading_grids g = Grids();
        fq::CastShadows(g, fq::ShadowRayToward(azimuth, elevation, cellsize, n, n), rows.data(), cols.data());
    }
    // Shaded cells (value 1) along a line from (r, c) by (dr, dc), up to the
    // grid's edge; first the unbroken run, then all of them.
    void Count(int r, int c, int dr, int dc, int& run, int& all) {
        run = all = 0;
        bool unbroken = true;
        for (; r >= 1 && r <= n && c >= 1 && c <= n; r += dr, c += dc) {
            const bool shaded = shape.at(r, c) == 1.0f;
            unbroken = unbroken && shaded;
            run += unbroken ? 1 : 0;
            all += shaded ? 1 : 0;
        }
    }
};

TEST(ShadowRays, DirectionTowardTheSun) {
    struct Case {
        double azimuth;
        int column_step, row_step;
        bool along_rows;
    };
    for (const Case c : {Case{0.3, 1, 1, true}, Case{1.2, 1, 1, false}, Case{2.0, 1, -1, false},
                         Case{3.0, 1, -1, true}, Case{3.5, -1, -1, true}, Case{4.5, -1, -1, false},
                         Case{5.0, -1, 1, false}, Case{6.1, -1, 1, true}}) {
        SCOPED_TRACE(c.azimuth);
        const fq::shadow_ray r = fq::ShadowRayToward(c.azimuth, 0.5, 25.0f, 40, 60);
        EXPECT_EQ(r.column_step, c.column_step);
        EXPECT_EQ(r.row_step, c.row_step);
        EXPECT_EQ(r.along_rows, c.along_rows);
        EXPECT_EQ(r.major, c.along_rows ? 40 : 60);
        const double per_move = 25.0 / (c.along_rows ? std::fabs(std::cos(c.azimuth)) : std::fabs(std::sin(c.azimuth)));
        EXPECT_NEAR(r.height_step, std::tan(0.5) * per_move, 1e-9);
    }
    EXPECT_TRUE(fq::ShadowRayToward(kSouth, 0.3, 25.0f, 40, 60).low_sun);
    EXPECT_FALSE(fq::ShadowRayToward(kSouth, 0.31, 25.0f, 40, 60).low_sun);
}

// A wall of height h casts a shadow of h / (tan(elevation) * cellsize)
// cells (times the diagonal's length per move for a sun in the south-east).
// Zone 0 cells belong to the domain and are shaded like any other; the
// edge column or row toward the sun is shaded like the others.
TEST(ShadowRays, WallCastsShadowOfItsHeightOverTheTangentOfTheSun) {
    struct Case {
        double azimuth;
        double elevation;
        float zone;
    };
    const float h = 50.0f;
    for (const Case c : {Case{kSouth, 0.2, 0.0f}, Case{kSouth, 0.5, 1.0f}, Case{kSouth, 1.0, 0.0f},
                         Case{0.0, 0.2, 1.0f}, Case{0.0, 0.7, 0.0f}, Case{kEast, 0.25, 0.0f},
                         Case{kEast, 0.6, 1.0f}, Case{kWest, 0.15, 1.0f}, Case{kWest, 0.9, 0.0f},
                         Case{kSouthEast, 0.2, 0.0f}, Case{kSouthEast, 0.8, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " elevation " << c.elevation << " zone "
                                        << c.zone);
        plain p;
        for (float& v : p.ref.data) v = c.zone;
        // The wall and the lines along which its shadow falls (two of them:
        // one through the middle, one along the grid's edge).
        int wall_r = 0, wall_c = 0, dr = 0, dc = 0, r1 = 40, c1 = 40, r2 = 40, c2 = 40;
        double length = 1.0;
        if (c.azimuth == kSouth || c.azimuth == 0.0) {
            wall_r = c.azimuth == 0.0 ? 20 : 60;
            dr = c.azimuth == 0.0 ? 1 : -1;
            r1 = r2 = wall_r + dr;
            c2 = plain::n;
        } else {
            wall_c = c.azimuth == kWest ? 20 : 60;
            dc = c.azimuth == kWest ? 1 : -1;
            c1 = c2 = wall_c + dc;
            r2 = c.azimuth == kWest ? plain::n : 1;
            if (c.azimuth == kSouthEast) {
                length = std::sqrt(2.0);
                r2 = 40;  // the edge row lies beyond the wall's shadow here
            }
        }
        for (int i = 1; i <= plain::n; ++i) {
            if (wall_r > 0) p.z.at(wall_r, i) = h;
            if (wall_c > 0) p.z.at(i, wall_c) = h;
        }
        p.Cast(c.azimuth, c.elevation);
        const double expected = h / (std::tan(c.elevation) * plain::cellsize * length);
        int run = 0, all = 0;
        p.Count(r1, c1, dr, dc, run, all);
        EXPECT_NEAR(run, expected, 1.0);
        EXPECT_EQ(all, run);
        p.Count(r2, c2, dr, dc, run, all);
        EXPECT_NEAR(run, expected, 1.0);
        EXPECT_EQ(all, run);
        // The wall itself and the side toward the sun stay in the sun.
        int lit = 0, sunny = 0;
        p.Count(wall_r > 0 ? wall_r : 40, wall_c > 0 ? wall_c : 40, -dr, -dc, lit, sunny);
        EXPECT_EQ(sunny, 0);
    }
}

TEST(ShadowRays, FlatPlainAndRaysAboveTheHighestGroundCastNothing) {
    plain p;
    p.Cast(kSouth, 0.1);
    for (float v : p.shape.data) EXPECT_EQ(v, 0.0f);
    // The highest ground of the domain ends every ray that reaches it: a
    // wall outside the domain is higher than any ray needs to look.
    for (int c = 1; c <= plain::n; ++c) {
        p.z.at(60, c) = 50.0f;
        p.ref.at(60, c) = kNodata;
        p.shape.at(60, c) = kNodata;
    }
    p.Cast(kSouth, 0.5);
    for (int r = 1; r <= plain::n; ++r)
        for (int c = 1; c <= plain::n; ++c) EXPECT_EQ(p.shape.at(r, c), r == 60 ? kNodata : 0.0f);
}

TEST(ShadowRays, CellsOutsideTheDomainStayNodata) {
    plain p;
    for (int c = 1; c <= plain::n; ++c) p.z.at(60, c) = 50.0f;
    // A cell out of the domain inside the shadow of a low sun.
    p.ref.at(50, 40) = kNodata;
    p.shape.at(50, 40) = kNodata;
    p.Cast(kSouth, 0.2);
    EXPECT_EQ(p.shape.at(50, 40), kNodata);
    EXPECT_EQ(p.shape.at(49, 40), 1.0f);
    EXPECT_EQ(p.shape.at(51, 40), 1.0f);
}


// Rough terrain with holes in the domain, large enough for several threads:
// a low sun's shadows are the same on one thread and on four, for suns from
// every side and rays along rows and along columns.
TEST(ShadowRays, LowSunShadowsDoNotDependOnTheThreadCount) {
    const int nrows = 170, ncols = 250;
    grid z(nrows, ncols, 0.0f), ref(nrows, ncols, 1.0f);
    unsigned seed = 12345;
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c) {
            seed = seed * 1103515245u + 12345u;
            z.at(r, c) = static_cast<float>(300.0 * std::sin(r / 13.0) * std::cos(c / 17.0) + (seed >> 16) % 40);
            if ((r / 20 + c / 25) % 7 == 3) ref.at(r, c) = kNodata;
        }
    const float top = fq::MaxDomainElevation(z.p(), ref.p(), nrows, ncols, kNodata);
    std::vector<int> rows(ncols + 1), cols(ncols + 1);
    auto cast = [&](double azimuth, double elevation, int threads) {
        grid shape(nrows, ncols, 0.0f);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                if (ref.at(r, c) == kNodata) shape.at(r, c) = kNodata;
        omp_set_num_threads(threads);
        const fq::shading_grids g{z.p(), ref.p(), shape.p(), nrows, ncols, kNodata, top};
        fq::CastShadows(g, fq::ShadowRayToward(azimuth, elevation, 25.0f, nrows, ncols), rows.data(), cols.data());
        return shape.data;
    };
    const int team = omp_get_max_threads();
    for (double azimuth : {0.3, 1.2, 2.0, 3.0, 3.5, 4.5, 5.0, 6.1})
        for (double elevation : {0.08, 0.25}) {
            SCOPED_TRACE(::testing::Message() << azimuth << " " << elevation);
            const std::vector<float> one = cast(azimuth, elevation, 1);
            const long shaded = std::count(one.begin(), one.end(), 1.0f);
            EXPECT_GT(shaded, 1000);
            EXPECT_LT(shaded, static_cast<long>(nrows) * ncols * 9 / 10);
            EXPECT_TRUE(cast(azimuth, elevation, 4) == one);
        }
    omp_set_num_threads(team);
}

}  // namespace
