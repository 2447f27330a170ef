#pragma once
// A switched-on soil model over the 3 x 3 submodel grid: its section text
// with every line up to the subbasin block's end, its subbasin grid
// "zonegrid_soilmodel", the grids it looks up (elevation 500 m in entry 2,
// the land-use and evapotranspiration grids until their models register
// them) and a soil table of one layered van Genuchten soil type. Runs in a
// scratch folder, where "modell.log" goes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/soil_class.h"

#include "soil/unsatzon.h"
#include "support/run_program.h"
#include "support/van_genuchten_soil.h"
#include "support/submodel_context.h"

namespace fqtest {

// The [unsatzon_model] section; each field is the text of its line(s).
struct soil_section_text {
    std::string methode = "2";
    std::string pond = "0";
    std::string drainage = "0";
    std::string surface_water_interaction = "0";
    std::string ini_gw_level = "2";
    std::string lake_section;  // appended as it stands
    std::string control_cell = "0 0";
    std::string codes = "1\t8";
    std::array<std::string, 6> rows = {"1\t1", "1\t1", "0.5\t0.5", "-1\t-1", "0\t0", "0.1\t0.1"};
    std::string readgrid = "0";
    bool write_grids = true;  // grid k with write code k; else none is written
    int statistics_code = 1001;  // of the first series, one more each; 1000 and below are off
    std::string methode3 = "60 minimum dynamic time step\nsub.stat 1001 substeps statistics\nsub.asc name\n0 code\n";

    std::string Text() const {
        std::string t = "[unsatzon_model]\n1 flow control parameter\n60 time step\n";
        t += methode + " methode\n" + surface_water_interaction + " surface water interaction\n" + pond + " pond\n" + drainage + " drainage\n0 clay\n";
        t += "1e-8 k_sat clay\n" + ini_gw_level + " ini_gw_level\n";
        for (int k = 0; k < 16; ++k)
            t += "stat" + std::to_string(k) + ".txt " + std::to_string(statistics_code + k) + " statistics\n";
        for (int k = 0; k < 24; ++k) t += "grid" + std::to_string(k) + ".asc name\n" + std::to_string(write_grids ? k : 0) + " code\n";
        t += control_cell + " control row and column\n";
        for (int k = 0; k < 6; ++k) t += "cp" + std::to_string(k) + ".txt control file\n";
        t += codes + " codes\n";
        for (const std::string& r : rows) t += r + " parameter\n";
        t += readgrid + " readgrid\nstorage.ftz storage content file\n";
        if (methode == "3") t += methode3;
        return t + lake_section;
    }
};

struct SoilModelFixture : ::testing::Test {
    ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    float** subbasins = nullptr;

    std::vector<float**> own;
    std::vector<soil_class> soils;
    float** elevation = nullptr;
    float** soil_types = nullptr;

    // A grid of ours under label in the first free entry, every cell value.
    float** Grid(const std::string& label, float value, const std::string& file_name = "") {
        float** g = model->matrix<float>(1, 3, 1, 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) g[r][c] = value;
        int k = 1;
        while (model->table[k].label) ++k;
        model->table[k].label = label;
        model->table[k].grid = g;
        model->table[k].file_name = file_name.empty() ? label + ".asc" : file_name;
        own.push_back(g);
        return g;
    }

    // Soil type 1 of VanGenuchtenSoil.
    void UseSoil(int layers, double thickness) {
        soils.assign(2, soil_class{});
        soils[0].code = 1;
        soils[1] = VanGenuchtenSoil(layers, thickness);
        model->ctx.soil_table = soils.data();
    }

    SoilModelFixture() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
        elevation = Grid("[elevation_model]", 500.0f);
        subbasins = Grid("zonegrid_soilmodel", 0.0f, "subbasins.asc");
        for (const char* label : {"landuse1", "vegetation_coverage_degree1"}) Grid(label, 1.0f);
        Grid("root_depth1", 0.5f);
        for (const char* label : {"pot_transpiration0", "pot_transpiration1", "real_transpiration0",
                                  "real_transpiration1", "potential_evaporation", "real_evaporation", "precipitation"})
            Grid(label, 0.0f);
        Grid("slope_angle", 10.0f);
        soil_types = Grid("soil_types", 1.0f);
        UseSoil(4, 0.25);
        // Codes 1..8 over the eight domain cells, row by row.
        int code = 1;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) subbasins[r][c] = r == 1 && c == 1 ? submodel_model::kNodata : code++;
    }
    std::unique_ptr<unsatzonmodellklasse> soil;
    irrigation_type_class* irrigation = nullptr;  // the irrigation table handed to the model

    ~SoilModelFixture() override {
        if (soil) soil->Release();
        soil.reset();
        for (float** g : own) {
            for (int k = 2; k < gridmaxanzahl; ++k)
                if (model->table[k].grid == g) model->table[k] = gridinfo_entry{};
            model->FreeMatrix(g, 1, 3, 1, 3);
        }
        std::filesystem::current_path(before);
    }

    // Builds the model from the section into soil, releasing the one
    // before; status 0 or the error code.
    int Build(const soil_section_text& s) {
        if (soil) soil->Release();
        soil.reset();
        dir.Write("run.$$$", s.Text());
        int status = -1;
        soil = std::make_unique<unsatzonmodellklasse>(status, os, nullptr, 100, "unsatzon_model", model->ctx,
                                                      irrigation);
        return status;
    }

    // Build, then the set-up the driver completes it with (the runoff
    // arrays, no tracers) and the state word of a completed set-up.
    int BuildAndSetUp(const soil_section_text& s) {
        const int built = Build(s);
        if (built != 0) return built;
        int status = -1;
        soil->SetupTracers(status, 0, nullptr, nullptr, 100);
        soil->SetState(1);
        return status;
    }
};

}  // namespace fqtest
