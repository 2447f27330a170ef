// examples/tools/balance.py on the demo: the basin's balance from the
// outputs of a run, and of a run that goes on from its restart set, closes
// to 0.01 mm. The demo holds every store the script sums: snow,
// interception, the soil columns, the surface routing's land, travel-time
// zones and linear storages, the channels and the reservoir, with the
// extern inflow, the abstraction and the aquifer's fixed head.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/balance_script.h"
#include "support/example_copy.h"

namespace {

TEST(BalanceScript, ClosesTheDemoAcrossARestart) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    std::string control = demo.dir.Read("demo.cntrl");
    // The aquifer's outflow a line per step: its last step counts later.
    ASSERT_TRUE(fqtest::ReplaceOnce(control, "gwboundary.stat 4024", "gwboundary.stat 4001"));
    std::string first = control;
    ASSERT_TRUE(fqtest::ReplaceOnce(first, "10 end day", "5 end day"));
    demo.dir.Write("first.cntrl", first);
    std::string second = control;
    ASSERT_TRUE(fqtest::ReplaceOnce(second, "1 start day", "6 start day"));
    demo.dir.Write("second.cntrl", fqtest::Restarting(second));

    ASSERT_EQ(fqtest::RunDarudizi(demo.dir.path(), "first.cntrl").status, 0);
    const fqtest::BalanceResult a = fqtest::RunBalance(demo.dir, "first.cntrl");
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_LT(std::abs(a.residual), 0.01) << a.output;
    // The terms the demo has.
    for (const char* term : {"extern inflow", "abstractions", "change of snow", "change of surface routing",
                             "change of channels", "aquifer outflow"})
        EXPECT_NE(a.term(term), 0.0) << term << "\n" << a.output;
    const std::string state = "cd '" + demo.dir.path().string() + "' && /usr/bin/python3 '" +
                              fqtest::BalanceScript() + "' state first.cntrl > start.json";
    ASSERT_EQ(fqtest::RunCommand(state).status, 0);

    const fqtest::ProgramResult run = fqtest::RunDarudizi(demo.dir.path(), "second.cntrl");
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    const fqtest::BalanceResult b = fqtest::RunBalance(demo.dir, "second.cntrl", "start.json");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_LT(std::abs(b.residual), 0.01) << b.output;
    // Without the start state the restart's snow and surface water would
    // count as made from nothing.
    const fqtest::BalanceResult c = fqtest::RunBalance(demo.dir, "second.cntrl");
    EXPECT_GT(std::abs(c.residual), 0.1) << c.output;

    // The daily sums of the aquifer's outflow cannot give the last step.
    std::string daily = first;
    ASSERT_TRUE(fqtest::ReplaceOnce(daily, "gwboundary.stat 4001", "gwboundary.stat 4024"));
    demo.dir.Write("daily_aquifer.cntrl", daily);
    const fqtest::BalanceResult d = fqtest::RunBalance(demo.dir, "daily_aquifer.cntrl");
    EXPECT_EQ(d.status, 1) << d.output;
    EXPECT_NE(d.output.find("gwboundary.stat: the balance needs a line per step (code 3001 or 4001)"),
              std::string::npos)
        << d.output;
}

}  // namespace
