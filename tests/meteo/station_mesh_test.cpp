/*
 * Tests the interpolation of station values on a rectangular mesh, from the value between four
 * corners up to the choice of corner stations for a whole raster. Station arrays count from 1, so
 * element 0 is a filler and station number 0 means none. StationMesh supplies the nodes in
 * shuffled order and, if wanted, turned. The mesh tests bring the stations into the frame of the
 * mesh axes, average their spacing and pass both to the lookup or the column builder. The rotation
 * has to come before the averaging, because horizontal and vertical spacing refer to those axes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

#include "framework/memory_handling.h"
#include "meteo/anisotropy.h"
#include "meteo/bilinear_interpolation.h"
#include "meteo/spline_mesh.h"
#include "meteo/station_distances.h"
#include "meteo/station_mesh.h"
#include "support/thrown_code.h"

namespace {

// The marker follows from nodata as -nodata - 1, so a setting of 9999 makes -10000 missing while
// -9999 would still be a value.
constexpr float kN = 9999.0f;  // the variable's missing marker is -10000

fq::idw_settings Idw() {
    fq::idw_settings s;
    s.weight = 2.0f;
    s.weight_code = 2000;
    // Far beyond the station distances used here, and beyond their squares, so the distance limit
    // drops no station.
    s.maximum_distance = 1e12f;
    s.nodata = kN;
    return s;
}

TEST(BilinearValue, CornersAndFallbacks) {
    // NW, NE, SW, SE at the corners of a 1000 m square
    const double x[] = {0, 0, 1000, 0, 1000}, y[] = {0, 1000, 1000, 0, 0};
    const double v[] = {0, 10, 20, 30, 40};
    // The corners are given in the order NE, NW, SW, SE, which is why station 2 comes first.
    const fq::mesh_corners c{2, 1, 3, 4};
    // Weights and values: NW 0.5625 * 10, NE 0.1875 * 20, SW 0.1875 * 30 and SE 0.0625 * 40 add up
    // to 17.5.
    EXPECT_FLOAT_EQ(fq::BilinearValue(c, x, y, v, 4, 250, 750, 1.0f, Idw()), 17.5f);  // t = u = 0.25
    EXPECT_FLOAT_EQ(fq::BilinearValue(c, x, y, v, 4, 0, 1000, 1.0f, Idw()), 10.0f);
    EXPECT_FLOAT_EQ(fq::BilinearValue(c, x, y, v, 4, 1000, 0, 1.0f, Idw()), 40.0f);

    // The expected fallbacks come from the distance weighting itself, so the cases below test when
    // BilinearValue hands over to it, not its arithmetic.
    const float idw = fq::IdwValueAnisotropic(x, y, v, 4, 250, 750, 1.0f, Idw());
    const double missing_se[] = {0, 10, 20, 30, -10000};
    const float idw_missing = fq::IdwValueAnisotropic(x, y, missing_se, 4, 250, 750, 1.0f, Idw());
    // Four different corners with valid values and a real extent are needed for the bilinear
    // formula. One valid station in all four places gives its own value, here 30. In the other
    // cases the result must equal distance weighting over all four stations, as with no width,
    // where NE and NW are the same station and the formula would divide by zero.
    struct Case {
        const char* what;
        fq::mesh_corners c;
        const double* values;
        float expected;
    } cases[] = {
        {"a corner not found", {2, 1, 3, 0}, v, idw},
        {"a corner with a missing value", c, missing_se, idw_missing},
        {"all corners one station", {3, 3, 3, 3}, v, 30.0f},
        {"all corners none", {0, 0, 0, 0}, v, idw},
        {"all corners one missing station", {4, 4, 4, 4}, missing_se, idw_missing},
        {"no width", {1, 1, 3, 4}, v, idw},
    };
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(fq::BilinearValue(k.c, x, y, k.values, 4, 250, 750, 1.0f, Idw()), k.expected) << k.what;
    // If both methods gave 17.5 at this point, the cases above could not tell a fallback from a
    // bilinear value.
    EXPECT_NE(idw, 17.5f);
}

TEST(ResidualPlusGradient, MissingEitherPart) {
    // 2 - 0.006 * 1000 = -4.
    EXPECT_FLOAT_EQ(fq::ResidualPlusGradient(2.0f, -0.006f, 1000.0, kN), -4.0f);
    EXPECT_FLOAT_EQ(fq::ResidualPlusGradient(-10000.0f, 0.0f, 1000.0, kN), -10000.0f);
    // The factor 0 would cancel the missing gradient and leave a plausible 1.0, so the marker has
    // to be tested before the multiplication.
    EXPECT_FLOAT_EQ(fq::ResidualPlusGradient(1.0f, -10000.0f, 0.0, kN), -10000.0f);
}

// A mesh of `rows` x `cols` stations with spacing 1000 m whose node (i, j)
// (i from the south, j from the west) lies at origin + i e1 + j e2, listed
// in a shuffled order; e1, e2 are the mesh axes turned by `degrees`.
struct StationMesh {
    // The leading zero takes index 0, so the vectors hold n + 1 elements and the first station
    // lands at index 1. The constructor gives row and col the same filler.
    std::vector<double> x{0.0}, y{0.0};
    std::vector<int> row, col;  // of each station, 1-based
    int n = 0;

    StationMesh(int rows, int cols, double degrees, unsigned seed, double ox = 5000, double oy = 3000) {
        std::vector<std::pair<int, int>> nodes;
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= cols; ++j) nodes.emplace_back(i, j);
        std::mt19937 g(seed);
        // The standard leaves the order produced by std::shuffle to the library, so a seed need
        // not give the same station numbers everywhere. Tests should find a station through row
        // and col, not by a fixed number.
        std::shuffle(nodes.begin(), nodes.end(), g);
        const double a = degrees * fq::kMeshPi / 180.0;
        row.push_back(0);
        col.push_back(0);
        for (auto [i, j] : nodes) {
            // Positive degrees turn the mesh counter-clockwise about node (1, 1), which stays at
            // the origin. At 20 degrees node (1, 2) lies about 939.7 m east and 342.0 m north of
            // it.
            x.push_back(ox + 1000.0 * ((j - 1) * std::cos(a) - (i - 1) * std::sin(a)));
            y.push_back(oy + 1000.0 * ((j - 1) * std::sin(a) + (i - 1) * std::cos(a)));
            row.push_back(i);
            col.push_back(j);
        }
        n = rows * cols;
    }
    // The pointers lead into the vectors of the mesh, so a later push_back can make them invalid.
    // Take the points after the last change, with n already adjusted.
    fq::station_points Points() const { return {x.data(), y.data(), n}; }
};

double Linear(double x, double y) { return 7.0 + 0.003 * x - 0.002 * y; }

// Cells on a 250 m raster over the mesh: inside the mesh every cell's four
// corners surround it and the bilinear value reproduces a linear field.
TEST(StationMesh, LookupStationsOnSquareAndRotatedMeshes) {
    for (double degrees : {0.0, 20.0}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            StationMesh mesh(4, 5, degrees, seed);
            const fq::mesh_orientation o = fq::DetectMeshOrientation(mesh.x, mesh.y, mesh.n);
            EXPECT_NEAR(o.slope_degrees, degrees, 1e-3);
            const double slope = o.slope_degrees * 0.017453292519944444;
            std::vector<double> rx(mesh.x.size()), ry(mesh.y.size()), values(mesh.x.size());
            for (int s = 1; s <= mesh.n; ++s) {
                double r = 0;
                // A ratio of 1 means the mesh is not turned and the coordinates are copied. Either
                // way rx and ry are filled, so the rest of the test works in one frame.
                if (o.ratio < 1.0f)
                    fq::RotatePoint(mesh.x[s], mesh.y[s], 0, 0, slope, rx[s], ry[s], r);
                else
                    rx[s] = mesh.x[s], ry[s] = mesh.y[s];
                // The field is evaluated in the turned frame because the cells are laid out there
                // too; the original coordinates would describe different points.
                values[s] = Linear(rx[s], ry[s]);
            }
            const fq::station_spacing sp = fq::AverageStationDistances(rx, ry, mesh.n);
            EXPECT_NEAR(sp.horizontal, 1000.0, 1e-6);
            EXPECT_NEAR(sp.vertical, 1000.0, 1e-6);
            // The tolerance is a share of the spacing: with 1000 m and 0.25 the outer edge of a
            // search window lies at 1250 m.
            const fq::mesh_spacing m{sp.horizontal, sp.vertical, 0.25};
            const fq::station_points pts{rx.data(), ry.data(), mesh.n};

            // a grid of cells in the rotated frame, the mesh at rows/columns 5..17 and 5..21
            struct Cells : memory_handling {
                float** x;
                float** y;
                float** zone;
                Cells() {
                    x = matrix<float>(1, 20, 1, 24);
                    y = matrix<float>(1, 20, 1, 24);
                    zone = matrix<float>(1, 20, 1, 24);
                }
                // The matrices are owned as raw pointers and are freed with the same inclusive
                // bounds they were allocated with, so the bounds have to change in both places and
                // the object must not be copied.
                ~Cells() override {
                    FreeMatrix(x, 1, 20, 1, 24);
                    FreeMatrix(y, 1, 20, 1, 24);
                    FreeMatrix(zone, 1, 20, 1, 24);
                }
            } cells;
            // The number of the southwest station depends on the shuffle, so it is searched for;
            // the raster is anchored to it.
            int sw = 0;
            for (int s = 1; s <= mesh.n; ++s)
                if (mesh.row[s] == 1 && mesh.col[s] == 1) sw = s;
            for (int r = 1; r <= 20; ++r)
                for (int c = 1; c <= 24; ++c) {
                    // Column 5 lies on the west edge and column 21 is 16 * 250 = 4000 m further
                    // east, on the fifth station column. Rows count from the north: row 17 is the
                    // south edge and row 5 lies 12 * 250 = 3000 m above it.
                    cells.x[r][c] = static_cast<float>(rx[sw] + (c - 5) * 250.0);
                    cells.y[r][c] = static_cast<float>(ry[sw] + (17 - r) * 250.0);
                    cells.zone[r][c] = r == 1 && c == 1 ? -9999.0f : 1.0f;
                }
            std::vector<row_extent> extents(21, row_extent{1, 24});
            std::ostringstream os;
            fq::lookup_grids grids;
            fq::ChooseLookupStations(os, pts, pts, m, cells.x, cells.y, cells.zone, -9999.0f, extents.data(), 20, 24,
                                     grids);
            EXPECT_EQ(os.str(), std::string(20, '.') + "\n");
            EXPECT_EQ(grids.at(1, 1).ne, 0);  // outside the domain
            for (int r = 1; r <= 20; ++r)
                for (int c = 1; c <= 24; ++c) {
                    const bool inside = r >= 5 && r <= 17 && c >= 5 && c <= 21;
                    const fq::mesh_corners k = grids.at(r, c);
                    // Computed before the skips, so cells outside the mesh or without all corners
                    // also pass through the interpolation, although their value is not compared.
                    const float v = fq::BilinearValue(k, rx.data(), ry.data(), values.data(), mesh.n, cells.x[r][c],
                                                      cells.y[r][c], o.ratio, Idw());
                    // the north row and the east column of the mesh have no square above or right of them
                    if (!inside || r == 5 || c == 21) continue;
                    // cells on the west and south edge of a tilted mesh may round to either side of it
                    if (degrees != 0.0 && (c == 5 || r == 17)) continue;
                    // One corner of 0 makes the product 0. The assertion stops here because the
                    // checks below would otherwise read the filler at index 0.
                    ASSERT_NE(k.ne * k.nw * k.sw * k.se, 0) << degrees << " " << r << "," << c;
                    EXPECT_EQ(mesh.row[k.nw], mesh.row[k.ne]);
                    // Rows count from the south and columns from the west, so the northern and
                    // eastern corners have the higher number. Cell (6, 6) lies 2750 m north and
                    // 250 m east of station (1, 1), hence between rows 3 and 4 and columns 1 and
                    // 2.
                    EXPECT_EQ(mesh.row[k.sw] + 1, mesh.row[k.nw]);
                    EXPECT_EQ(mesh.col[k.se], mesh.col[k.ne]);
                    EXPECT_EQ(mesh.col[k.sw] + 1, mesh.col[k.se]);
                    EXPECT_NEAR(v, Linear(cells.x[r][c], cells.y[r][c]), degrees == 0.0 ? 1e-4 : 1e-3)
                        << degrees << " " << r << "," << c;
                }
        }
    }
}

TEST(StationMesh, WindowsAreStrictAndFirstInStationOrder) {
    const double x[] = {0, 0, 1000, 1000, 1250, 1000}, y[] = {0, 0, 0, 0, 0, 1000};
    const fq::station_points p{x, y, 5};
    const fq::mesh_spacing m{1000, 1000, 0.25};
    EXPECT_EQ(fq::StepStation(p, 1, fq::mesh_step::right, m), 2);  // 2 and 3 coincide: the first
    EXPECT_EQ(fq::StepStation(p, 2, fq::mesh_step::up, m), 5);
    EXPECT_EQ(fq::StepStation(p, 5, fq::mesh_step::down, m), 2);
    EXPECT_EQ(fq::StepStation(p, 2, fq::mesh_step::left, m), 1);
    // Station 0 steps to 0, so a chain of steps may go on after a failed one.
    EXPECT_EQ(fq::StepStation(p, 0, fq::mesh_step::left, m), 0);
    // a station exactly on the edge of the window (1250 = 1000 * 1.25) is outside
    const double x2[] = {0, 0, 1250}, y2[] = {0, 0, 0};
    EXPECT_EQ(fq::StepStation({x2, y2, 2}, 1, fq::mesh_step::right, m), 0);
    // without a mean spacing every window is empty
    EXPECT_EQ(fq::StepStation(p, 2, fq::mesh_step::up, {1000, -9999, 0.25}), 0);
    // The southwest corner is still found, while the northern corners lie a vertical spacing away
    // and stay 0.
    const fq::mesh_corners c = fq::CornerStations(p, p, 500, 500, {1000, -9999, 0.25});
    EXPECT_EQ(c.sw, 1);
    EXPECT_EQ(c.nw, 0);
    EXPECT_EQ(c.ne, 0);
}

TEST(SplineMesh, ColumnsFromAShuffledMesh) {
    for (unsigned seed : {4u, 5u}) {
        for (double degrees : {0.0, -15.0}) {
            StationMesh mesh(4, 3, degrees, seed);
            std::vector<double> rx(mesh.x.size()), ry(mesh.y.size());
            const double slope = degrees * 0.017453292519944444;
            for (int s = 1; s <= mesh.n; ++s) {
                double r = 0;
                fq::RotatePoint(mesh.x[s], mesh.y[s], 0, 0, slope, rx[s], ry[s], r);
            }
            const fq::station_spacing sp = fq::AverageStationDistances(rx, ry, mesh.n);
            std::ostringstream os;
            const fq::spline_mesh_columns cols =
                fq::BuildSplineColumns(os, {rx.data(), ry.data(), mesh.n}, {sp.horizontal, sp.vertical, 0.25});
            // The sizes are asserted, not just expected, because the loops below index with them.
            ASSERT_EQ(cols.rows, 4);
            ASSERT_EQ(cols.columns.size(), 3u);
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 4; ++i) {
                    // Columns run from west to east and count from 0 here, so columns[0][0] is the
                    // northwest station, row 4 and column 1.
                    const int s = cols.columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
                    EXPECT_EQ(mesh.col[s], j + 1);
                    EXPECT_EQ(mesh.row[s], 4 - i);  // north first
                }
            EXPECT_EQ(os.str(), "");
        }
    }
}

TEST(SplineMesh, ALoneStationBesideTheMeshStops70) {
    // The added station lies one spacing east of the last column, but at y = 4500 it falls between
    // the station rows at 4000 and 5000. It cannot join a column of three, and a column of its own
    // would have a different length.
    StationMesh mesh(3, 3, 0.0, 6);
    mesh.x.push_back(5000 + 3000);  // east of the mesh, halfway up
    mesh.y.push_back(3000 + 1500);
    mesh.n += 1;
    const fq::station_spacing sp = fq::AverageStationDistances(mesh.x, mesh.y, mesh.n);
    std::ostringstream os;
    ASSERT_THROWS_CODE(fq::BuildSplineColumns(os, mesh.Points(), {sp.horizontal, sp.vertical, 0.25}), 70) << "no error";
    EXPECT_EQ(os.str(),
              "Error converting the station coordinates into a grid:\nThe actual version of Fluvo-QOR accepts only "
              "station meshs\nwith an equal number of more or less equally spaced stations\nin each column, whereas "
              "the total number of both, rows \nand columns, are each virtually unlimited\n\n");
    std::ostringstream none;
    // With no stations there is no mesh to build, and this too ends in a thrown int.
    EXPECT_THROW(fq::BuildSplineColumns(none, {nullptr, nullptr, 0}, {1000, 1000, 0.25}), int);
}

TEST(SplineMesh, InvalidStationValuesBecomeTheSplineMarker) {
    struct M : memory_handling {
        float** index = matrix<float>(1, 1, 1, 3);
        float** values = matrix<float>(1, 1, 1, 3);
        ~M() override {
            FreeMatrix(index, 1, 1, 1, 3);
            FreeMatrix(values, 1, 1, 1, 3);
        }
    } m;
    // The index holds the station number for each mesh position, so the output follows the mesh
    // and not the station list: position 1 takes v[3] = 5.5, position 2 takes v[1] and position 3
    // takes v[2], which is missing.
    m.index[1][1] = 3;
    m.index[1][2] = 1;
    m.index[1][3] = 2;
    const double v[] = {0, -99.0, -100.0, 5.5};  // nodata 99: -99 valid, -100 the variable's marker
    fq::FillMeshValues(m.index, v, 1, 3, 99.0f, -9999.0f, m.values);
    EXPECT_FLOAT_EQ(m.values[1][1], 5.5f);
    EXPECT_FLOAT_EQ(m.values[1][2], -99.0f);
    EXPECT_FLOAT_EQ(m.values[1][3], -9999.0f);
}

}  // namespace
