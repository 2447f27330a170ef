#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "framework/tracer_info.h"
#include "lateral/gwflow.h"
#include "lateral/siltingup.h"
#include "lateral/surfrout.h"
#include "support/run_program.h"
#include "support/submodel_context.h"

namespace {

using Make = std::function<std::unique_ptr<teilmodellklasse>(int&, std::ostream&, const model_context&)>;

struct Case {
    const char* section;
    const char* unit;
    const char* what;
    Make make;
};

const Case kCases[] = {
    {"groundwater_flow", "gwflow", "groundwater model",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<gwflowclass>(s, os, nullptr, 100, "groundwater_flow", c, nullptr);
     }},
    {"SurfaceRoutingModel", "surfrout", "surface routing model",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<surfaceroutingclass>(s, os, nullptr, 100, "SurfaceRoutingModel", c);
     }},
    {"SiltingUpModel", "siltingup", "silting-up model",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<siltingupclass>(s, os, nullptr, 100, "SiltingUpModel", c);
     }},
};

struct LateralFixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    std::unique_ptr<fqtest::submodel_model> model;
    void Use(int method) {
        dir.Write("run.$$$", fqtest::SubmodelSections(method, 60));
        model = std::make_unique<fqtest::submodel_model>((dir / "run.$$$").string());
    }
};

TEST_F(LateralFixture, SwitchedOffModulesConstructAndDoNothing) {
    Use(0);
    tracer_info tracers[2];
    tracers[1].name = "tri";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.section);
        os.str("");
        int status = -1;
        auto m = c.make(status, os, model->ctx);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(os.str().rfind(std::string("file ") + c.unit + ", compiled at ", 0), 0u) << os.str();
        EXPECT_EQ(m->GetMethod(), 0);
        EXPECT_EQ(m->GetTimeStep(), 60);
        EXPECT_EQ(m->control_file, nullptr);
        status = -1;
        m->SetupTracers(status, 1, tracers, nullptr, 100);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(model->table[2].label);
        os.str("");
        m->Step(1, 1, 1, 2000);
        EXPECT_EQ(os.str(), "");
        m->ReleaseTracers();
        m->Release();
    }
}

TEST_F(LateralFixture, SwitchedOnModulesAreRefusedNamingTheirSection) {
    Use(2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.section);
        os.str("");
        int status = -1;
        auto m = c.make(status, os, model->ctx);
        EXPECT_EQ(status, 104);
        EXPECT_NE(os.str().find(std::string("[") + c.section + "]: the " + c.what +
                                " (method 2) is not supported yet\n"),
                  std::string::npos)
            << os.str();
        EXPECT_EQ(m->control_file, nullptr);
    }
}

TEST_F(LateralFixture, OffSurfaceRoutingHandsNoRunoffOnAndKeepsNothing) {
    Use(0);
    int status = -1;
    float v = 0.0f;
    float* row[1] = {&v};
    surfaceroutingclass sr(status, os, nullptr, 100, "SurfaceRoutingModel", model->ctx);
    sr.SetQBb(row);
    sr.SetKelsqd(&v);
    sr.SetKelsqi(&v);
    EXPECT_EQ(sr.GetQg(), nullptr);
    EXPECT_EQ(sr.QBb, nullptr);
    gwflowclass gw(status, os, nullptr, 100, "groundwater_flow", model->ctx, nullptr);
    riverflow_record rf[2];
    gw.SetQg(row);
    gw.SetRiverflowTable(rf);
    EXPECT_EQ(gw.Qg, nullptr);
    EXPECT_EQ(gw.riverflow, nullptr);
    sr.Release();
    gw.Release();
}

TEST_F(LateralFixture, ActiveSurfaceRoutingWithoutRunoffIsError57) {
    Use(1);
    int status = -1;
    surfaceroutingclass sr(status, os, nullptr, 100, "SurfaceRoutingModel", model->ctx);
    os.str("");
    EXPECT_THROW(
        try { sr.GetQg(); } catch (int code) {
            EXPECT_EQ(code, 57);
            throw;
        },
        int);
    EXPECT_NE(os.str().find("Qg"), std::string::npos);
}

}  // namespace
