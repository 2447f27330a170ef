/*
 * Exercises the snow, evapotranspiration and irrigation submodels under two settings chosen
 * through Use(). With 0, linked arrays must be dropped, getters must return null and missing
 * routing pointers must be tolerated. With 1, irrigation must refuse each null routing pointer
 * with code 60 and an exact message in the shared stream os.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "support/submodel_context.h"
#include "support/thrown_code.h"
#include "surface/etpetr.h"
#include "surface/irrigate.h"
#include "surface/snowmod.h"

namespace {

using SurfaceFixture = fqtest::submodel_fixture;

TEST_F(SurfaceFixture, OffGettersAndSettersHandNothingOn) {
    Use(0);
    // Starting at -1 means the first check for 0 passes only if the constructor really wrote a
    // status.
    int status = -1;
    float g = 0.0f;
    // A non-null table, so a null member afterwards shows that the setter discarded its argument.
    float* rows[1] = {&g};
    schneemodellklasse snow(status, os, nullptr, 100, "snow_model", model->ctx);
    ASSERT_EQ(status, 0);
    snow.SetRadiationCorrection(rows);
    snow.SetQg(rows);
    EXPECT_EQ(snow.GetSolidSnowStorage(), nullptr);
    EXPECT_EQ(snow.Qg, nullptr);

    verdunstungsmodellklasse et(status, os, nullptr, 100, "evapotranspiration", model->ctx);
    ASSERT_EQ(status, 0);
    et.SetRadiationCorrection(rows);
    // Passes on the null storage checked above, so the three Compute calls must cope without snow
    // or radiation arrays.
    et.SetSolidSnowStorage(snow.GetSolidSnowStorage());
    et.ComputePotentialET(24, 1, 1, 2000);
    et.ComputeSnowEvaporation(24, 1, 1, 2000);
    et.ComputeRealET(24, 1, 1, 2000);
    EXPECT_EQ(et.radiation_correction, nullptr);

    irrigationclass irr(status, os, nullptr, 100, "irrigation", model->ctx, nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(irr.GetSurfaceWaterDemand(), nullptr);
    // Without routing the arrays are absent: no error while off.
    EXPECT_NO_THROW(irr.SetMaxirrig(nullptr, nullptr));
    EXPECT_NO_THROW(irr.SetRoutingTarget(nullptr));
    EXPECT_NO_THROW(irr.SetAbfrel(nullptr));
    EXPECT_NO_THROW(irr.LinkTracerStorage());
    snow.Release();
    et.Release();
    irr.Release();
}

TEST_F(SurfaceFixture, ActiveIrrigationNeedsEveryRoutingArray) {
    Use(1);
    int status = -1;
    irrigationclass irr(status, os, nullptr, 100, "irrigation", model->ctx, nullptr);
    // Stops here unless irrigation is active, because an inactive model accepts null pointers.
    ASSERT_EQ(irr.GetMethod(), 1);
    float v = 0.0f;
    float* row[1] = {&v};
    routing_target target;
    abfrel area;
    struct Call {
        std::function<void()> call;
        const char* message;
    };
    // The first two entries null one argument each, which ties each message to its own array.
    const Call calls[] = {
        {[&] { irr.SetMaxirrig(nullptr, row); },
         "if irrigation is modelled, also routing has to be modelled!\n(Adress of array maxirrig[] is NULL\n"},
        {[&] { irr.SetMaxirrig(row, nullptr); },
         "if irrigation is modelled, also routing has to be modelled!\n"
         "(Adress of array maxirrigFromReservoirs[] is NULL\n"},
        {[&] { irr.SetRoutingTarget(nullptr); },
         "if irrigation is modelled, also routing has to be modelled! \n(Adress of array routing-target is NULL)\n"},
        {[&] { irr.SetAbfrel(nullptr); },
         "if irrigation is modelled, also routing has to be modelled! \n(Adress of array abfrel is NULL)\n"},
    };
    for (const Call& c : calls) {
        // Messages accumulate in os, so without this reset the second comparison would also see
        // the first text.
        os.str("");
        EXPECT_THROWS_CODE(c.call(), 60);
        EXPECT_EQ(os.str(), c.message);
    }
    // The same setters accept valid pointers, so the throws above stem from the nulls alone.
    EXPECT_NO_THROW(irr.SetMaxirrig(row, row));
    EXPECT_NO_THROW(irr.SetRoutingTarget(&target));
    EXPECT_NO_THROW(irr.SetAbfrel(&area));
}

}  // namespace
