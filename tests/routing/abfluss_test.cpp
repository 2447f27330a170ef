/*
 * Tests the routing class abflussmodellklasse, above all what it must leave undone while switched
 * off. A test selects the method through Use, 0 for off and 1 for active, constructs the object on
 * the fixture's context and log, and then compares status, thrown codes and log text. The
 * constructor writes to the same log, so the tests clear it before they check the messages of a
 * later call.
 */
#include "routing/abfluss.h"

#include <gtest/gtest.h>

#include <sstream>

#include "framework/tracer_info.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "support/thrown_code.h"

namespace {

// The dates are set after the base call so that it cannot overwrite them, and Use has to run
// before the object is constructed, since the constructor is given model->ctx.
struct RoutingFixture : fqtest::submodel_fixture {
    void Use(int method) {
        submodel_fixture::Use(method);
        // Routing gets the start date where the others get the end date.
        model->ctx.end_hour = 1;
        model->ctx.end_day = 2;
        model->ctx.end_month = 3;
        model->ctx.end_year = 1999;
    }
};

TEST_F(RoutingFixture, SwitchedOffRoutingKeepsItsStartDateAndHandsOnNothing) {
    Use(0);
    // Starts at -1 so that a 0 afterwards proves that the constructor has set it.
    int status = -1;
    tracer_info tracers[2];
    abflussmodellklasse r(status, os, nullptr, 100, "routing_model", model->ctx, 1, tracers);
    ASSERT_EQ(status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the line open.
    EXPECT_EQ(os.str().rfind("file abfluss, compiled at ", 0), 0u);
    EXPECT_EQ(r.control_file, nullptr);
    EXPECT_EQ(r.start_hour, 1);
    EXPECT_EQ(r.start_day, 2);
    EXPECT_EQ(r.start_month, 3);
    EXPECT_EQ(r.start_year, 1999);
    EXPECT_EQ(r.routing_tracer_count, 1);

    EXPECT_NO_THROW(r.SetInputDischarges(nullptr));  // no runoff needed while off
    r.InitRouting();
    r.SetIrrigationWithdrawalTable(nullptr);
    r.SetRiverflowTable(nullptr);
    // While off the getters return null, so whoever uses these tables has to be ready for that.
    EXPECT_EQ(r.GetMaxirrig(), nullptr);
    EXPECT_EQ(r.GetMaxirrigFromReservoirs(), nullptr);
    EXPECT_EQ(r.GetRoutingTarget(), nullptr);
    EXPECT_EQ(r.GetAbfrel(), nullptr);
    os.str("");
    r.Step(24, 1, 1, 2000);
    r.FlushStatistics();
    EXPECT_EQ(os.str(), "");
}

TEST_F(RoutingFixture, StorageContentIsReadOnlyByAnActiveRoutingForRestoringParameters) {
    Use(0);
    int status = -1;
    abflussmodellklasse r(status, os, nullptr, 100, "routing_model", model->ctx, 0, nullptr);
    dir.Write("with.ftz", "[routing_model]\n\n[unsatzon_model]\n\n");
    dir.Write("without.ftz", "[unsatzon_model]\n1 2 3\n\n");
    const std::string with = (dir / "with.ftz").string();
    const std::string without = (dir / "without.ftz").string();
    const std::string missing = (dir / "missing.ftz").string();
    // Only an odd readgrid opens the file: 1, 3 and 5 read, while 0, 2 and 4 ignore even a missing
    // one. Without a name nothing is read either. Code 61 stands for a file that cannot be opened,
    // 71 for a file without the section.
    struct Case {
        std::optional<std::string> name;
        int readgrid;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {std::nullopt, 1, 0, ""},
        {missing, 0, 0, ""},
        {missing, 2, 0, ""},
        {missing, 4, 0, ""},
        {with, 1, 0, ""},
        {with, 3, 0, ""},
        {missing, 1, 61, "error opening storage content file " + missing + "\n"},
        {without, 1, 71, "error locking for the section routing_model in " + without + "\n"},
        {without, 5, 71, "error locking for the section routing_model in " + without + "\n"},
    };
    // Off, the routing reads nothing: a restart without routing finds no
    // routing section. The active routing is not built yet, so its reader
    // runs on the switched-off object.
    for (const int method : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.value_or("(none)") + " " + std::to_string(c.readgrid) + " method " +
                         std::to_string(method));
            r.method = method;
            os.str("");
            // No exception counts as 0, so one comparison covers success and failure.
            const int code = fqtest::ThrownCode([&] { r.ReadStorageContent(c.name, c.readgrid); }).value_or(0);
            EXPECT_EQ(code, method == 0 ? 0 : c.code);
            EXPECT_EQ(os.str(), method == 0 ? "" : c.message);
            EXPECT_EQ(r.storage_file_name, c.name);  // kept also while off
        }
    // Set back so that the destructor runs on a switched-off object, as it was constructed.
    r.method = 0;
}

TEST_F(RoutingFixture, OffRoutingWritesNoStorageContentFile) {
    Use(0);
    int status = -1;
    abflussmodellklasse r(status, os, nullptr, 100, "routing_model", model->ctx, 0, nullptr);
    const std::string name = (dir / "restart.ftz").string();
    // A readgrid of 0 stores the name without reading, so the object knows a file name when it is
    // released and still must not write to it.
    r.ReadStorageContent(name, 0);
    r.SetState(1);
    r.Release();
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(RoutingFixture, ActiveRoutingWithoutDischargesIsError43) {
    Use(1);
    int status = -1;
    abflussmodellklasse r(status, os, nullptr, 100, "routing_model", model->ctx, 0, nullptr);
    EXPECT_EQ(status, 17);  // the section holds only its first two lines
    os.str("");
    EXPECT_THROWS_CODE(r.SetInputDischarges(nullptr), 43);
    EXPECT_EQ(os.str(),
              "No valid discharges for discharge routing!\n"
              "You have to run the model including at least precipitation interpolation and soil model\n"
              "if discharges are wished.\n");
}

}  // namespace
