// The helpers every component shares: the free grid entry, the control-file
// session, the status hand-over of constructors and the domain-cell loop.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_session.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_view.h"
#include "framework/modelobject.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// The steps whose progress line is due over steps of step_hours, the first
// stamped first_hour (the stamp wraps at 24 as the records' hours do).
std::vector<int> DueSteps(int interval, double step_hours, long first_hour, int steps, long day_end = 23) {
    fq::ResetProgressClock();
    std::vector<int> due;
    long hour = first_hour;
    for (int k = 1; k <= steps; ++k) {
        fq::AdvanceProgressClock(interval, hour, 0.0f, step_hours);
        if (fq::ProgressLineDue(interval, hour, 0.0f)) due.push_back(k);
        if (step_hours < 24.0) hour = hour + static_cast<long>(step_hours) > day_end ? 0 : hour + static_cast<long>(step_hours);
    }
    return due;
}

TEST(ProgressClock, DailyStepsPrintAtTheIntervalAskedAndHourlyStepsAsBefore) {
    // Daily records stamped hour 24: the hour rule alone printed every day
    // at 24 and never at 48, 240 or 720.
    EXPECT_EQ(DueSteps(24, 24.0, 24, 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(DueSteps(48, 24.0, 24, 7), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(DueSteps(240, 24.0, 24, 31), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(DueSteps(720, 24.0, 24, 61), (std::vector<int>{30, 60}));
    // Hourly steps from hour 0: the hour rule as it always was, also for an
    // interval longer than a day (every midnight) and one that does not
    // divide the day.
    EXPECT_EQ(DueSteps(24, 1.0, 0, 49), (std::vector<int>{1, 25, 49}));
    EXPECT_EQ(DueSteps(48, 1.0, 0, 49), (std::vector<int>{1, 25, 49}));
    EXPECT_EQ(DueSteps(7, 1.0, 0, 26), (std::vector<int>{1, 8, 15, 22, 25}));
    EXPECT_EQ(DueSteps(1, 1.0, 5, 3), (std::vector<int>{1, 2, 3}));
    // Steps that never meet a multiple of the interval get a line once it
    // has passed: two-hour steps on odd hours with a 5-hour interval.
    EXPECT_EQ(DueSteps(5, 2.0, 1, 8), (std::vector<int>{3, 6, 8}));
}

struct FreeGridEntry : ::testing::Test {
    gridinfo_entry* table = NewGridTable();
    ~FreeGridEntry() override { DeleteGridTable(table); }
};

TEST_F(FreeGridEntry, FirstFreeEntryFollowsTheRuleOfItsCaller) {
    table[1].label = "zone_grid";
    table[1].file_name = "zones.asc";
    table[2].file_name = "named, not yet labelled";
    table[4].label = "labelled without a file";
    EXPECT_EQ(fq::FirstFreeGridEntry(table), 2);
    EXPECT_EQ(fq::FirstFreeGridEntry(table, 0), 2);  // entry 0 is never handed out
    EXPECT_EQ(fq::FirstFreeGridEntry(table, 4), 5);
    EXPECT_EQ(fq::FirstFreeGridEntry(table, 1, fq::taken_by::file_name), 3);
    EXPECT_EQ(fq::FirstFreeGridEntry(table, 4, fq::taken_by::file_name), 4);
    EXPECT_EQ(fq::FirstFreeGridEntry(nullptr), 0);
}

TEST_F(FreeGridEntry, AFullTableIsZeroOrError12WithTheCallersText) {
    const std::string taken = "g";
    for (int k = 1; k < gridmaxanzahl; ++k) table[k].label = taken;
    EXPECT_EQ(fq::FirstFreeGridEntry(table), 0);
    table[gridmaxanzahl - 1].label.reset();
    EXPECT_EQ(fq::FirstFreeGridEntry(table), gridmaxanzahl - 1);
    table[gridmaxanzahl - 1].label = taken;  // entry 500 is never free
    std::ostringstream os;
    const std::string what = " fuer Tnacht";
    EXPECT_THROWS_CODE(fq::TakeFreeGridEntry(os, table, 1, what), 12);
    EXPECT_EQ(os.str(), "kein freies Grid mehr fuer Tnacht, gridmaxanzahl hoeher als 500 setzen!\n");
}

TEST(CaptureStatus, TheThrownCodeOr103BecomesTheStatus) {
    struct Case {
        const char* name;
        void (*body)();
        int expected;
    };
    const Case cases[] = {
        {"no failure", [] {}, -1},
        {"int", [] { throw 28; }, 28},
        {"standard exception", [] { throw std::bad_alloc(); }, 103},
        {"anything else", [] { throw "text"; }, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        fq::CaptureStatus(status, c.body);
        EXPECT_EQ(status, c.expected);
    }
}

// A failure that is not one of the model's codes never leaves silently.
TEST(CaptureStatus, AnUnexpectedFailureIsReportedWithWhereAndWhat) {
    const struct {
        void (*body)();
        int expected;
        const char* message;
    } cases[] = {
        {[] { throw 28; }, 28, ""},
        {[] { throw std::bad_alloc(); }, 103, "unexpected failure in snow_model: std::bad_alloc\n"},
        {[] { throw "text"; }, 103, "unexpected failure in snow_model: an exception of no known kind\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        int status = -1;
        fq::CaptureStatus(status, os, "snow_model", c.body);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(os.str(), c.message);
    }
}

struct ControlFile : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    modelobject owner{os, ""};
    std::string path = (dir / "run.$$$").string();
    void SetUp() override { dir.Write("run.$$$", "[section]\n"); }
    void TearDown() override { fq::CloseControlFileQuietly(owner); }
};

TEST_F(ControlFile, AFileThatCannotBeOpenedPrintsItsTextAndThrowsTheCallersCode) {
    struct Case {
        fq::control_file_texts texts;
        int code;
        const char* printed;
    };
    const std::string missing = (dir / "missing.$$$").string();
    const Case cases[] = {
        {{}, 28, "error opening "},
        {{"Fehler beim Oeffnen ", "Fehler beim schliessen "}, 28, "Fehler beim Oeffnen "},
        {{"error opening ", "error closing ", ""}, 21, "error opening "},
    };
    for (const Case& c : cases) {
        os.str("");
        ASSERT_THROWS_CODE(fq::control_file_session file(owner, missing, c.texts, "r", c.code), c.code);
        EXPECT_EQ(os.str(), std::string(c.printed) + missing + c.texts.end);
        EXPECT_EQ(owner.control_file, nullptr);
    }
}

TEST_F(ControlFile, TheSessionClosesOnEveryPathUnlessKept) {
    {
        fq::control_file_session file(owner, path);
        ASSERT_NE(owner.control_file, nullptr);
        file.Close();
        EXPECT_EQ(owner.control_file, nullptr);
    }
    try {
        fq::control_file_session file(owner, path);
        throw 17;
    } catch (int) {
    }
    EXPECT_EQ(owner.control_file, nullptr);  // closed quietly on the way out
    {
        fq::control_file_session file(owner, path);
        file.Keep();
    }
    EXPECT_NE(owner.control_file, nullptr);  // left open for a later stage
    fq::CloseControlFile(owner, path);
    EXPECT_EQ(owner.control_file, nullptr);
    EXPECT_NO_THROW(fq::CloseControlFile(owner, path));  // nothing open
    EXPECT_EQ(os.str(), "");
}

TEST(ForEachDomainCell, VisitsTheCellsAboveNodataWithinTheClampedExtents) {
    const float N = -9999.0f;
    float r1[5] = {0, N, 1, 2, N};
    float r2[5] = {0, 0, N, 3, 4};
    float r3[5] = {0, 5, 5, 5, 5};
    float* rows[4] = {nullptr, r1, r2, r3};
    const fq::grid_view zones{rows, 3, 4, N};
    // Row 1 reaches past the grid on both sides, row 3 has no domain cell.
    row_extent extents[4] = {{}, {0, 9}, {1, 4}, {3, 2}};
    std::vector<std::pair<int, int>> seen;
    fq::ForEachDomainCell(fq::DomainOf(zones, extents), [&](int r, int c) { seen.emplace_back(r, c); });
    const std::vector<std::pair<int, int>> within{{1, 2}, {1, 3}, {2, 1}, {2, 3}, {2, 4}};
    EXPECT_EQ(seen, within);

    seen.clear();
    fq::ForEachDomainCell(fq::DomainOf(zones), [&](int r, int c) { seen.emplace_back(r, c); });
    EXPECT_EQ(seen.size(), 9u);  // whole rows without extents; zone 0 is a zone
    EXPECT_EQ(seen.back(), std::make_pair(3, 4));
}

// The forms of the domain loop over one grid that tells the two rules
// apart (a value below nodata) and extents that reach past it.
TEST(ForEachDomainCell, EachFormVisitsTheCellsOfItsRuleInRowOrder) {
    const float N = -9999.0f, below = -10000.0f;
    float r1[5] = {0, N, 1, below, 2};
    float r2[5] = {0, 0, N, 3, below};
    float* rows[3] = {nullptr, r1, r2};
    const fq::grid_view zones{rows, 2, 4, N};
    row_extent extents[3] = {{}, {0, 9}, {2, 4}};
    using cells = std::vector<std::pair<int, int>>;
    struct form {
        const char* name;
        fq::grid_domain domain;
        cells domain_cells;
        std::size_t within;  // cells within the extents
    };
    const form forms[] = {
        {"above nodata, extents", fq::DomainOf(zones, extents), {{1, 2}, {1, 4}, {2, 3}}, 7},
        {"not nodata, extents", fq::DataCellsOf(zones, extents), {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}}, 7},
        {"not nodata, whole rows", fq::DataCellsOf(zones), {{1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 3}, {2, 4}}, 8},
        {"no reference, whole rows",
         fq::grid_domain{2, 4, nullptr, nullptr, N},
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}, {2, 4}},
         8},
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.name);
        cells seen;
        fq::ForEachDomainCell(f.domain, [&](int r, int c) { seen.emplace_back(r, c); });
        EXPECT_EQ(seen, f.domain_cells);

        seen.clear();
        for (int r = 1; r <= 2; ++r)
            fq::ForEachDomainCellInRow(f.domain, r, [&](int rr, int c) { seen.emplace_back(rr, c); });
        EXPECT_EQ(seen, f.domain_cells);

        seen.clear();
        std::size_t within = 0;
        fq::ForEachCellWithin(f.domain, [&](int r, int c, bool domain) {
            ++within;
            if (domain) seen.emplace_back(r, c);
        });
        EXPECT_EQ(seen, f.domain_cells);
        EXPECT_EQ(within, f.within);

        seen.clear();
        EXPECT_TRUE(fq::AllDomainCells(f.domain, [&](int r, int c) {
            seen.emplace_back(r, c);
            return true;
        }));
        EXPECT_EQ(seen, f.domain_cells);
        // Stops at the first cell that fails: the second here.
        seen.clear();
        EXPECT_FALSE(fq::AllDomainCells(f.domain, [&](int r, int c) {
            seen.emplace_back(r, c);
            return seen.size() < 2;
        }));
        EXPECT_EQ(seen, cells(f.domain_cells.begin(), f.domain_cells.begin() + 2));
    }
}

}  // namespace
