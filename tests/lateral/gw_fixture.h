#pragma once
// A groundwater model on a generated grid of rows x cols domain cells of
// uniform size: the grid table with the zone grid in entry 1, the grids the
// model looks up (every cell of a grid one value unless a test sets it),
// its [groundwater_flow] section, and a soil model's part of each step:
// the head of layer 1 written back into "groundwater_distance" and the
// baseflow given in full.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "lateral/gwflow.h"
#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace fqtest {

inline constexpr float kNodata = -9999.0f;

struct gw_section_text {
    int method = 1;
    int time_step = 60;  // minutes
    int maxiter = 1000;
    double maxerror = 1e-7;
    double alpha = 1.0;
    double sor = 1.0;
    int readgrid = 0;
    int layers = 1;
    std::string control_cell = "0 0";
    std::string control_file = "gw_point.txt";
    std::string pond_line = "0 Use-Pond-Flag";  // empty: no such line
    std::string lake_section;

    std::string Text() const {
        std::ostringstream t;
        t.precision(17);
        t << "[groundwater_flow]\n" << method << " flow control parameter\n" << time_step << " time interval\n"
          << "0 method\n" << maxiter << " maxiter\n" << maxerror << " maxerror_allowed\n" << alpha << " alpha\n"
          << sor << " sor-parameter\n" << readgrid << " grid read parameter\n" << layers << " number of layers\n"
          << control_cell << " control row/column\n" << control_file << " name of the control point file\n";
        if (!pond_line.empty()) t << pond_line << "\n";
        for (int l = 1; l <= layers; ++l)
            t << "gw_head_" << l << ".asc heads\n0 code\nflow_x_" << l << ".asc x\n0 code\nflow_y_" << l
              << ".asc y\n0 code\n";
        return t.str() + lake_section;
    }
};

class gw_model : public memory_handling {
public:
    gw_model(int rows, int cols, double cellsize) : nrows(rows), ncols(cols) {
        std::filesystem::current_path(dir.path());
        table = NewGridTable();
        zone_grid = NewGrid(1.0f);
        table[1].label = "zone_grid";
        table[1].grid = zone_grid;
        extents.assign(static_cast<std::size_t>(rows) + 1, row_extent{1, cols});
        ctx = context_builder((dir / "run.$$$").string(), {table, code_index, zones, extents.data(), 1, 1, rows, cols})
                  .Cellsize(static_cast<float>(cellsize))
                  .OutputInterval(1000000)
                  .EndDate(2000, 12, 31, 24);
        code_index[1] = 1;
        zones[1].zonenwert = 1;
    }
    ~gw_model() override {
        if (gw) gw->Release();
        gw.reset();
        for (float** g : own_) FreeMatrix(g, 1, nrows, 1, ncols);
        for (int k = 1; k < gridmaxanzahl; ++k) table[k] = gridinfo_entry{};
        DeleteGridTable(table);
        std::filesystem::current_path(before_);
    }
    gw_model(const gw_model&) = delete;
    gw_model& operator=(const gw_model&) = delete;

    float** NewGrid(float value) {
        float** g = matrix<float>(1, nrows, 1, ncols);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) g[r][c] = value;
        own_.push_back(g);
        return g;
    }
    // A grid of ours under label in the first free entry.
    float** Grid(const std::string& label, float value) {
        float** g = NewGrid(value);
        int k = 1;
        while (table[k].label) ++k;
        table[k].label = label;
        table[k].grid = g;
        return g;
    }
    float** Find(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (table[k].label && *table[k].label == label) return table[k].grid;
        return nullptr;
    }
    // Marks a cell as outside the domain.
    void Hole(int r, int c) { zone_grid[r][c] = kNodata; }

    // The soil model's grids and per layer an aquifer of thickness b,
    // conductivity k, storage coefficient s; no fixed heads or fluxes.
    void Aquifer(int layers, float elevation, float distance, float b, float k, float s, float kolmation = 0.0f) {
        Grid("[elevation_model]", elevation);
        Grid("groundwater_recharge", 0.0f);
        Grid("groundwater_distance", distance);
        Grid("soil_types", 1.0f);
        Grid("baseflow", 0.0f);
        for (int l = 1; l <= layers; ++l) {
            const std::string n = std::to_string(l);
            Grid("aquifer_thickness_" + n, b);
            Grid("gw_k_x_" + n, k);
            Grid("gw_k_y_" + n, k);
            Grid("gw_storage_coeff_" + n, s);
            Grid("gw_boundary_fix_h_" + n, kNodata);
            Grid("gw_boundary_fix_q_" + n, kNodata);
            if (l < layers) Grid("gw_kolmation_" + n, kolmation);
        }
    }

    // Builds the model from the section; status 0 or the error code.
    int Build(const gw_section_text& s) {
        if (gw) gw->Release();
        gw.reset();
        dir.Write("run.$$$", s.Text());
        os.str("");
        int status = -1;
        gw = std::make_unique<gwflowclass>(status, os, nullptr, 100, "groundwater_flow", ctx, nullptr);
        if (status == 0) gw->SetState(1);
        return status;
    }

    // One step, then the soil model's part for a column that gives all it
    // is asked: layer 1's head back into the groundwater distance and the
    // baseflow in mm per step.
    void Step(long hour = 1) {
        gw->Step(hour, 1, 1, 2000);
        float** d = Find("groundwater_distance");
        float** e = Find("[elevation_model]");
        float** q = Find("baseflow");
        float** h = gw->layers[1].head;
        const double mm_per_rate = static_cast<double>(gw->time_step) * 60.0 * 1000.0;
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c)
                if (zone_grid[r][c] > kNodata) {
                    d[r][c] = h[r][c] - e[r][c];
                    q[r][c] = static_cast<float>(static_cast<double>(q[r][c]) * mm_per_rate);
                }
    }

    ScratchDir dir;
    int nrows, ncols;
    gridinfo_entry* table = nullptr;
    float** zone_grid = nullptr;
    int code_index[2] = {};
    zone_record zones[2];
    std::vector<row_extent> extents;
    model_context ctx;
    std::ostringstream os;
    std::unique_ptr<gwflowclass> gw;

private:
    std::filesystem::path before_ = std::filesystem::current_path();
    std::vector<float**> own_;
};

}  // namespace fqtest
