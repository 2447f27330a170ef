#include "framework/tsplines.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/parallel_errors.h"
#include "support/thrown_code.h"

namespace {

constexpr float kM = -9999.0f;  // the missing marker of the node values

// A mesh of R rows and C columns with spacing h, node (R, 1) at (x0, y0), a
// model grid of cells of size h whose centres lie on the raster nodes, and
// the TSplines object over them. The grid nodata is not the missing marker.
struct Mesh : memory_handling {
    int R, C, nrows, ncols;
    float h, nodata;
    float **X, **Y, **V, **D2, **cx, **cy, **grid;
    float** zone = nullptr;
    std::ostringstream os;

    Mesh(int r, int c, int grid_rows, int grid_cols, float spacing = 1000.0f, float grid_nodata = -1.0f)
        : R(r), C(c), nrows(grid_rows), ncols(grid_cols), h(spacing), nodata(grid_nodata) {
        X = matrix<float>(1, R, 1, C);
        Y = matrix<float>(1, R, 1, C);
        V = matrix<float>(1, R, 1, C);
        D2 = matrix<float>(1, R, 1, C);
        for (int i = 1; i <= R; ++i)
            for (int j = 1; j <= C; ++j) {
                X[i][j] = x0() + (j - 1) * h;
                Y[i][j] = y0() + (R - i) * h;
            }
        cx = matrix<float>(1, nrows, 1, ncols);
        cy = matrix<float>(1, nrows, 1, ncols);
        grid = matrix<float>(1, nrows, 1, ncols);
        // cells start one cell west and south of the mesh
        for (int i = 1; i <= nrows; ++i)
            for (int j = 1; j <= ncols; ++j) {
                cx[i][j] = x0() + (j - 2) * h;
                cy[i][j] = y0() + (nrows - i - 1) * h;
            }
    }
    ~Mesh() override {
        for (float** m : {X, Y, V, D2}) FreeMatrix(m, 1, R, 1, C);
        for (float** m : {cx, cy, grid}) FreeMatrix(m, 1, nrows, 1, ncols);
        if (zone != nullptr) FreeMatrix(zone, 1, nrows, 1, ncols);
    }
    float x0() const { return 10500.0f; }
    float y0() const { return 20500.0f; }
    // The cell whose centre is mesh node (i, j).
    int CellRow(int i) const { return nrows - 1 - (R - i); }
    int CellCol(int j) const { return j + 1; }

    std::unique_ptr<TSplines> Make() {
        const fq::grid_geometry g{ncols, nrows, 10000.0f, 20000.0f, h, nodata};
        auto s = std::make_unique<TSplines>(X, Y, cx, cy, R, C, g, X[R][1], Y[R][1], h, h, kM, 0.0f, 1.0f, 0, zone);
        s->out = &os;
        return s;
    }
};

TEST(TSplines, NaturalSplineThroughThreePoints) {
    Mesh m(1, 1, 1, 1);
    auto s = m.Make();
    const double x[] = {0, 0, 1, 2, 0};
    const float y[] = {0, 0, 1, 0, -1.0f};  // entry 4: the sentinel (the grid nodata)
    double y2[5] = {};
    s->SecondDerivatives(x, y, 1, 3, y2, 1e30, 1e30);
    EXPECT_DOUBLE_EQ(y2[1], 0.0);
    EXPECT_DOUBLE_EQ(y2[2], -3.0);
    EXPECT_DOUBLE_EQ(y2[3], 0.0);
    struct Case {
        double xv;
        float expected;
    } cases[] = {
        {0.5, 0.6875f}, {1.5, 0.6875f}, {1.0, 1.0f}, {0.0, 0.0f},
        {2.0, 0.0f},     // the last node itself
        {-0.1, 77.0f},   // no extrapolation
        {2.1, 77.0f},
    };
    for (const Case& c : cases) {
        int klo = 1, khi = 1;
        float cell = 0.0f;
        EXPECT_FLOAT_EQ(s->EvaluateSpline(x, y, klo, khi, y2, c.xv, kM, 77.0f, 3, cell), c.expected) << c.xv;
        EXPECT_FLOAT_EQ(cell, c.expected);
    }
    // The bracket carries over in either direction.
    int klo = 3, khi = 4;
    float cell = 0.0f;
    EXPECT_FLOAT_EQ(s->EvaluateSpline(x, y, klo, khi, y2, 0.5, kM, 77.0f, 3, cell), 0.6875f);
    EXPECT_EQ(klo, 1);
    EXPECT_EQ(khi, 2);
}

TEST(TSplines, ClampedEndsAndTwoPointRuns) {
    Mesh m(1, 1, 1, 1);
    auto s = m.Make();
    // y = x^2 with its slopes at both ends is reproduced exactly.
    const double x[] = {0, 0, 1, 3};
    const float y[] = {0, 0, 1, 9};
    double y2[4] = {};
    s->SecondDerivatives(x, y, 1, 3, y2, 0.0, 6.0);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(y2[i], 2.0, 1e-12);
    // two values: a straight line
    s->SecondDerivatives(x, y, 2, 3, y2, 1e30, 1e30);
    EXPECT_DOUBLE_EQ(y2[2], 0.0);
    EXPECT_DOUBLE_EQ(y2[3], 0.0);
}

TEST(TSplines, MissingNodesLeaveGaps) {
    Mesh m(1, 1, 1, 1);
    auto s = m.Make();
    const double x[] = {0, 0, 1, 2, 3, 0};
    const double y2[] = {0, 0, 0, 0, 0, 0};  // straight pieces
    struct Case {
        float y3;  // the third node
        double xv;
        float expected;
    } cases[] = {
        {-9998.995f, 1.5, 77.0f},                         // below the marker + 0.01
        {-9998.98f, 1.5, (5.0f - 9998.98f) / 2},         // just above it: a value
        {-1.0f, 1.5, 77.0f},                              // the grid nodata
        {-1.0f, 2.0, 77.0f},
        {-1.0f, 1.0, 5.0f},                               // the node before the gap keeps its value
        {-1.0f, 0.5, 4.5f},
        {-1.0f, 2.5, 77.0f},
    };
    for (const Case& c : cases) {
        const float y[] = {0, 4, 5, c.y3, 8, -1.0f};
        int klo = 1, khi = 1;
        float cell = 0.0f;
        EXPECT_FLOAT_EQ(s->EvaluateSpline(x, y, klo, khi, y2, c.xv, kM, 77.0f, 4, cell), c.expected)
            << c.y3 << " at " << c.xv;
    }
}

TEST(TSplines, EqualAbscissasStopWith82) {
    Mesh m(1, 1, 1, 1);
    auto s = m.Make();
    const double x[] = {0, 0, 1, 1, 2};
    const float y[] = {0, 0, 1, 2, 3};
    double y2[5] = {};
    ASSERT_THROWS_CODE(s->SecondDerivatives(x, y, 1, 4, y2, 1e30, 1e30), 82) << "no error";
    EXPECT_EQ(m.os.str(),
              "The two input coordinates 1 (index 2) \nand 1 (index 3) for the 1-D-Splineevaluation are the "
              "same!\n");
}

TEST(TSplines, TwoNodesOfAColumnAtTheSameHeightStopWith82) {
    Mesh m(3, 2, 5, 4);
    m.Y[2][1] = m.Y[3][1];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) m.V[i][j] = 1.0f;
    auto s = m.Make();
    ASSERT_THROWS_CODE(
        {
            s->ColumnSecondDerivatives(m.V, m.D2);
            s->BuildColumns(m.V, m.D2, m.grid);
        }, 82) << "no error";
    EXPECT_NE(m.os.str().find("for the 1-D-Splineevaluation are the same!"), std::string::npos);
}

// A linear field on the nodes is reproduced at every cell on a raster node
// of the mesh; cells beyond it get the marker or the grid nodata.
TEST(TSplines, LinearFieldOnARegularMesh) {
    Mesh m(4, 3, 6, 5);
    const auto field = [&](float x, float y) { return 3.0f + 0.002f * (x - m.x0()) - 0.001f * (y - m.y0()); };
    for (int i = 1; i <= m.R; ++i)
        for (int j = 1; j <= m.C; ++j) m.V[i][j] = field(m.X[i][j], m.Y[i][j]);
    auto s = m.Make();
    EXPECT_EQ(s->S, 4);
    EXPECT_EQ(s->T, 3);
    s->ColumnSecondDerivatives(m.V, m.D2);
    s->BuildColumns(m.V, m.D2, m.grid);
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) {
            const bool inside = r >= m.CellRow(1) && r <= m.CellRow(m.R) && c >= m.CellCol(1) && c <= m.CellCol(m.C);
            if (inside) {
                EXPECT_NEAR(m.grid[r][c], field(m.cx[r][c], m.cy[r][c]), 1e-4) << r << "," << c;
            } else if (r < m.nrows) {  // the row south of the mesh rounds onto its southern nodes
                EXPECT_TRUE(s->IsMissing(m.grid[r][c])) << r << "," << c << " " << m.grid[r][c];
            }
        }
    // one cell east of the mesh: its raster index is off the raster
    EXPECT_FLOAT_EQ(m.grid[2][5], -1.0f);
}

TEST(TSplines, CurvedColumnsAndAMissingNodeSplitTheColumn) {
    Mesh m(5, 2, 7, 4);
    // quadratic in y down the columns, constant across
    for (int i = 1; i <= m.R; ++i)
        for (int j = 1; j <= m.C; ++j) {
            const float t = (m.Y[i][j] - m.y0()) / m.h;
            m.V[i][j] = t * t;
        }
    {
        auto s = m.Make();
        s->ColumnSecondDerivatives(m.V, m.D2);
        s->BuildColumns(m.V, m.D2, m.grid);
        for (int i = 1; i <= m.R; ++i) EXPECT_FLOAT_EQ(m.grid[m.CellRow(i)][m.CellCol(1)], m.V[i][1]);
    }
    m.V[3][1] = kM;  // column 1 splits into runs 1..2 and 4..5
    auto s = m.Make();
    s->ColumnSecondDerivatives(m.V, m.D2);
    EXPECT_FLOAT_EQ(m.D2[3][1], -1.0f);
    EXPECT_FLOAT_EQ(m.D2[1][1], 0.0f);  // a run of two: straight
    s->BuildColumns(m.V, m.D2, m.grid);
    // the raster row of the missing node has no sample in column 1
    EXPECT_TRUE(s->IsMissing(m.grid[m.CellRow(3)][m.CellCol(1)]));
    EXPECT_FLOAT_EQ(m.grid[m.CellRow(3)][m.CellCol(2)], m.V[3][2]);
    EXPECT_FLOAT_EQ(m.grid[m.CellRow(1)][m.CellCol(2)], m.V[1][2]);
    EXPECT_FLOAT_EQ(m.grid[m.CellRow(5)][m.CellCol(1)], m.V[5][1]);
}

TEST(TSplines, ZoneGridLimitsTheCellsAndTheWindow) {
    Mesh m(3, 3, 5, 5);
    for (int i = 1; i <= m.R; ++i)
        for (int j = 1; j <= m.C; ++j) m.V[i][j] = 2.0f;
    m.zone = m.matrix<float>(1, m.nrows, 1, m.ncols);
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) m.zone[r][c] = -1.0f;
    m.zone[3][3] = 1.0f;  // the centre node only
    auto s = m.Make();
    EXPECT_EQ(s->kmin, 1);
    EXPECT_EQ(s->kmax, 3);
    EXPECT_EQ(s->emin, 1);
    EXPECT_EQ(s->emax, 3);
    s->ColumnSecondDerivatives(m.V, m.D2);
    s->BuildColumns(m.V, m.D2, m.grid);
    for (int r = 1; r <= m.nrows; ++r)
        for (int c = 1; c <= m.ncols; ++c) EXPECT_FLOAT_EQ(m.grid[r][c], r == 3 && c == 3 ? 2.0f : -1.0f);
}

TEST(TSplines, RotateAboutTheLowerLeftCorner) {
    Mesh m(1, 1, 1, 1);
    const fq::grid_geometry g{1, 1, 100.0f, 200.0f, 1000.0f, -1.0f};
    TSplines s(m.X, m.Y, m.cx, m.cy, 1, 1, g, m.X[1][1], m.Y[1][1], 1, 1, kM, static_cast<float>(1.570796326795 / 3),
               1.0f, 0, nullptr);
    double x = 102.0, y = 200.0;
    s.Rotate(x, y);
    EXPECT_NEAR(x, 100.0 + std::sqrt(3.0), 1e-6);  // turned by -30 degrees
    EXPECT_NEAR(y, 199.0, 1e-6);
    x = 100.0;
    y = 202.0;  // straight north
    s.Rotate(x, y);
    EXPECT_NEAR(x, 101.0, 1e-6);
    EXPECT_NEAR(y, 200.0 + std::sqrt(3.0), 1e-6);
}

// The raster rows run in parallel: a large mesh gives the same bytes on one
// thread and on all, and a fault in every row reports once, as the first
// row on one thread would.
TEST(TSplines, RowStageOnAllThreadsAsOnOne) {
    fq::AdaptGrainToLoad(false);  // ctest's other processes keep the machine busy
    Mesh m(130, 100, 133, 103);
    for (int i = 1; i <= m.R; ++i)
        for (int j = 1; j <= m.C; ++j) m.V[i][j] = std::sin(0.13f * static_cast<float>(i * j)) + 0.01f * j;
    const int all = omp_get_max_threads();
    std::vector<float> cells[2];
    for (int threads : {1, all}) {
        omp_set_num_threads(threads);
        auto s = m.Make();
        s->ColumnSecondDerivatives(m.V, m.D2);
        s->BuildColumns(m.V, m.D2, m.grid);
        std::vector<float>& v = cells[threads == 1 ? 0 : 1];
        for (int r = 1; r <= m.nrows; ++r) v.insert(v.end(), m.grid[r] + 1, m.grid[r] + m.ncols + 1);
    }
    omp_set_num_threads(all);
    ASSERT_EQ(cells[0].size(), cells[1].size());
    EXPECT_EQ(std::memcmp(cells[0].data(), cells[1].data(), cells[0].size() * sizeof(float)), 0);
    EXPECT_FLOAT_EQ(m.grid[m.CellRow(40)][m.CellCol(30)], m.V[40][30]);

    for (int i = 1; i <= m.R; ++i) m.X[i][3] = m.X[i][2];  // two mesh columns in one place
    auto s = m.Make();
    s->ColumnSecondDerivatives(m.V, m.D2);
    ASSERT_THROWS_CODE(s->BuildColumns(m.V, m.D2, m.grid), 82) << "no error";
    const std::string x = std::to_string(static_cast<int>(m.X[1][2]));
    EXPECT_EQ(m.os.str(), "The two input coordinates " + x + " (index 2) \nand " + x +
                              " (index 3) for the 1-D-Splineevaluation are the same!\n");
    fq::AdaptGrainToLoad(true);
}

}  // namespace
