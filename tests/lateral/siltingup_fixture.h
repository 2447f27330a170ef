/*
 * Lets a test build a siltingupclass from editable text and tables, run it and look into its
 * grids. The fixture registers the input grids first; Build then writes the section to a file and
 * constructs the class on a context that points into siltingup_model. The grid table is the shared
 * state: the class finds its inputs there by label and registers its own grids beside them, so a
 * test can change cells through the plain grid pointers between steps. The class must be released
 * before the model, which frees the table and the grids.
 */
#pragma once
// A switched-on silting-up model over a 3 x 3 grid whose eight domain
// cells are the zones 1..8, row by row (cell 1,1 outside): its section
// text, the grids it looks up, registered by hand as the control file's
// grids and the earlier submodels would, a land-use table of a tilled
// field (code 1) and a meadow without tillage (code 2), and one loam soil.
// Runs in a scratch folder, where its output goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "control/multilayer_landuse_class.h"
#include "control/soil_class.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/modelobject.h"
#include "lateral/siltingup.h"
#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace fqtest {

// The [SiltingUpModel] section; each field is the text of its line.
struct siltingup_section_text {
    std::string statistics_code = "2001";
    // Listed zones, each with one ParA value in days; the zones between take the value of the
    // listed one before them, so 1 and 8 cover all eight.
    std::string codes = "1\t8";
    std::string ParA = "0.5\t0.5";
    std::string readgrid = "0";
    std::string grid_code = "0";

    // The section is read by position, so the order of the lines is part of the format. All five
    // grids share grid_code, and a bad one is met first at sdisp.
    std::string Text() const {
        std::string t = "[SiltingUpModel]\n1 flow control parameter\n60 time interval\n";
        t += "sdisp.stat " + statistics_code + " SDISP statistics\n";
        t += "qdsu.stat " + statistics_code + " QDSU statistics\n";
        for (const char* g : {"sdisp", "rainpause", "ekin", "tsbb", "qdsu"})
            t += std::string(g) + ".asc grid\n" + grid_code + " write code\n";
        t += codes + " zone codes\n" + ParA + " ParA\n" + readgrid + " readgrid\n";
        return t;
    }
};

inline const char* const kSiltingUpLanduses =
    "[landuse_table]\n2 land uses\n"
    " 1 field { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 45;\n"
    "   JulDays = 1 100 200 366; Albedo = 0.2 0.2 0.2 0.2; rsc = 50 50 50 50; LAI = 1 1 1 1;\n"
    "   Z0 = 0.1 0.1 0.1 0.1; VCF = 0.5 0.5 0.5 0.5; RootDepth = 1 1 1 1; AltDep = 0 0 0 0;\n"
    "   SR_ResidCovrg = 0 0 0 0; SoilTillage = 120, 250; }\n"
    " 2 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
    " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n"
    "[soil_table]\n";

class siltingup_model : public memory_handling {
public:
    static constexpr float kNodata = -9999.0f;

    siltingup_model() {
        table = NewGridTable();
        zone_grid = Grid("zone_grid", 0.0f);
        int code = 1;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) zone_grid[r][c] = r == 1 && c == 1 ? kNodata : static_cast<float>(code++);
        // First and last domain column of each row, counted from row 1: row 1 starts at column 2
        // because cell 1,1 is outside.
        extents[1] = {2, 3};
        extents[2] = extents[3] = {1, 3};
        for (int z = 1; z <= 8; ++z) {
            code_index[z] = z;
            zones[z].zonenwert = z;
            zones[z].rel = 0.125;
        }
        ReadLanduses();
        // The soil_types grid holds the index into this list; slot 0 is no soil type, so the loam
        // sits at 1.
        soils.assign(2, soil_class{});
        soils[0].code = 1;
        soils[1].code = 1;
        soils[1].name = "loam";
        const double loam[7] = {0.4, 0.4, 0.2, 0, 0, 0, 0};
        std::copy(loam, loam + 7, soils[1].GrainSizeDist);
    }
    ~siltingup_model() override {
        for (float** g : own_) FreeMatrix(g, 1, 3, 1, 3);
        // Entries that still point at one of our grids are emptied, so the table handed to
        // DeleteGridTable holds no pointer to a freed grid.
        for (int k = 1; k < gridmaxanzahl; ++k)
            for (float** g : own_)
                if (table[k].grid == g) table[k] = gridinfo_entry{};
        DeleteGridTable(table);
        fq::DeleteLanduseTable(landuses);
    }
    // The destructor frees the grids, the table and the land uses, so a copy would free them
    // twice.
    siltingup_model(const siltingup_model&) = delete;
    siltingup_model& operator=(const siltingup_model&) = delete;

    // A grid of ours under label in the first free entry, every cell value.
    float** Grid(const std::string& label, float value) {
        float** g = matrix<float>(1, 3, 1, 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) g[r][c] = value;
        // Entry 0 is left out here and in both searches below, which lets IndexOf return 0 for a
        // label that is not registered.
        int k = 1;
        while (table[k].label) ++k;
        table[k].label = label;
        table[k].grid = g;
        table[k].file_name = label + ".asc";
        own_.push_back(g);
        return g;
    }
    float** Registered(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (table[k].label && *table[k].label == label) return table[k].grid;
        return nullptr;
    }
    int IndexOf(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (table[k].label && *table[k].label == label) return k;
        return 0;
    }

    // The context receives pointers to this object's arrays, so the model must outlive the class
    // built on it. They are taken at the time of the call: a test that sets multilayer must do so
    // before Build.
    model_context Context(const std::string& control_file) const {
        model_context ctx = context_builder(control_file, {table, const_cast<int*>(code_index),
                                                           const_cast<zone_record*>(zones),
                                                           const_cast<row_extent*>(extents), 8, 8, 3, 3})
                                .Position(50.0f, 10.0f, 15.0f)
                                .Cellsize(1000.0f)
                                .OutputInterval(24)
                                .EndDate(2000, 12, 31, 24);
        ctx.landuse_table = landuses;
        ctx.soil_table = const_cast<soil_class*>(soils.data());
        ctx.multilayer_table = multilayer;
        return ctx;
    }

    gridinfo_entry* table = nullptr;
    float** zone_grid = nullptr;
    int code_index[9] = {};
    zone_record zones[9];
    row_extent extents[4];
    landuse_class* landuses = nullptr;
    std::vector<soil_class> soils;
    multilayer_landuse_class* multilayer = nullptr;  // none: one layer

private:
    void ReadLanduses() {
        std::ostringstream log;
        modelobject reader(log, "landuse.cntrl");
        // The reader takes an open FILE, so the text goes through a temporary one. Without the
        // rewind it would start reading at the end of what was just written.
        reader.control_file = std::tmpfile();
        std::fputs(kSiltingUpLanduses, reader.control_file);
        std::rewind(reader.control_file);
        landuses = fq::ReadLanduseTable(reader, 2);
        std::fclose(reader.control_file);
        reader.control_file = nullptr;
    }
    std::vector<float**> own_;
};

struct SiltingUpFixture : ::testing::Test {
    ScratchDir dir;
    // Member initialisers run before the constructor body, so this still holds the folder the test
    // was started in.
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<siltingup_model> model;
    std::unique_ptr<siltingupclass> silt;
    float** landuse = nullptr;
    float** coverage = nullptr;
    float** rain = nullptr;
    float** storage = nullptr;

    SiltingUpFixture() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<siltingup_model>();
        model->Grid("[elevation_model]", 300.0f);
        landuse = model->Grid("landuse1", 1.0f);
        coverage = model->Grid("vegetation_coverage_degree1", 0.0f);
        model->Grid("soil_types", 1.0f);
        storage = model->Grid("SurfStorSiltingUp", 0.0f);
        rain = model->Grid("precipitation", 0.0f);
    }
    ~SiltingUpFixture() override {
        // Release and destruction of the class come first, while the table and grids it uses still
        // exist. The old folder is restored last, yet before dir is destroyed, so the scratch
        // folder is no longer the current one when it goes.
        if (silt) silt->Release();
        silt.reset();
        model.reset();
        std::filesystem::current_path(before);
    }

    // Builds the model from the section into silt, releasing the one
    // before; status 0 or the error code.
    int Build(const siltingup_section_text& s = {}) {
        if (silt) silt->Release();
        silt.reset();
        dir.Write("run.$$$", s.Text());
        int status = -1;
        // The constructor reads the section and reports through status. The object is kept after
        // an error too, so that a test can look at its members; the -1 exposes a constructor that
        // never sets status.
        silt = std::make_unique<siltingupclass>(status, os, nullptr, 100, "SiltingUpModel",
                                                model->Context((dir / "run.$$$").string()));
        return status;
    }
    float At(siltingup_grid g, int r, int c) const { return silt->grids[g].grid[r][c]; }
};

}  // namespace fqtest
