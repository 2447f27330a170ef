#pragma once
// A switched-on evapotranspiration model over the 3 x 3 submodel grid (zone
// 1 in columns 1 and 2, zone 2 in column 3, cell 1,1 outside): its section
// text line by line, and the grids of the other components as the test
// registers them. Runs in a scratch folder, where its output goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/multilayer_landuse_class.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "surface/etpetr.h"

namespace fqtest {

// The [evapotranspiration] section; each field is the text of its line(s).
struct et_section_text {
    std::string time_step = "1440";
    std::string method = "2";
    std::string PEC = "1 1 1 1 1 1 1 1 1 1 1 1";
    std::string fh = "0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3";
    std::string fk = "1.0";
    std::string statistics_code = "0";
    std::string c = "0.2 0.3 0.3 0.2";
    std::string CS = "0.072 -0.808 1.749 -0.239";
    std::string ab = "0.75 0.05";
    std::string h = "1000";
    std::string amplitude = "5 5 6 7 8 9 9 9 8 7 6 5";
    std::string share = "0.7 0.1";
    std::string lake_section;  // appended as it stands

    std::string Text() const {
        std::string t = "[evapotranspiration]\n1 flow control parameter\n" + time_step + " time interval\n";
        t += method + " method\n" + PEC + "\n" + fh + "\n" + fk + " coast factor\n";
        for (const char* stem : {"etp", "etr", "evap", "evar", "snow", "eip"})
            t += std::string(stem) + ".grd grid\n0 write code\n" + stem + ".stat " + statistics_code + " statistics\n";
        t += "rgex.stat " + statistics_code + " radiation statistics\n";
        t += c + " c0..c3\n" + CS + " CS0..CS3\n" + ab + " a b\n" + h + " h\n" + amplitude + " amplitudes\n" + share +
             " day share, dtj\n";
        return t + lake_section;
    }
};

struct et_model {
    ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    std::unique_ptr<verdunstungsmodellklasse> et;
    std::vector<multilayer_landuse_class> multilayer;

    et_model() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
        Grid("temperature", 20.0f);
        Grid("landuse1", 1.0f);
    }
    virtual ~et_model() {
        if (et) et->Release();
        et.reset();
        model.reset();
        std::filesystem::current_path(before);
    }

    // A grid of ours under label in the first free entry, every cell value.
    float** Grid(const std::string& label, float value) { return model->AddGrid(label, value); }

    // Vegetation of `layers` layers in the multilayer table.
    void UseLayers(int layers) {
        multilayer.assign(2, multilayer_landuse_class{});
        multilayer[1].layer_count = layers;
        model->ctx.multilayer_table = multilayer.data();
    }

    // Builds the model from the section into et, releasing the one before;
    // status 0 or the error code.
    int Build(const et_section_text& s) {
        if (et) et->Release();
        et.reset();
        dir.Write("run.$$$", s.Text());
        int status = -1;
        et = std::make_unique<verdunstungsmodellklasse>(status, os, nullptr, 100, "evapotranspiration", model->ctx);
        return status;
    }

    float** Registered(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && *model->table[k].label == label) return model->table[k].grid;
        return nullptr;
    }
};

struct EtFixture : ::testing::Test, et_model {};

}  // namespace fqtest
