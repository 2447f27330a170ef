/*
 * Builds the submodel base class on a small hand-made context and checks what it takes over and
 * how its calls per time step behave. The constructor finds the section named like the submodel,
 * reads the method and the time step from it and hands its outcome back in a status instead of
 * throwing. An active submodel keeps the control file open for further values until Release; a
 * switched-off or failed one has it closed. Step stores the date and hour that DaylightFraction
 * then works with. Tests change the context before they build a submodel from it.
 */
#include "framework/teilmodellklasse.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "support/model_context_builder.h"
#include "support/run_program.h"

namespace {

// In each line the value comes first and the rest is a remark. The constructor reads two values
// per section, and a section is found by its name, so tests may pick them in any order.
const char* const kControlFile =
    "[snow_model]\n"
    "1     flow control parameter\n"
    "60    time interval in minutes\n"
    "42    the submodel's own next value\n"
    "[interception_model]\n"
    "0     flow control parameter\n"
    "1440  time interval in minutes\n"
    "[daily_model]\n"
    "2     flow control parameter\n"
    "1440  time interval in minutes\n"
    "[zero_step]\n"
    "1     flow control parameter\n"
    "0     time interval in minutes\n"
    "[half_minute]\n"
    "1     flow control parameter\n"
    "0.5   time interval in minutes\n"
    "[huge_step]\n"
    "1     flow control parameter\n"
    "1e30  time interval in minutes\n"
    "[month_step]\n"
    "1     flow control parameter\n"
    "44640 time interval in minutes\n"
    "[bad_model]\n"
    "abc   flow control parameter\n";

// Holds all that the context points to, so it has to outlive the submodels made in a test. The
// arrays have one element more than the counts 3, 12, 2 and 3 given to the builder, because
// indices start at 1.
struct Fixture : ::testing::Test {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    gridinfo_entry* table = NewGridTable();
    int code_index[13] = {};
    zone_record zones[4];
    row_extent extents[3];
    const int output_list[3] = {0, 3, 12};  // element 0 is not read
    float zone_grid_row[4] = {}, weight_row[4] = {};
    // All rows share one array. The tests compare only the grid pointers, so the cell values do
    // not matter.
    float* zone_grid[3] = {zone_grid_row, zone_grid_row, zone_grid_row};
    float* weight_grid[3] = {weight_row, weight_row, weight_row};
    model_context ctx;

    void SetUp() override {
        dir.Write("run.$$$", kControlFile);
        table[1].label = "zone_grid";
        table[1].grid = zone_grid;
        table[2].label = "RelCellArea";
        table[2].grid = weight_grid;
        ctx = fqtest::context_builder((dir / "run.$$$").string(), {table, code_index, zones, extents, 3, 12, 2, 3})
                  .Position(50.0f, 10.0f, 15.0f)
                  .OutputInterval(24)
                  .OutputList(output_list, 2)
                  .EndDate(2000, 12, 31, 24)
                  .LocalTimeShift(1.0f);
    }
    // The two entries point at arrays of this fixture, which were not allocated for the table.
    // They are emptied first, so that the table is deleted without a grid in it.
    void TearDown() override {
        table[1] = table[2] = gridinfo_entry{};
        DeleteGridTable(table);
    }

    std::unique_ptr<teilmodellklasse> Make(const std::string& name, int& status) {
        return std::make_unique<teilmodellklasse>(status, os, name, ctx);
    }
};

using SubmodelBase = Fixture;

TEST_F(SubmodelBase, ActiveSubmodelKeepsItsSectionOpen) {
    // Starts at -1, so that a 0 afterwards shows that the constructor has set it.
    int status = -1;
    auto m = Make("snow_model", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(os.str(), "initializing module snow_model\n");
    EXPECT_EQ(m->GetMethod(), 1);
    EXPECT_EQ(m->GetTimeStep(), 60);
    // 1440 minutes a day / 60 minutes a step = 24.
    EXPECT_EQ(m->steps_per_day, 24.0f);
    ASSERT_NE(m->control_file, nullptr);
    int next = 0;
    m->ReadValue(m->control_file, next, "next value for ", m->line_buffer);
    EXPECT_EQ(next, 42);  // the derived constructor reads on from here

    EXPECT_EQ(m->latitude, 50.0);
    EXPECT_EQ(m->reference_meridian, 15.0);
    EXPECT_EQ(m->end_date_key, fq::date_key(2000, 12, 31, 24));
    EXPECT_EQ(m->reference_grid, zone_grid);
    EXPECT_EQ(m->cell_weights, weight_grid);
    EXPECT_EQ(m->zone_table, zones);
    EXPECT_EQ(m->local_time_shift, 1.0f);
    ASSERT_EQ(m->output_list_count, 2);
    // Element 0 of the submodel's own list takes the number of entries, 2, and the entries follow
    // from 1.
    EXPECT_EQ(m->output_list[0], 2);
    EXPECT_EQ(m->output_list[1], 3);
    EXPECT_EQ(m->output_list[2], 12);
    EXPECT_NE(m->output_list, output_list);  // a copy of its own
    m->Release();
    EXPECT_EQ(m->control_file, nullptr);
}

TEST_F(SubmodelBase, SwitchedOffSubmodelClosesTheControlFile) {
    int status = -1;
    // The cell weights are optional: without them the pointer is null and the status stays 0.
    table[2] = gridinfo_entry{};  // no RelCellArea
    auto m = Make("interception_model", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m->GetMethod(), 0);
    EXPECT_EQ(m->GetTimeStep(), 1440);
    EXPECT_EQ(m->control_file, nullptr);
    EXPECT_EQ(m->cell_weights, nullptr);
}

TEST_F(SubmodelBase, WithoutZoneIndexNothingIsTakenOver) {
    // The section says method 1, yet the method stays 0 and nothing is printed. So the constructor
    // leaves before it reads the control file, and this does not count as a failure.
    ctx.zone_code_index = nullptr;
    int status = -1;
    auto m = Make("snow_model", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(os.str(), "");
    EXPECT_EQ(m->GetMethod(), 0);
    EXPECT_EQ(m->control_file, nullptr);
    EXPECT_EQ(m->gridinfo, nullptr);
}

TEST_F(SubmodelBase, FailuresComeBackInTheStatus) {
    // A time step equal to min_to_int_end passes, one shorter by a minute gives 63. The upper
    // bound 44640 is 31 * 1440 minutes and is itself allowed. 1e30 fits no integer type, so its
    // range has to be checked on the number as read, before it is converted.
    struct Case {
        std::string name;
        float min_to_int_end;
        bool missing_file;
        int status;
        std::string message;
    } cases[] = {
        {"snow_model", 60.0f, false, 0, ""},
        {"snow_model", 61.0f, false, 63,
         "\n-------- error --------\n\nthe time step 60 minutes as given in the section for the module "
         "snow_model \nis shorter than the parameter min_to_int_end with 61 minutes\nfrom the "
         "[program_output]-section which gives the shift from \n"},
        {"daily_model", 1440.0f, false, 0, ""},
        {"routing_model", 0.0f, false, 17, "error in control file, [routing_model](EOF)not found!\n"},
        {"bad_model", 0.0f, false, 17, "error in control file, flow control parameter for bad_modelnot found!\n"},
        {"zero_step", 0.0f, false, 17, "[zero_step], time interval: 0; expected a number in [1, 44640]\n"},
        {"half_minute", 0.0f, false, 17, "[half_minute], time interval: 0.5; expected a number in [1, 44640]\n"},
        {"huge_step", 0.0f, false, 17, "[huge_step], time interval: 1.00000002e+30; expected"},
        {"month_step", 0.0f, false, 0, ""},
        {"snow_model", 0.0f, true, 28, "error opening "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.min_to_int_end));
        os.str("");
        ctx.min_to_int_end = c.min_to_int_end;
        // The path is not set back afterwards, so the case with the missing file has to stay the
        // last one.
        if (c.missing_file) ctx.control_file_path = (dir / "missing.$$$").string();
        int status = -1;
        testing::internal::CaptureStdout();  // the read dump
        auto m = Make(c.name, status);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        if (!c.message.empty()) {
            EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        }
        // A failed constructor must not leave the control file open.
        if (status != 0) {
            EXPECT_EQ(m->control_file, nullptr);
        }
        m->Release();
    }
}

TEST_F(SubmodelBase, ProgressLineAtTheOutputInterval) {
    int status = -1;
    auto m = Make("snow_model", status);
    os.str("");
    // With an interval of 24 hours only the last of the three hours prints.
    for (long h : {12, 23, 24}) m->Step(h, 15, 1, 2009);
    EXPECT_EQ(os.str(), "          snow_model 15.1.2009 24. h (time of meteo data)\n");
    EXPECT_EQ(m->current_hour, 24);
    EXPECT_EQ(m->current_day, 15);

    // The hour shift counts: stamps at the step start end the day at 23.
    ctx.min_to_int_end = 60.0f;
    // Built anew, so that it takes over the changed context. The hour counts with the shift: 23 +
    // 1 = 24 prints, while 24 + 1 = 25 does not.
    auto shifted = Make("snow_model", status);
    os.str("");
    for (long h : {12, 23, 24}) shifted->Step(h, 15, 1, 2009);
    EXPECT_EQ(os.str(), "          snow_model 15.1.2009 23. h (time of meteo data)\n");

    // The shift of 60 minutes is still in the context; at an interval of 1 each hour prints all
    // the same, with the hour as it was passed.
    ctx.output_interval = 1;
    auto every = Make("snow_model", status);
    os.str("");
    for (long h : {1, 2}) every->Step(h, 15, 1, 2009);
    EXPECT_EQ(os.str(), "          snow_model 15.1.2009 1. h (time of meteo data)\n"
                        "          snow_model 15.1.2009 2. h (time of meteo data)\n");

    auto off = Make("interception_model", status);
    os.str("");
    off->Step(24, 15, 1, 2009);
    EXPECT_EQ(os.str(), "");
    // A switched-off submodel leaves Step before it stores the date, so the day keeps its 0.
    EXPECT_EQ(off->current_day, 0);
    for (auto* p : {m.get(), shifted.get(), every.get(), off.get()}) p->Release();
}

TEST_F(SubmodelBase, FloatingPointReportOncePerSignal) {
    int status = -1;
    auto m = Make("interception_model", status);
    os.str("");
    m->FpeReport(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(os.str(), "");
    m->fpe_flag = 1;  // as the signal handler does
    m->FpeReport(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(os.str(), "fpe in i1: 1, i2: 2, i3: 3, i4: 4\na1: 0.5 a2: 1 a3: 2 a4: 3 a5: 4 \n");
    // 2 means reported. The following call sets the flag back to 0, which makes the next signal
    // count as a new one.
    EXPECT_EQ(m->fpe_flag, 2);
    m->FpeReport(1, 2, 3, 4, 0.5, 1, 2, 3, 4);
    EXPECT_EQ(m->fpe_flag, 0);  // a later fault is reported again

    // Many threads reporting the same fault print it once.
    os.str("");
    m->fpe_flag = 1;
#pragma omp parallel for
    // Which thread comes first is open, so the test looks at the number of reports and not at the
    // i they show. One call prints and sets 2, a later one sets 0, and the rest find nothing to
    // do.
    for (int i = 0; i < 2000; ++i) m->FpeReport(i, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::string text = os.str();
    EXPECT_EQ(text.find("fpe in"), 0u);
    // Searches from position 1, past the report found at 0, so a hit would be a second one.
    EXPECT_EQ(text.find("fpe in", 1), std::string::npos);
    EXPECT_EQ(m->fpe_flag, 0);
}

TEST_F(SubmodelBase, DaylightOfTheCurrentStep) {
    int status = -1;
    auto m = Make("daily_model", status);
    // Has to come before DaylightFraction, which takes the day and month from the last step.
    m->Step(24, 21, 3, 2009);
    m->DaylightFraction();
    EXPECT_NEAR(m->night_fraction, 0.5, 0.02);  // near the equinox
    EXPECT_EQ(m->night_flag, 0);
    // The sun needs an hour for 15 degrees, so 5 degrees west of the reference meridian it rises
    // about 20 minutes after 6.
    EXPECT_GT(m->sunrise, 6.0);  // 5 degrees west of the meridian
    // The step covers the whole day from midnight, so the dark time before sunrise is as long as
    // the clock time of sunrise.
    EXPECT_NEAR(m->dark_before_sunrise, m->sunrise, 1e-5);

    // Set straight in the submodel, as the latitude is read again at each calculation.
    m->latitude = 80.0;  // midnight sun
    m->Step(24, 21, 6, 2009);
    m->DaylightFraction();
    EXPECT_EQ(m->day_fraction, 1.0f);
    EXPECT_EQ(m->night_flag, 0);
    double sr, ss;
    m->SunriseSunset(21, 6, sr, ss, 80.0, 10.0);
    // -1 says that the sun neither rises nor sets on that day, and is not a time of day.
    EXPECT_EQ(sr, -1.0);
    EXPECT_EQ(ss, -1.0);
    m->Release();
}

TEST_F(SubmodelBase, ArithmeticHelpersAndTracerHook) {
    int status = -1;
    auto m = Make("interception_model", status);
    EXPECT_EQ(m->Multiply(1.5, 4), 6.0);
    // (1 * 1 + 4 * 2) / (1 + 2) = 3. When both weights are 0 the result is 0, and no division by
    // zero takes place.
    EXPECT_EQ(m->WeightedMean(1, 4, 1, 2), 3.0);
    EXPECT_EQ(m->WeightedMean(1, 4, 0, 0), 0.0);
    EXPECT_EQ(m->ScaledRatio(3, 4, 2), 6.0);
    // When the last two arguments are equal the result is 0 and not a quotient.
    EXPECT_EQ(m->ScaledRatio(3, 4, 4), 0.0);
    statistics_registry registry;
    status = -1;
    // A tracer count of 0 goes with a null pointer, so the list must not be read. The status is
    // set to 0 all the same, and ReleaseTracers may follow.
    m->SetupTracers(status, 0, nullptr, &registry, statistics_registry::kCapacity);
    EXPECT_EQ(status, 0);
    m->ReleaseTracers();
}

}  // namespace
