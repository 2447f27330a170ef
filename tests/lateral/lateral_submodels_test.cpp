#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "lateral/gwflow.h"
#include "lateral/surfrout.h"
#include "support/submodel_context.h"

namespace {

using Make = std::function<std::unique_ptr<teilmodellklasse>(int&, std::ostream&, const model_context&)>;

struct Case {
    const char* section;
    const char* what;
    Make make;
};

const Case kCases[] = {
    {"SurfaceRoutingModel", "surface routing model",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<surfaceroutingclass>(s, os, nullptr, 100, "SurfaceRoutingModel", c);
     }},
};

struct LateralFixture : fqtest::submodel_fixture {
    void Use(int method) { submodel_fixture::Use(method, 60); }
};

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
