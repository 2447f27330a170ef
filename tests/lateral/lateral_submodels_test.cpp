/*
 * With method 0 both lateral submodels still construct, but they ignore what their setters are
 * handed: the members read back null, so no runoff passes between the two.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lateral/gwflow.h"
#include "lateral/surfrout.h"
#include "support/submodel_context.h"

namespace {

struct LateralFixture : fqtest::submodel_fixture {
    void Use(int method) { submodel_fixture::Use(method, 60); }
};

TEST_F(LateralFixture, OffSurfaceRoutingHandsNoRunoffOnAndKeepsNothing) {
    Use(0);
    int status = -1;
    float v = 0.0f;
    // Valid pointers are handed in on purpose, so a null member shows that the setter dropped
    // them.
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

}  // namespace
