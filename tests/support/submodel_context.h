#pragma once
// A small model for submodel tests: a 3 x 3 zone grid with one nodata cell
// registered in gridinfo entry 1, its zone table and row extents, and a
// model_context that points at them; and the test fixture that builds it
// for a control file with every submodel section.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/model_context.h"
#include "framework/zone_record.h"
#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace fqtest {

class submodel_model : public memory_handling {
public:
    static constexpr float kNodata = -9999.0f;

    explicit submodel_model(const std::string& control_file) {
        table = NewGridTable();
        zone_grid = matrix<float>(1, 3, 1, 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) zone_grid[r][c] = c == 3 ? 2.0f : 1.0f;
        zone_grid[1][1] = kNodata;  // outside the domain
        table[1].label = "zone_grid";
        table[1].grid = zone_grid;
        extents[1] = {2, 3};
        extents[2] = extents[3] = {1, 3};
        code_index[1] = 1;
        code_index[2] = 2;
        zones[1].zonenwert = 1;
        zones[2].zonenwert = 2;
        ctx = context_builder(control_file, {table, code_index, zones, extents, 2, 2, 3, 3})
                  .Position(50.0f, 10.0f, 15.0f)
                  .Cellsize(1000.0f)
                  .OutputInterval(24)
                  .EndDate(2000, 12, 31, 24);
    }
    ~submodel_model() override {
        FreeGrids();
        table[1] = gridinfo_entry{};
        DeleteGridTable(table);
        FreeMatrix(zone_grid, 1, 3, 1, 3);
    }
    submodel_model(const submodel_model&) = delete;
    submodel_model& operator=(const submodel_model&) = delete;

    // The grids a meteorological variable looks up: elevation 500 m,
    // RelCellArea 1 and the coordinates of a 1000 m raster, x 500 m in
    // column 1 and y 2500 m in row 1.
    void AddMeteoGrids() {
        AddGrid("elevation", 500.0f);
        AddGrid("RelCellArea", 1.0f);
        float** x = AddGrid("CoordX", 0.0f);
        float** y = AddGrid("CoordY", 0.0f);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                x[r][c] = 500.0f + 1000.0f * static_cast<float>(c - 1);
                y[r][c] = 2500.0f - 1000.0f * static_cast<float>(r - 1);
            }
    }

    // Registers a grid of the model size under label in the first free
    // entry; every cell holds value. The grid stays ours.
    float** AddGrid(const std::string& label, float value) {
        float** g = matrix<float>(1, 3, 1, 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) g[r][c] = value;
        int k = 1;
        while (table[k].label) ++k;
        table[k].label = label;
        table[k].grid = g;
        own_.push_back(g);
        return g;
    }
    void FreeGrids() {
        for (float** g : own_) FreeMatrix(g, 1, 3, 1, 3);
        for (int k = 2; k < gridmaxanzahl; ++k)
            for (float** g : own_)
                if (table[k].grid == g) table[k] = gridinfo_entry{};
        own_.clear();
    }

    gridinfo_entry* table = nullptr;
    float** zone_grid = nullptr;
    int code_index[3] = {};
    zone_record zones[3];
    row_extent extents[4];
    model_context ctx;

private:
    std::vector<float**> own_;
};

// Every section of the submodels with the given method and time step.
inline std::string SubmodelSections(int method, int time_step) {
    const char* const names[] = {"radiation_correction", "evapotranspiration", "snow_model",
                                 "interception_model",   "SiltingUpModel",     "unsatzon_model",
                                 "SurfaceRoutingModel",  "irrigation",         "groundwater_flow",
                                 "routing_model"};
    std::string text;
    for (const char* n : names)
        text.append("[").append(n).append("]\n")
            .append(std::to_string(method)).append("     flow control parameter\n")
            .append(std::to_string(time_step)).append("  time interval in minutes\n");
    return text;
}

// A control file with every submodel section of the given method and time
// step, and the model on it; os takes what the submodels print.
struct submodel_fixture : ::testing::Test {
    ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    void Use(int method, int time_step = 1440) {
        dir.Write("run.$$$", SubmodelSections(method, time_step));
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
    }
};

}  // namespace fqtest
