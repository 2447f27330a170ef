#include "lateral/gw_transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/registered_grid_check.h"
#include "framework/tracer_info.h"
#include "lateral/gw_fixture.h"

namespace {

using fqtest::gw_model;
using fqtest::gw_section_text;
using fqtest::kNodata;

std::vector<tracer_info> Tracers(int count) {
    std::vector<tracer_info> t(static_cast<std::size_t>(count) + 1);
    for (int j = 1; j <= count; ++j) {
        t[j].name = j == 1 ? "chl" : "tri";
        t[j].gwini = 2.5;
        t[j].half_time = fq::kNoHalfTime;
        t[j].statext = "sta";
        t[j].gridext = "asc";
        t[j].statcode = 2001;  // every zone, a line per step
    }
    return t;
}

std::string Read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A previous run's concentrations are read per layer; a domain cell that
// is no number is refused naming the file, a hole may hold anything.
TEST(GroundwaterTracers, ReadThePreviousRunsLayersAndRefuseWhatIsNoNumber) {
    gw_model m(2, 3, 100.0);
    m.Hole(2, 3);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    gw_section_text s;
    s.layers = 1;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    m.gw->readgrid = 1;  // the heads as built, only the tracers from files
    const std::string header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 100\nNODATA_value -9999\n";
    m.dir.Write("chl1grou.asc", header + "1 2 3\n4 nan nan\n");
    std::vector<tracer_info> t = Tracers(1);
    int status = -1;
    m.gw->SetupTracers(status, 1, t.data(), nullptr, 100);
    EXPECT_EQ(status, fq::kGridValueRefused);
    EXPECT_NE(m.os.str().find("chl1grou.asc, row 2, column 2, tracer 1 in layer 1"), std::string::npos) << m.os.str();
    EXPECT_EQ(m.Find("concstor_tracer_1_layer_1_groundwater_flow"), nullptr);
    m.gw->ReleaseTracers();
    m.dir.Write("chl1grou.asc", header + "1 2 3\n4 5 nan\n");
    m.gw->SetupTracers(status, 1, t.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << m.os.str();
    float** g = m.Find("concstor_tracer_1_layer_1_groundwater_flow");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g[2][2], 5.0f);
    EXPECT_EQ(g[1][3], 3.0f);
}

// Per tracer and layer a registered concentration grid that starts at
// gwini as a concentration, whether the tracer evaporates or not, a zone
// series with its own file and header, and one scratch grid per tracer.
TEST(GroundwaterTracers, SetUpGridsAndSeriesPerTracerAndLayer) {
    gw_model m(2, 3, 100.0);
    m.Hole(2, 3);
    m.Aquifer(2, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f, 1e-8f);
    gw_section_text s;
    s.layers = 2;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    std::vector<tracer_info> t = Tracers(2);
    t[2].evaporating = 1;
    int status = -1;
    m.gw->SetupTracers(status, 2, t.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << m.os.str();
    for (int j = 1; j <= 2; ++j) {
        for (int l = 1; l <= 2; ++l) {
            float** g = m.Find("concstor_tracer_" + std::to_string(j) + "_layer_" + std::to_string(l) +
                               "_groundwater_flow");
            ASSERT_NE(g, nullptr);
            EXPECT_FLOAT_EQ(g[1][1], 2.5f);
            EXPECT_EQ(g[2][3], kNodata);
        }
        EXPECT_NE(m.Find("concflux_tracer_" + std::to_string(j) + "_groundwater_flow"), nullptr);
    }
    int entry = 0;
    for (int k = 1; k < gridmaxanzahl; ++k)
        if (m.table[k].label && *m.table[k].label == "concstor_tracer_1_layer_2_groundwater_flow") entry = k;
    ASSERT_GT(entry, 0);
    EXPECT_EQ(m.table[entry].file_name, "chl2grou.asc");
    m.gw->ReleaseTracers();
    EXPECT_EQ(m.Find("concstor_tracer_1_layer_1_groundwater_flow"), nullptr);
    for (int j = 1; j <= 2; ++j)
        for (int l = 1; l <= 2; ++l) {
            const std::string stat = t[j].name + "grou" + std::to_string(l) + ".sta";
            EXPECT_NE(Read(stat).find("tracer concentration for tracer " + std::to_string(j) + " in layer " +
                                      std::to_string(l) + " (" + t[j].name + ") "),
                      std::string::npos)
                << stat;
        }
}

// The zone series index their zones by the code map: a code beyond it is
// refused at set-up, naming the cell.
TEST(GroundwaterTracers, ZoneCodeBeyondTheSubbasinsIsRefused) {
    gw_model m(2, 2, 100.0);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    ASSERT_EQ(m.Build(gw_section_text{}), 0) << m.os.str();
    m.zone_grid[2][1] = 7.0f;
    m.table[1].file_name = "zones.asc";
    std::vector<tracer_info> t = Tracers(1);
    int status = -1;
    m.gw->SetupTracers(status, 1, t.data(), nullptr, 100);
    EXPECT_EQ(status, 199);
    // The message names the zone grid's file.
    EXPECT_NE(m.os.str().find("row 2, column 1 of the zone grid zones.asc holds 7"), std::string::npos)
        << m.os.str();
}

// A half-life of one day over a daily step halves the concentration.
TEST(GroundwaterTracers, HalfLifeOfOneStepHalves) {
    gw_model m(2, 2, 100.0);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    gw_section_text s;
    s.time_step = 1440;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    std::vector<tracer_info> t = Tracers(1);
    t[1].radioactive = 1;
    t[1].half_time = 1.0;
    int status = -1;
    m.gw->SetupTracers(status, 1, t.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << m.os.str();
    m.Step();
    EXPECT_NEAR(m.Find("concstor_tracer_1_layer_1_groundwater_flow")[1][2], 1.25f, 1e-6);
}

// In a closed domain the lateral and vertical terms cancel in pairs: the
// step's mass Σ M equals Σ c V at its start to rounding. The class hands
// the layers below the start concentrations of the layer above (the ones
// its water left with), which this sum needs.
TEST(GroundwaterTracers, ClosedDomainKeepsTheTracerMass) {
    gw_model m(6, 5, 50.0);
    m.Hole(3, 3);
    m.Hole(1, 1);
    m.Aquifer(2, 20.0f, -2.0f, 10.0f, 1e-4f, 0.05f, 1e-6f);
    m.Find("gw_k_x_2")[4][2] = 3e-4f;
    m.Find("gw_boundary_fix_q_1")[2][2] = 1e-6f;   // a source lifts the heads unevenly
    m.Find("gw_boundary_fix_q_2")[5][4] = -4e-7f;
    gw_section_text s;
    s.layers = 2;
    s.maxiter = 100000;
    s.maxerror = 1e-9;
    ASSERT_EQ(m.Build(s), 0) << m.os.str();
    std::vector<tracer_info> t = Tracers(1);
    int status = -1;
    m.gw->SetupTracers(status, 1, t.data(), nullptr, 100);
    ASSERT_EQ(status, 0) << m.os.str();
    float** conc[3] = {nullptr, m.Find("concstor_tracer_1_layer_1_groundwater_flow"),
                       m.Find("concstor_tracer_1_layer_2_groundwater_flow")};
    for (int l = 1; l <= 2; ++l)
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 5; ++c)
                if (m.zone_grid[r][c] > kNodata) conc[l][r][c] = static_cast<float>(l * 3 + r * 0.5 + c);
    for (int step = 0; step < 3; ++step) {
        float** start[3] = {nullptr, m.NewGrid(0.0f), m.NewGrid(0.0f)};
        for (int l = 1; l <= 2; ++l)
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 5; ++c) start[l][r][c] = conc[l][r][c];
        m.Step();
        double M = 0.0, cV = 0.0, held_next = 0.0, held = 0.0;
        for (int l = 1; l <= 2; ++l) {
            fq::gw_transport_input in;
            in.geometry = &m.gw->geometry;
            in.layer = &m.gw->layers[l];
            in.first = &m.gw->layers[1];
            in.above = l > 1 ? &m.gw->layers[1] : nullptr;
            in.conc = start[l];
            in.conc_above = l > 1 ? start[1] : nullptr;
            in.conc_below = l < 2 ? start[2] : nullptr;
            in.dt_s = 3600.0;
            const fq::gw_layer& g = m.gw->layers[l];
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 5; ++c) {
                    if (m.zone_grid[r][c] <= kNodata) continue;
                    const fq::gw_cell_transport x = fq::TransportGroundwaterCell(in, r, c);
                    EXPECT_FLOAT_EQ(conc[l][r][c], static_cast<float>(x.concentration)) << l << " " << r << " " << c;
                    M += x.M;
                    cV += start[l][r][c] * x.V;
                    held += x.concentration * x.W;
                    held_next += x.concentration * 2500.0 * m.gw->layers[1].storage[r][c] *
                                 fq::SaturatedThickness(g, r, c, g.head[r][c]);
                }
        }
        EXPECT_NEAR(M, cV, 1e-12 * cV) << "step " << step;
        EXPECT_NEAR(held, cV, 1e-9 * cV) << "step " << step;
        // The transported water comes from the flows, not from the heads:
        // what the next step starts from differs by Σ c (V_next - W).
        EXPECT_NEAR(held_next, held, 1e-3 * held) << "step " << step;
    }
}

// A cell whose head lies below its layer holds no water: with nothing
// flowing in it gets 0.
TEST(GroundwaterTracers, DryCellGetsNothing) {
    gw_model m(1, 3, 10.0);
    m.Aquifer(1, 100.0f, -1.0f, 10.0f, 1e-4f, 0.1f);
    ASSERT_EQ(m.Build(gw_section_text{}), 0) << m.os.str();
    fq::gw_layer g = m.gw->layers[1];
    float** head = m.NewGrid(95.0f);
    float** flow = m.NewGrid(0.0f);
    head[1][2] = 80.0f;  // below the layer's bottom at 90
    g.head = g.head_old = head;
    g.flow_x = g.flow_y = flow;
    float** conc = m.NewGrid(4.0f);
    fq::gw_transport_input in;
    in.geometry = &m.gw->geometry;
    in.layer = &g;
    in.first = &g;
    in.conc = conc;
    in.dt_s = 3600.0;
    const fq::gw_cell_transport x = fq::TransportGroundwaterCell(in, 1, 2);
    EXPECT_EQ(x.W, 0.0);
    EXPECT_EQ(x.concentration, 0.0);
    EXPECT_DOUBLE_EQ(fq::TransportGroundwaterCell(in, 1, 1).concentration, 4.0);
}

}  // namespace
