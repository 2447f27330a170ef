/*
 * Sets up in memory what the exposure correction reads, so that a test needs no input grids on
 * disk. The section struct turns its fields into control-file text; a test changes fields, writes
 * that text to a file and passes the path to the model. The model's constructor registers its
 * grids in a fixed order, which decides their entry numbers, and then builds the context over its
 * own tables. The grid table borrows the grids, while the model frees them at the end.
 */
#pragma once
// A model for the exposure correction: an nrows x ncols zone grid (zone 1,
// cell (1,1) outside the domain) in gridinfo entry 1, the elevation model,
// slope and aspect grids of the set-up in entries 2 to 4, its zone table
// and row extents, and the [radiation_correction] section to read.
#include <string>
#include <type_traits>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/model_context.h"
#include "framework/zone_record.h"
#include "support/model_context_builder.h"

namespace fqtest {

struct radiation_section {
    int method = 1;
    int time_step = 60;
    int correction_method = 1;
    std::string tkorr_file = "tkorr.bin";
    int tkorr_code = 0;
    float spread = 2.0f;
    std::string exkorr_file = "exkorr.bin";
    int exkorr_code = 0;
    std::string shape_file = "shape.bin";
    int shape_code = 0;
    int step_interval = 1;
    int splittings = 1;

    // Puts the value before its label on each line. Numbers go through std::to_string, so a spread
    // of 2.0f is written as "2.000000 spread factor".
    std::string Text() const {
        auto line = [](const auto& v, const char* what) {
            // The branch has to be chosen at compile time: std::to_string takes no std::string, so
            // a plain if would not compile for the file names.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) return v + " " + what + "\n";
            else return std::to_string(v) + " " + what + "\n";
        };
        return "[radiation_correction]\n" + line(method, "method") + line(time_step, "time step") +
               line(correction_method, "correction method") + line(tkorr_file, "TKORR grid") +
               line(tkorr_code, "TKORR write code") + line(spread, "spread factor") +
               line(exkorr_file, "EXKORR grid") + line(exkorr_code, "EXKORR write code") +
               line(shape_file, "SHAPE grid") + line(shape_code, "SHAPE write code") +
               line(step_interval, "steps between computations") + line(splittings, "sub-intervals") +
               "[evapotranspiration]\n0 method\n60 time step\n";
    }
};

class exposure_model : public memory_handling {
public:
    static constexpr float kNodata = -9999.0f;

    exposure_model(int rows, int cols, const std::string& control_file) : nrows(rows), ncols(cols) {
        table = NewGridTable();
        zone = Register("zone_grid", 1.0f);
        zone[1][1] = kNodata;
        elevation = Register("[elevation_model]", 0.0f);
        slope = Register("slope_angle", 0.0f);
        aspect = Register("slope_aspect", 0.0f);
        // Rows count from 1, so element 0 is unused. Row 1 starts at column 2 to agree with the
        // nodata cell set above.
        extents.assign(static_cast<std::size_t>(nrows) + 1, row_extent{1, ncols});
        extents[1].first = 2;
        // The context gets extents.data(), so the vector needs its final size before this call;
        // resizing it later could move the rows away.
        ctx = context_builder(control_file, {table, code_index, zones, extents.data(), 1, 1, nrows, ncols}, kNodata)
                  .Position(47.5f, 15.0f, 15.0f)
                  .Cellsize(100.0f)
                  .OutputInterval(1)
                  .EndDate(2001, 12, 31, 24);
        code_index[1] = 1;
        zones[1].zonenwert = 1;
    }
    ~exposure_model() override {
        for (float** g : owned_) FreeMatrix(g, 1, nrows, 1, ncols);
        DeleteGridTable(table);
    }
    // A copy would free the same grids and table a second time.
    exposure_model(const exposure_model&) = delete;
    exposure_model& operator=(const exposure_model&) = delete;

    // A grid of the model size with every cell value, registered under
    // label in the first free entry; it stays ours.
    float** Register(const std::string& label, float value) {
        float** g = matrix<float>(1, nrows, 1, ncols);
        Fill(g, value);
        // Entry 0 is skipped, and the scan needs a free entry to stop at.
        int k = 1;
        while (table[k].label) ++k;
        table[k].label = label;
        table[k].grid = g;
        owned_.push_back(g);
        return g;
    }
    void Fill(float** g, float value) const {
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) g[r][c] = value;
    }
    // Hides a grid from lookup by label. The entry stays occupied, so a later Register does not
    // take its number and the other grids keep theirs.
    void Unregister(const std::string& label) {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (table[k].label && *table[k].label == label) table[k].label = "renamed";
    }

    int nrows, ncols;
    gridinfo_entry* table = nullptr;
    float** zone = nullptr;
    float** elevation = nullptr;
    float** slope = nullptr;
    float** aspect = nullptr;
    std::vector<row_extent> extents;
    int code_index[2] = {};
    zone_record zones[2];
    model_context ctx;

private:
    std::vector<float**> owned_;
};

}  // namespace fqtest
