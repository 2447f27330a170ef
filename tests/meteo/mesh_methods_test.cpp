#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/zone_record.h"
#include "meteo/idw_interpolation.h"
#include "meteo/meteoint.h"
#include "support/meteo_context_builder.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

// Methods 5-8 through a whole variable: a 12 x 14 grid of 500 m cells whose
// nodata is -1 (not the splines' -9999), and a mesh of 3 x 4 stations 1000 m
// apart whose stations sit on cell centres: mesh rows on grid rows 10, 8, 6
// (south to north), mesh columns on grid columns 3, 5, 7, 9.
namespace {

constexpr int kRows = 12, kCols = 14;
constexpr float kCell = 500.0f, kNodata = -1.0f;

double CellX(int c) { return (c - 0.5) * kCell; }
double CellY(int r) { return (kRows - r + 0.5) * kCell; }
double Elevation(int r, int c) { return 200.0 + 10.0 * c + 25.0 * r; }

struct Station {
    double x, y;
};

// The 12 mesh stations in a shuffled order, optionally turned by `degrees`
// about the south-west station, and extra stations appended.
std::vector<Station> MeshStations(unsigned seed, double degrees = 0.0) {
    std::vector<Station> s;
    const double a = degrees * 3.14159265359 / 180.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            const double dx = 1000.0 * j, dy = 1000.0 * i;
            s.push_back({1250.0 + dx * std::cos(a) - dy * std::sin(a), 1250.0 + dx * std::sin(a) + dy * std::cos(a)});
        }
    std::mt19937 g(seed);
    std::shuffle(s.begin(), s.end(), g);
    return s;
}

std::string StationFile(const std::vector<Station>& st, const std::vector<std::vector<double>>& records) {
    std::ostringstream t;
    t << std::setprecision(12) << "mesh\nYY MM DD HH";
    for (std::size_t i = 0; i < st.size(); ++i) t << " 500";
    t << "\nYY MM DD HH";
    for (const Station& s : st) t << " " << s.x;
    t << "\nYY MM DD HH";
    for (const Station& s : st) t << " " << s.y;
    t << "\nYY MM DD HH";
    for (std::size_t i = 0; i < st.size(); ++i) t << " s" << i + 1;
    t << "\n";
    for (std::size_t k = 0; k < records.size(); ++k) {
        t << "2000 1 1 " << k;
        for (double v : records[k]) t << " " << v;
        t << "\n";
    }
    return t.str();
}

std::vector<double> Sample(const std::vector<Station>& st, const std::function<double(double, double)>& f) {
    std::vector<double> v;
    for (const Station& s : st) v.push_back(f(s.x, s.y));
    return v;
}

double Field(double x, double y) { return 2.0 + 0.001 * x - 0.002 * y; }
double Gradient(double x, double y) { return -0.006 + 1e-6 * x + 2e-7 * y; }

struct Model : memory_handling {
    fqtest::ScratchDir dir;
    gridinfo_entry* table = NewGridTable();
    float** zone = Grid([](int, int) { return 1.0f; });
    float** elevation = Grid([](int r, int c) { return static_cast<float>(Elevation(r, c)); });
    float** weights = Grid([](int, int) { return 1.0f; });
    float** cx = Grid([](int, int c) { return static_cast<float>(CellX(c)); });
    float** cy = Grid([](int r, int) { return static_cast<float>(CellY(r)); });
    int code_index[2] = {0, 1};
    zone_record zones[2];
    row_extent extents[kRows + 1];
    std::ostringstream out;
    int status = -1;
    meteointerpol* m = nullptr;

    Model() {
        const char* labels[] = {"zone_grid", "elevation", "RelCellArea", "CoordX", "CoordY"};
        float** grids[] = {zone, elevation, weights, cx, cy};
        for (int k = 0; k < 5; ++k) {
            table[k + 1].label = labels[k];
            table[k + 1].grid = grids[k];
        }
        for (int r = 1; r <= kRows; ++r) extents[r] = {1, kCols};
        zones[1].zonenwert = 1;
    }
    ~Model() override {
        if (m != nullptr) m->Release();
        delete m;
        for (int k = 1; k <= 5; ++k) table[k] = gridinfo_entry{};
        DeleteGridTable(table);
        for (float** g : {zone, elevation, weights, cx, cy}) FreeMatrix(g, 1, kRows, 1, kCols);
    }
    template <class F>
    float** Grid(F f) {
        float** g = matrix<float>(1, kRows, 1, kCols);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) g[r][c] = f(r, c);
        return g;
    }
    std::string P(const std::string& f) const { return (dir / f).string(); }

    // The variable of method `method` over the files written before; the
    // section's nodata is N.
    int Make(int method, const std::string& nodata = "9999") {
        std::string files = P("st0.txt");
        if (method == 6 || method == 8) files += "\n" + P("st1.txt");
        const std::string control = "[temperature]\n" + std::to_string(method) + " method\n" + files +
                                    "\nnone regr\nt.asc result\n0 code\n1 scaling\nt.stat 0 statistics\n" + nodata +
                                    " nodata\n2 weight\n0.5 fraction\n100000 distance\n0 slope\n1 ratio\n"
                                    "-1000000 l\n1000000 u\n-1000000 lr\n1000000 ur\n0\n";
        dir.Write("c.cntrl", control);
        const std::optional<int> code = fqtest::ThrownCode([&] {
            const fqtest::zone_data z{table, code_index, zones, extents, 1, 1, kRows, kCols};
            m = new meteointerpol(status, out, nullptr, 0, "temperature",
                                  fqtest::TestMeteoContext(P("c.cntrl"), z, kCell, kNodata, 10));
        });
        if (code) {
            m = nullptr;
            return *code;
        }
        return status;
    }
    void Step() {
        long h, d, mo, y;
        m->GetDate(h, d, mo, y);
        m->InterpolateStep(h, d, mo, y);
    }
    void Next() {
        m->ReadNextRecords();
        Step();
    }
    // The idw of station file f at the centre of cell (r, c).
    float Idw(int f, int r, int c) const {
        return fq::IdwValue(m->stations[0].x.data(), m->stations[0].y.data(),
                            m->station_values[static_cast<std::size_t>(f)].data(), m->stations[0].count, CellX(c), CellY(r),
                            m->idw);
    }
};

bool InsideMesh(int r, int c) { return r >= 6 && r <= 10 && c >= 3 && c <= 9; }
// The spline raster's row index rounds, so the row south of the mesh takes
// its southern nodes' values.
bool SouthOfSplines(int r, int c) { return r == 11 && c >= 3 && c <= 9; }
// The bilinear corners exist for cells of the mesh but its north row and east column.
bool HasSquare(int r, int c) { return r >= 7 && r <= 10 && c >= 3 && c <= 8; }

TEST(MeshMethods, LinearFieldIsReproducedInsideTheMesh) {
    for (int method : {5, 7}) {
        for (unsigned seed : {1u, 2u}) {
            Model t;
            const auto st = MeshStations(seed);
            t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field)}));
            ASSERT_EQ(t.Make(method), 0) << t.out.str();
            t.Step();
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= kCols; ++c) {
                    const float v = t.m->result_grid[r][c];
                    const bool exact = method == 5 ? HasSquare(r, c) : InsideMesh(r, c);
                    if (exact) {
                        EXPECT_NEAR(v, Field(CellX(c), CellY(r)), 1e-4) << method << " " << r << "," << c;
                    } else if (!InsideMesh(r, c) && !(method == 7 && SouthOfSplines(r, c))) {
                        EXPECT_FLOAT_EQ(v, t.Idw(0, r, c)) << method << " " << r << "," << c;
                    }
                }
        }
    }
}

TEST(MeshMethods, ResidualsPlusElevationTimesGradients) {
    struct Case {
        const char* what;
        std::function<double(double, double)> residual, gradient;
    } cases[] = {
        {"both vary", Field, Gradient},
        // equal residuals (all 0) must not drop the elevation term
        {"equal residuals", [](double, double) { return 0.0; }, Gradient},
        {"equal gradients", Field, [](double, double) { return -0.0065; }},
    };
    for (int method : {6, 8})
        for (const Case& k : cases) {
            Model t;
            const auto st = MeshStations(3);
            // the second record: the equal-values flags are set by the record reader
            t.dir.Write("st0.txt", StationFile(st, {Sample(st, k.residual), Sample(st, k.residual)}));
            t.dir.Write("st1.txt", StationFile(st, {Sample(st, k.gradient), Sample(st, k.gradient)}));
            ASSERT_EQ(t.Make(method), 0) << t.out.str();
            t.Step();
            t.Next();
            EXPECT_EQ(t.m->all_values_equal[0], k.residual(0, 0) == k.residual(1000, 1000)) << k.what;
            EXPECT_EQ(t.m->all_values_equal[1], k.gradient(0, 0) == k.gradient(1000, 1000)) << k.what;
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= kCols; ++c) {
                    const double x = CellX(c), y = CellY(r), z = Elevation(r, c);
                    const float v = t.m->result_grid[r][c];
                    const bool exact = method == 6 ? HasSquare(r, c) : InsideMesh(r, c);
                    if (exact) {
                        EXPECT_NEAR(v, k.residual(x, y) + z * k.gradient(x, y), 1e-4)
                            << method << " " << k.what << " " << r << "," << c;
                    } else if (!InsideMesh(r, c) && !(method == 8 && SouthOfSplines(r, c))) {
                        // outside the mesh both parts fall back to idw; the elevation term stays
                        const float res = t.m->all_values_equal[0] ? static_cast<float>(k.residual(0, 0)) : t.Idw(0, r, c);
                        const float grad = t.m->all_values_equal[1] ? static_cast<float>(k.gradient(0, 0)) : t.Idw(1, r, c);
                        EXPECT_NEAR(v, res + z * grad, 1e-4) << method << " " << k.what << " " << r << "," << c;
                    }
                }
        }
}

// A station without a value at the second step: with N = 99 its value is
// read as -100, which the splines must not take for a value.
TEST(MeshMethods, AMissingStationFallsBackForThatStepOnly) {
    for (int method : {5, 7}) {
        Model t;
        const auto st = MeshStations(4);
        std::vector<double> good = Sample(st, Field), bad = good;
        std::size_t lost = 0;  // the mesh node at column 2, row 2 (grid row 8, column 5)
        while (!(st[lost].x == 2250.0 && st[lost].y == 2250.0)) ++lost;
        bad[lost] = -500.0;
        t.dir.Write("st0.txt", StationFile(st, {good, bad, good}));
        ASSERT_EQ(t.Make(method, "99"), 0) << t.out.str();
        t.Step();
        EXPECT_NEAR(t.m->result_grid[8][5], Field(CellX(5), CellY(8)), 1e-4);
        t.Next();
        ASSERT_EQ(t.m->station_values[0][lost + 1], -100.0);
        EXPECT_FLOAT_EQ(t.m->result_grid[8][5], t.Idw(0, 8, 5)) << method;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) EXPECT_GT(t.m->result_grid[r][c], -99.0f) << method << " " << r << "," << c;
        if (method == 7) {
            // the gap only touches its own raster row and column of the mesh
            EXPECT_NEAR(t.m->result_grid[10][9], Field(CellX(9), CellY(10)), 1e-4);
            EXPECT_NEAR(t.m->result_grid[6][3], Field(CellX(3), CellY(6)), 1e-4);
        }
        t.Next();
        EXPECT_NEAR(t.m->result_grid[8][5], Field(CellX(5), CellY(8)), 1e-4);
    }
}

TEST(MeshMethods, TiltedMesh) {
    for (int method : {5, 7}) {
        Model t;
        const auto st = MeshStations(5, 20.0);
        t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field)}));
        ASSERT_EQ(t.Make(method), 0) << t.out.str();
        EXPECT_NEAR(t.m->anisotropy_slope, 20.0 * 0.017453292519944444, 1e-6);
        EXPECT_EQ(*t.table[t.m->rotated_grid_index[0]].label, "CoordXRot_temperature");
        t.Step();
        // a cell well inside the tilted mesh: (3250, 2750) on grid row 7, column 7
        double expected = Field(CellX(7), CellY(7));
        if (method == 7) {
            // The spline gives the value of the cell's raster node, laid out
            // in the turned frame from the mesh's west and south edges; the
            // splines of a plane field are that plane.
            double xmin = 1e30, ymin = 1e30;
            for (int k = 1; k <= 12; ++k) {
                xmin = std::min(xmin, t.m->rotated_x[0][k]);
                ymin = std::min(ymin, t.m->rotated_y[0][k]);
            }
            const double x = t.m->coord_x_grid[7][7], y = t.m->coord_y_grid[7][7];
            const double nx = xmin + std::trunc((x - xmin) / kCell) * kCell;
            const double ny = ymin + std::trunc((y - ymin) / kCell + 0.4999) * kCell;
            const double a = t.m->anisotropy_slope;
            expected = Field(nx * std::cos(a) - ny * std::sin(a), nx * std::sin(a) + ny * std::cos(a));
        }
        EXPECT_NEAR(t.m->result_grid[7][7], expected, 1e-3) << method;
        // the tilted mesh leaves the cell at (250, 5750) outside: idw of the rotated stations
        EXPECT_FLOAT_EQ(t.m->result_grid[1][1],
                        fq::IdwValueAnisotropic(t.m->rotated_x[0].data(), t.m->rotated_y[0].data(),
                                                t.m->station_values[0].data(), 12, t.m->coord_x_grid[1][1],
                                                t.m->coord_y_grid[1][1], t.m->anisotropy_ratio, t.m->idw));
    }
}

TEST(MeshMethods, ALoneStationBesideTheMeshStops70) {
    for (int method : {7, 8}) {
        Model t;
        auto st = MeshStations(6);
        st.push_back({5250.0, 1750.0});  // east of the mesh, between two rows
        t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field)}));
        t.dir.Write("st1.txt", StationFile(st, {Sample(st, Gradient)}));
        EXPECT_EQ(t.Make(method), 70) << method;
        EXPECT_NE(t.out.str().find("Error converting the station coordinates into a grid:\n"), std::string::npos);
    }
}

// A step without any valid station value keeps every cell's last result,
// not the raw spline of that step.
TEST(MeshMethods, SplineStepWithoutValuesKeepsTheLastResult) {
    for (int method : {7, 8}) {
        Model t;
        const auto st = MeshStations(3);
        const std::vector<double> none(st.size(), -20000.0);
        t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field), none}));
        t.dir.Write("st1.txt", StationFile(st, {Sample(st, Gradient), none}));
        ASSERT_EQ(t.Make(method), 0) << t.out.str();
        t.m->InterpolateStep(0, 1, 1, 2000);
        std::vector<float> first;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) first.push_back(t.m->result_grid[r][c]);
        t.m->ReadNextRecords();
        t.m->InterpolateStep(1, 1, 1, 2000);
        std::size_t i = 0;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c, ++i)
                ASSERT_EQ(t.m->result_grid[r][c], first[i]) << method << " cell " << r << "," << c;
    }
}

// Methods 7 and 8 take the station nearest to the map coordinates of the
// point's cell, as its CoordX and CoordY grids give them.
TEST(MeshMethods, SplinePointProcedureUsesTheCellsMapCoordinates) {
    Model t;
    const auto st = MeshStations(7);
    t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field)}));
    ASSERT_EQ(t.Make(7), 0) << t.out.str();
    t.cx[9][6] = 4250.0f;  // the north-east station
    t.cy[9][6] = 3250.0f;
    std::vector<double> scratch(13);
    EXPECT_NEAR(t.m->InterpolatePoint(scratch.data(), 2900.0f, 1600.0f, 0.0f), Field(4250.0, 3250.0), 1e-5);
}

TEST(MeshMethods, PointProcedure) {
    for (int method : {5, 6}) {
        Model t;
        const auto st = MeshStations(7);
        t.dir.Write("st0.txt", StationFile(st, {Sample(st, Field)}));
        t.dir.Write("st1.txt", StationFile(st, {Sample(st, Gradient)}));
        ASSERT_EQ(t.Make(method), 0) << t.out.str();
        std::vector<double> scratch(13);
        // a point inside the square of cell (9, 6), with the elevation of that cell
        const double x = 2900.0, y = 1600.0;
        const double expected = Field(x, y) + (method == 6 ? Elevation(9, 6) * Gradient(x, y) : 0.0);
        EXPECT_NEAR(t.m->InterpolatePoint(scratch.data(), static_cast<float>(x), static_cast<float>(y), 0.0f),
                    expected, 1e-4)
            << method;
    }
}

}  // namespace
