// Every time-step submodel switched off in its section: it builds, reads
// nothing past its time step, and its step and compute calls print nothing
// and leave every grid as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/tracer_info.h"
#include "lateral/gwflow.h"
#include "lateral/siltingup.h"
#include "lateral/surfrout.h"
#include "meteo/expokorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"
#include "support/submodel_context.h"
#include "surface/etpetr.h"
#include "surface/interzep.h"
#include "surface/irrigate.h"
#include "surface/snowmod.h"

namespace {

using Make = std::function<std::unique_ptr<teilmodellklasse>(int&, std::ostream&, const model_context&)>;
using Compute = std::function<void(teilmodellklasse&)>;

// The cast is unchecked: a compute function may only name the type that the make function of the
// same entry builds, otherwise the behaviour is undefined.
template <class T>
T& As(teilmodellklasse& m) {
    return static_cast<T&>(m);
}

// One submodel of the table. The test builds it with make, compares the printed text with section
// and unit, and runs compute right after Step.
struct Case {
    const char* section;
    const char* unit;  // the build line's file; none when it is printed only for the module on
    Make make;
    Compute compute;  // the compute calls beside Step, null when there are none
};

// An entry gives its section name twice, as the text the test looks for and as the constructor's
// argument; both must stay the same.
const Case kCases[] = {
    {"radiation_correction", nullptr,
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<expokorrklasse>(s, os, nullptr, 100, "radiation_correction", c);
     },
     nullptr},
    {"evapotranspiration", "etpetr",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<verdunstungsmodellklasse>(s, os, nullptr, 100, "evapotranspiration", c);
     },
     [](teilmodellklasse& m) {
         auto& et = As<verdunstungsmodellklasse>(m);
         // The three calls take the same arguments as the test's Step call, so they concern the
         // same time step.
         et.ComputePotentialET(24, 1, 1, 2000);
         et.ComputeSnowEvaporation(24, 1, 1, 2000);
         et.ComputeRealET(24, 1, 1, 2000);
     }},
    {"snow_model", "snowmod",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<schneemodellklasse>(s, os, nullptr, 100, "snow_model", c);
     },
     nullptr},
    {"interception_model", "interzep",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<interzeptionsmodellklasse>(s, os, nullptr, 100, "interception_model", c);
     },
     nullptr},
    {"SiltingUpModel", "siltingup",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<siltingupclass>(s, os, nullptr, 100, "SiltingUpModel", c);
     },
     nullptr},
    {"unsatzon_model", "unsatzon",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<unsatzonmodellklasse>(s, os, nullptr, 100, "unsatzon_model", c, nullptr);
     },
     [](teilmodellklasse& m) {
         auto& soil = As<unsatzonmodellklasse>(m);
         soil.CalcMaxPumping();
         soil.ApplyExternalGWTable(60);
     }},
    {"SurfaceRoutingModel", "surfrout",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<surfaceroutingclass>(s, os, nullptr, 100, "SurfaceRoutingModel", c);
     },
     nullptr},
    {"irrigation", "irrigate",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<irrigationclass>(s, os, nullptr, 100, "irrigation", c, nullptr);
     },
     nullptr},
    {"groundwater_flow", "gwflow",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<gwflowclass>(s, os, nullptr, 100, "groundwater_flow", c, nullptr);
     },
     nullptr},
    {"routing_model", "abfluss",
     [](int& s, std::ostream& os, const model_context& c) {
         return std::make_unique<abflussmodellklasse>(s, os, nullptr, 100, "routing_model", c, 0, nullptr);
     },
     nullptr},
};

struct OffSubmodels : fqtest::submodel_fixture {
    // Counts the slots whose label is set. Slot 0 is left out here and in Cells.
    int Registered() const {
        int n = 0;
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label) ++n;
        return n;
    }
    // The cells of every registered grid.
    std::vector<float> Cells() const {
        // Values are appended by slot, row and column, nine per grid, so a grid added or dropped
        // between two calls changes the length and shows up as a difference too. A labelled slot
        // without a grid is skipped. A NaN cell would make even unchanged vectors unequal.
        std::vector<float> v;
        for (int k = 1; k < gridmaxanzahl; ++k)
            if (model->table[k].label && model->table[k].grid != nullptr)
                for (int r = 1; r <= 3; ++r)
                    for (int c = 1; c <= 3; ++c) v.push_back(model->table[k].grid[r][c]);
        return v;
    }
};

TEST_F(OffSubmodels, BuildAndTheirStepsChangeNothing) {
    Use(0, 60);
    model->AddMeteoGrids();
    model->AddGrid("temperature", 12.5f);
    // Elements 1 and 2 are named and 0 stays unused, so a count of 2 needs an array of three.
    tracer_info tracers[3];
    tracers[1].name = tracers[2].name = "tri";
    // Counted after the shared grids are added, so they belong to the level each submodel must
    // return to.
    const int before = Registered();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.section);
        os.str("");
        // Starts at -1 so that a constructor that never sets the status fails the check for 0.
        int status = -1;
        auto m = c.make(status, os, model->ctx);
        ASSERT_EQ(status, 0) << os.str();
        if (c.unit != nullptr)
            EXPECT_EQ(os.str().rfind(std::string("file ") + c.unit + ", compiled at ", 0), 0u) << os.str();
        else
            EXPECT_EQ(os.str().find("file "), std::string::npos) << os.str();
        EXPECT_NE(os.str().find(std::string("initializing module ") + c.section + "\n"), std::string::npos);
        EXPECT_EQ(m->GetMethod(), 0);
        EXPECT_EQ(m->GetTimeStep(), 60);
        EXPECT_EQ(m->control_file, nullptr);

        // No tracer is set up, whatever the table offers.
        const int built = Registered();
        status = -1;
        m->SetupTracers(status, 2, tracers, nullptr, 100);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Registered(), built);

        const std::vector<float> cells = Cells();
        // Drops the build messages, so the check below sees only what the step, compute and flush
        // calls print.
        os.str("");
        m->Step(24, 1, 1, 2000);
        if (c.compute) c.compute(*m);
        m->FlushStatistics();
        EXPECT_EQ(os.str(), "");
        EXPECT_EQ(Cells(), cells);

        // The count is checked while the object still exists, so these two calls must give back
        // the grids themselves; leaving it to the destructor would fail here. The next entry then
        // starts from the same table.
        m->ReleaseTracers();
        m->Release();
        EXPECT_EQ(Registered(), before);
    }
}

}  // namespace
