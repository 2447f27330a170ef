/*
 * Turns a set of section values into control-file text and builds a snow model from it, over grids
 * that the tests fill by hand. A test changes values in the text struct, adds the grids its case
 * needs, calls Build and then steps the model. Grids that the set-up looks for must be there
 * before Build. The grid pointers are borrowed from the submodel model, so AddGrids makes earlier
 * ones invalid.
 */
#pragma once
// A switched-on snow model over the 3 x 3 submodel grid (zone 1 in columns
// 1 and 2, zone 2 in column 3, cell 1,1 outside): its sections line by
// line and the meteorological grids as the test registers them. Runs in a
// scratch folder, where its output goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/submodel_context.h"
#include "surface/snowmod.h"

namespace fqtest {

struct snow_section_text {
    std::string time_step = "1440";
    std::string method = "1";
    std::string transzone = "0";
    std::string T0R = "0";
    std::string T0 = "0";
    std::string CWH = "0.1";
    std::string CRFR = "1";
    std::string C0 = "3";
    std::string statistics_code = "0";
    std::string readgrid = "0";
    std::string glacier_method = "1";
    std::string kice = "1";
    std::string initial_ice = "1";
    bool glacier_section = false;

    std::string Text() const {
        std::string t = "[snow_model]\n1 flow control parameter\n" + time_step + " time interval\n";
        t += method + " method\n" + transzone + " transzone\n" + T0R + " T0R\n" + T0 + " T0\n" + CWH + " CWH\n" +
             CRFR + " CRFR\n" + C0 + " C0\n2 C1\n0.5 C2\n0.01 z0\n2 RMFMIN\n4 RMFMAX\n0.4 ALBsnow_min\n"
             "0.9 ALBsnow_max\n";
        // The stem rain gives three lines: "rain.grd grid", "0 write code" and "rain.stat 0
        // statistics". Albedo below has the statistics line alone.
        for (const char* stem : {"rain", "snow", "days", "age"})
            t += std::string(stem) + ".grd grid\n0 write code\n" + stem + ".stat " + statistics_code + " statistics\n";
        t += "albedo.stat " + statistics_code + " albedo statistics\n";
        for (const char* stem : {"outflow", "meltonly"})
            t += std::string(stem) + ".grd grid\n0 write code\n" + stem + ".stat " + statistics_code + " statistics\n";
        t += "ssnow.grd solid\n0 write code\nsliq.grd liquid\n0 write code\nstorage.stat " + statistics_code +
             " storage statistics\nssto.grd total\n0 write code\n" + readgrid + " readgrid\n";
        // Goes with a registered ice_firn grid; a test sets both or neither.
        if (glacier_section) {
            t += "[ice_firn]\n" + glacier_method + " glacier method\n7 DDFice\n5 DDFfirn\n4 DDFsnow\n2 MF\n"
                 "0.001 Aice_min\n0.003 Aice_max\n0.0005 Asnow_min\n0.0015 Asnow_max\n" + kice + " kice_els\n"
                 "1 kfirn_els\n1 ksnow_els\n" + initial_ice + " initial Qice_els\n0 initial Qfirn_els\n"
                 "0 initial Qsnow_els\nfirn.grd firn grid\n0 write code\nqfirn.stat " + statistics_code +
                 " qfirn\nice.grd ice grid\n0 write code\nqice.stat " + statistics_code + " qice\nqglac.stat " +
                 statistics_code + " qglac\n";
        }
        return t;
    }
};

struct snow_model {
    // Declared first and so destroyed last, after the destructor has left the folder and freed
    // what used it.
    ScratchDir dir;
    // Initialised before the constructor body changes the working directory, so it holds the
    // folder to return to.
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<submodel_model> model;
    std::unique_ptr<schneemodellklasse> snow;
    float** temperature = nullptr;
    float** precipitation = nullptr;
    float** albedo = nullptr;
    float** night = nullptr;

    snow_model() {
        std::filesystem::current_path(dir.path());
        model = std::make_unique<submodel_model>((dir / "run.$$$").string());
        AddGrids(true);
    }
    // The grids of the other components, anew; the night temperature only
    // when asked for.
    void AddGrids(bool with_night) {
        model->FreeGrids();
        model->AddGrid("elevation", 500.0f);
        temperature = model->AddGrid("temperature", 0.0f);
        precipitation = model->AddGrid("precipitation", 0.0f);
        albedo = model->AddGrid("albedo", 0.2f);
        model->AddGrid("landuse1", -9999.0f);  // no land-use table
        model->AddGrid("wind_speed", 2.0f);
        model->AddGrid("vapor_pressure", 6.0f);
        // Null without a night grid, so Fill(night, ...) needs AddGrids(true) first.
        night = with_night ? model->AddGrid("temperature_night", 0.0f) : nullptr;
    }
    // The snow model goes before the submodel model whose context it was built with. It is null if
    // the test never called Build.
    virtual ~snow_model() {
        if (snow) snow->Release();
        snow.reset();
        model.reset();
        std::filesystem::current_path(before);
    }

    // May be called again within a test: the earlier model is released first. The file must be
    // written before the constructor runs, and status starts at -1 so that a 0 can only come from
    // the constructor.
    int Build(const snow_section_text& s) {
        if (snow) snow->Release();
        snow.reset();
        dir.Write("run.$$$", s.Text());
        int status = -1;
        snow = std::make_unique<schneemodellklasse>(status, os, nullptr, 100, "snow_model", model->ctx);
        return status;
    }
    // Rows and columns count from 1, and cell 1,1 outside the domain is filled too.
    void Fill(float** g, float v) {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) g[r][c] = v;
    }
};

// GoogleTest makes a new object for each test, so no grid, file or message carries over to the
// next.
struct SnowFixture : ::testing::Test, snow_model {};

}  // namespace fqtest
