/*
 * Builds a surface routing model in memory for tests, without the control file and submodels of a
 * whole run. surfrout_model owns the grids, zone tables and land uses and hands them out through a
 * model context; SurfaceRoutingFixture owns that model, the scratch folder and the routing object
 * built on them. A test usually calls Grids, changes some cells, then calls Build, and after it
 * Wire and SetUp, which both need the routing object. The routing object has to go before the
 * grids it uses, and Drop sees to that.
 */
#pragma once
// A switched-on surface routing model over a small grid (10 x 10 unless
// told) of 10 m cells in one zone unless told: its section text, the grids
// it looks up, registered by hand as the control file's grids and the
// earlier submodels would, and a land-use table of one land use with the
// Strickler value 20. Runs in a scratch folder, where its output goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/modelobject.h"
#include "framework/tracer_info.h"
#include "lateral/surfrout.h"
#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace fqtest {

// The [SurfaceRoutingModel] section; each field is the text of its line.
struct surfrout_section_text {
    // The fields are strings, so a test can also put malformed text in a line.
    std::string flowpath = "1";
    std::string statistics_code = "0";
    std::string stack_code = "0";
    std::string velocity_error = "1e-7";
    std::string velocity_steps = "100";
    std::string min_substep = "60";
    std::string max_substep = "3600";
    std::string concentration = "1";
    std::string readgrid = "0";
    std::string time_step = "60";
    std::string method = "1";

    // The order of the lines is that of the section, not of the fields: method and time_step come
    // first. statistics_code serves four grids and stack_code both stacks.
    std::string Text() const {
        std::string t = "[SurfaceRoutingModel]\n" + method + " flow control parameter\n";
        t += time_step + " time interval\n";
        t += flowpath + " method for flowpath-calculation\n";
        for (const char* s : {"qdsr", "qisr", "qbsr", "qgsr"})
            t += std::string(s) + ".stat " + statistics_code + " statistics\n";
        t += "velocity.stk velocity stack\n" + stack_code + " write code\n";
        t += "fluxes.stk fluxes stack\n" + stack_code + " write code\n";
        t += "1e-4 anl error\n10 anl steps\n" + velocity_error + " velocity error\n" + velocity_steps +
             " velocity steps\n" + min_substep + " min substep\n" + max_substep + " max substep\n";
        t += "0 min crop depth\n" + concentration + " concentration factor\n" + readgrid + " readgrid\n";
        return t;
    }
};

// The land use has code 1, the value Grids puts in every cell of landuse1. JulDays names four
// days, so each seasonal list has four values.
inline const char* const kSurfroutLanduses =
    "[landuse_table]\n1 land uses\n"
    " 1 grass { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 45;\n"
    "   JulDays = 1 100 200 366; Albedo = 0.2 0.2 0.2 0.2; rsc = 50 50 50 50; LAI = 1 1 1 1;\n"
    "   Z0 = 0.1 0.1 0.1 0.1; VCF = 0.5 0.5 0.5 0.5; RootDepth = 1 1 1 1; AltDep = 0 0 0 0;\n"
    "   SR_cultivation = other; SR_K_ST = 20; }\n";

class surfrout_model : public memory_handling {
public:
    static constexpr float kNodata = -9999.0f;
    static constexpr float kCell = 10.0f;

    // zone(r, c) gives the zone code of a cell (nodata outside the domain);
    // codes run 1..zones.
    surfrout_model(int rows = 10, int cols = 10, int zones = 1,
                   const std::function<float(int, int)>& zone = [](int, int) { return 1.0f; })
        : nrows(rows), ncols(cols), number_of_zones(zones) {
        // The table has to exist before the first call of Grid, which enters the new grid in it.
        table = NewGridTable();
        zone_grid = Grid("zone_grid", 0.0f);
        extents.assign(static_cast<std::size_t>(rows) + 1, row_extent{});
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) zone_grid[r][c] = zone(r, c);
            // The extent spans the whole row even where zone() gives nodata, so cells outside the
            // domain lie within it.
            extents[static_cast<std::size_t>(r)] = {1, cols};
        }
        // Codes count from 1, hence one entry more than there are zones. Code and index are the
        // same number.
        code_index.assign(static_cast<std::size_t>(zones) + 1, 0);
        zone_table.assign(static_cast<std::size_t>(zones) + 1, zone_record{});
        for (int z = 1; z <= zones; ++z) {
            code_index[static_cast<std::size_t>(z)] = z;
            zone_table[static_cast<std::size_t>(z)].zonenwert = z;
            // Zones get equal shares whatever their number of cells: 0.25 each for four zones.
            zone_table[static_cast<std::size_t>(z)].rel = 1.0 / zones;
        }
        ReadLanduses();
    }
    ~surfrout_model() override {
        // Entries pointing to our grids are emptied before the grids are freed, so the table holds
        // no dangling pointer when it is deleted. Entries with other grids stay as they are.
        for (int k = 1; k < gridmaxanzahl; ++k)
            for (float** g : own_)
                if (table[k].grid == g) table[k] = gridinfo_entry{};
        for (float** g : own_) FreeMatrix(g, 1, nrows, 1, ncols);
        DeleteGridTable(table);
        fq::DeleteLanduseTable(landuses);
    }
    surfrout_model(const surfrout_model&) = delete;
    surfrout_model& operator=(const surfrout_model&) = delete;

    // A grid of ours under label in the first free entry, every cell value.
    float** Grid(const std::string& label, float value) {
        float** g = matrix<float>(1, nrows, 1, ncols);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) g[r][c] = value;
        // The search starts at 1, which leaves 0 free as the "not found" of IndexOf. A label is
        // not checked for duplicates: a second grid of that name gets its own entry, and IndexOf
        // finds the first.
        int k = 1;
        while (table[k].label) ++k;
        table[k].label = label;
        table[k].grid = g;
        table[k].file_name = label + ".asc";
        // own_ holds the ownership; the table and the returned pointer only borrow the grid.
        own_.push_back(g);
        return g;
    }
    int IndexOf(const std::string& label) const {
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (table[k].label && *table[k].label == label) return k;
        return 0;
    }
    float** Registered(const std::string& label) const {
        const int k = IndexOf(label);
        return k > 0 ? table[k].grid : nullptr;
    }

    // The context carries pointers into this object's vectors, so the object must outlive its
    // users and the vectors must not be resized meanwhile.
    model_context Context(const std::string& control_file) {
        model_context ctx = context_builder(control_file, {table, code_index.data(), zone_table.data(),
                                                           extents.data(), number_of_zones, number_of_zones,
                                                           nrows, ncols})
                                .Position(50.0f, 10.0f, 15.0f)
                                .Cellsize(kCell)
                                .OutputInterval(24)
                                .EndDate(2000, 12, 31, 24);
        ctx.landuse_table = landuses;
        return ctx;
    }

    int nrows, ncols, number_of_zones;
    gridinfo_entry* table = nullptr;
    float** zone_grid = nullptr;
    std::vector<int> code_index;
    std::vector<zone_record> zone_table;
    std::vector<row_extent> extents;
    landuse_class* landuses = nullptr;

private:
    void ReadLanduses() {
        std::ostringstream log;
        modelobject reader(log, "landuse.cntrl");
        // The reader wants a stream, so the text goes through a temporary file, which vanishes
        // when closed. The rewind is needed between writing and reading.
        reader.control_file = std::tmpfile();
        std::fputs(kSurfroutLanduses, reader.control_file);
        std::rewind(reader.control_file);
        landuses = fq::ReadLanduseTable(reader, 1);
        std::fclose(reader.control_file);
        // The reader must not be left with a pointer to the closed stream.
        reader.control_file = nullptr;
    }
    std::vector<float**> own_;
};

// The grids of the model's inputs, all in place before it is built: a
// plane falling toward row 1 with a slope of 1 %, and no river.
struct SurfaceRoutingFixture : ::testing::Test {
    ScratchDir dir;
    // Taken while the members are initialised, before the constructor body changes the folder.
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    std::unique_ptr<surfrout_model> model;
    std::unique_ptr<surfaceroutingclass> sr;
    float **elevation = nullptr, **storage = nullptr, **directflow = nullptr, **interflow = nullptr,
          **river_depth = nullptr, **river_width = nullptr, **flow_times = nullptr;

    SurfaceRoutingFixture() { std::filesystem::current_path(dir.path()); }
    ~SurfaceRoutingFixture() override {
        // The routing object goes first, then the grids it points to. The old folder is restored
        // before dir is destroyed, which happens after this body.
        Drop();
        model.reset();
        std::filesystem::current_path(before);
    }

    void Grids(std::unique_ptr<surfrout_model> m = std::make_unique<surfrout_model>()) {
        // Replacing the model frees the old grids, so pointers a test saved from an earlier call
        // are dead afterwards.
        Drop();
        model = std::move(m);
        elevation = model->Grid("[elevation_model]", 0.0f);
        for (int r = 1; r <= model->nrows; ++r)
            for (int c = 1; c <= model->ncols; ++c) elevation[r][c] = 100.0f + 0.1f * static_cast<float>(r);
        model->Grid("landuse1", 1.0f);
        model->Grid("vegetation_coverage_degree1", 0.0f);
        model->Grid("soil_types", 1.0f);
        storage = model->Grid("SurfStorSiltingUp", 0.0f);
        directflow = model->Grid("directflow", 0.0f);
        interflow = model->Grid("interflow", 0.0f);
        river_depth = model->Grid("river_depth", 0.0f);
        river_width = model->Grid("river_width", 0.0f);
        model->Grid("river_links", 0.0f);
        flow_times = model->Grid("flow_times", 1.0f);
    }
    void Drop() {
        // Release has to come before the destructor; with nothing built, both steps do nothing.
        if (sr) sr->Release();
        sr.reset();
    }
    // Builds the model (of class M) from the section into sr; status 0 or
    // the error code.
    template <class M = surfaceroutingclass>
    int Build(const surfrout_section_text& s = {}) {
        Drop();
        // An existing model is kept, with whatever its grids hold by then; only a test that never
        // called Grids gets the default one.
        if (!model) Grids();
        dir.Write("run.$$$", s.Text());
        // The constructor reports through this reference. sr is set even when the status is an
        // error, so Drop still releases it.
        int status = -1;
        sr = std::make_unique<M>(status, os, nullptr, 100, "SurfaceRoutingModel",
                                 model->Context((dir / "run.$$$").string()));
        return status;
    }
    // The soil model's arrays as the driver hands them over: baseflow 0 and
    // both recession constants k minutes, for every zone.
    void Wire(float k = 1e-3f, int tracers = 0) {
        const auto zones = static_cast<std::size_t>(model->number_of_zones) + 1;
        qbb_rows.assign(static_cast<std::size_t>(tracers) + 1, std::vector<float>(zones, 0.0f));
        qbb.clear();
        // The row pointers are taken after the assign above, which may move the rows.
        for (auto& r : qbb_rows) qbb.push_back(r.data());
        kd.assign(zones, k);
        ki.assign(zones, k);
        sr->SetQBb(qbb.data());
        sr->SetKelsqd(kd.data());
        sr->SetKelsqi(ki.data());
    }
    // Members rather than locals of Wire, so the arrays live on after the setters got their
    // addresses. The first index is the tracer from 0, the second the zone code.
    std::vector<std::vector<float>> qbb_rows;
    std::vector<float*> qbb;
    std::vector<float> kd, ki;
    // The parameters make this a different function from the SetUp() of ::testing::Test: it hides
    // that one without overriding it. The framework therefore never runs it, and a test has to
    // call it itself.
    int SetUp(int tracers = 0, tracer_info* info = nullptr) {
        int status = -1;
        sr->SetupTracers(status, tracers, info, nullptr, 100);
        return status;
    }
};

}  // namespace fqtest
