#pragma once
// A switched-on interception model over the 3 x 3 submodel grid (zone 1 in
// columns 1 and 2, zone 2 in column 3, cell 1,1 outside), with the grids of
// the other components as the test registers them: 10 mm of precipitation,
// land use 1 with leaf area index 3 and cover 0.8 in every layer, potential
// transpiration 0.5 mm and potential interception evaporation 2 mm. Land
// use 1 gives no capacity (SIdicke 0.35 mm holds), land use 2 gives 0.2 mm.
// Runs in a scratch folder, where its output goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/landuse_class.h"
#include "control/multilayer_landuse_class.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "surface/interzep.h"

namespace fqtest {

// Lines 3..14 of [interception_model].
struct interception_section_text {
    std::string method = "1";
    std::string throughfall = "tf.grd";
    std::string evaporation = "ei.grd";
    std::string storage = "si.grd";
    std::string statistics_code = "0";
    std::string sidicke = "0.35";
    std::string readgrid = "0";

    std::string Text() const {
        std::string t = "[interception_model]\n1 flow control parameter\n1440 time interval\n" + method + " method\n";
        for (const std::string* name : {&throughfall, &evaporation, &storage}) {
            const std::string stem = name->substr(0, name->find('.'));
            t += *name + " grid\n0 write code\n" + stem + ".stat " + statistics_code + " statistics\n";
        }
        return t + sidicke + " SIdicke\n" + readgrid + " readgrid\n";
    }
};

struct interception_model {
    ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    std::unique_ptr<interzeptionsmodellklasse> ic;
    std::vector<multilayer_landuse_class> multilayer;
    std::vector<landuse_class> landuse;
    int layers = 1;

    interception_model() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
        landuse.resize(3);
        landuse[0].SetCode(2);
        for (int k = 1; k <= 2; ++k)
            landuse[static_cast<std::size_t>(k)].ParseBlock(
                os,
                " " + std::to_string(k) +
                    " x { method = VariableDayCount; RootDist = 1; TReduWet = 1; HReduDry = 1; JulDays = 1 366;"
                    " Albedo = 1 2; rsc = 1 2; LAI = 1 2; Z0 = 1 2; VCF = 1 2; RootDepth = 1 2; AltDep = 0 0;" +
                    (k == 2 ? " IntercepCap = 0.2;" : "") + " }",
                "VariableDayCount");
        model->ctx.landuse_table = landuse.data();
        Grid("precipitation", 10.0f);
        Grid("[elevation_model]", 500.0f);
        Grid("pot_transpiration0", 0.5f);
        Grid("potential_InterceptionEvap0", 2.0f);
        Grid("real_transpiration0", 0.0f);
        LayerGrids(1);
    }
    virtual ~interception_model() {
        if (ic) {
            ic->ReleaseTracers();
            ic->Release();
        }
        ic.reset();
        model.reset();
        std::filesystem::current_path(before);
    }

    float** Grid(const std::string& label, float value) { return model->AddGrid(label, value); }
    float** Layer(const char* stem, int k) const { return Registered(stem + std::to_string(k)); }

    // One more vegetation layer below the others, in the multilayer table.
    void AddLayer() {
        LayerGrids(++layers);
        multilayer.assign(2, multilayer_landuse_class{});
        multilayer[1].layer_count = layers;
        model->ctx.multilayer_table = multilayer.data();
    }
    void LayerGrids(int layer) {
        const std::string k = std::to_string(layer);
        Grid("landuse" + k, 1.0f);
        Grid("leaf_area_index" + k, 3.0f);
        Grid("vegetation_coverage_degree" + k, 0.8f);
        Grid("pot_transpiration" + k, 0.5f);
        Grid("potential_InterceptionEvap" + k, 2.0f);
        Grid("real_transpiration" + k, 0.0f);
    }

    // Builds the model from the section into ic, releasing the one before;
    // status 0 or the error code.
    int Build(const interception_section_text& s = {}) {
        if (ic) {
            ic->ReleaseTracers();
            ic->Release();
        }
        ic.reset();
        dir.Write("run.$$$", s.Text());
        int status = -1;
        ic = std::make_unique<interzeptionsmodellklasse>(status, os, nullptr, 100, "interception_model", model->ctx);
        return status;
    }

    float** Registered(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) return model->table[k].grid;
        return nullptr;
    }
    int EntryOf(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) return k;
        return 0;
    }
    void Step() { ic->Step(24, 1, 6, 2000); }
};

struct InterceptionFixture : ::testing::Test, interception_model {};

}  // namespace fqtest
