/*
 * Runs the soil model's time step on the small fixture grid and checks its results as a whole: the
 * water balance of each cell, the handling of glacier cells, a zero ratio limit and independence
 * from the thread count. Each test sets the land use table, calls Build, writes the input grids
 * and only then calls StepRows. Results are read from the output grids and from the theta stacks,
 * which carry the state from one step to the next.
 */
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>

#include "control/landuse_class.h"
#include "soil_fixture.h"

namespace {

using fqtest::soil_section_text;
constexpr float kNodata = fqtest::submodel_model::kNodata;

// Adds land use records and access by label to the soil fixture. The context receives a raw
// pointer to the records, so the vector must not grow after that.
struct SoilStep : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    // Looks the label up on every call, so no grid pointer is kept across a new Build.
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    double Storage(int r, int c) {
        double sum = 0.0;
        // The factor 250 brings theta to the unit of the flux grids, so that storage and fluxes
        // can be compared directly. A theta of 0.3 in all four entries gives 300.
        for (int k = 1; k <= 4; ++k) sum += soil->stacks.theta[r][c][k] * 250.0;
        return sum;
    }
};

TEST_F(SoilStep, RowsStepEveryCellInBalanceAndClearGlacierCells) {
    model->ctx.landuse_table = landuse.data();
    soils[1].maxratio = 1000.0;
    // NODATA everywhere except (3,3) makes that the only glacier cell.
    float** ice = Grid("ice_firn", kNodata);
    ice[3][3] = 1.0f;
    for (const char* methode : {"2", "3"}) {
        soil_section_text s;
        s.methode = methode;
        s.rows[4] = "0.1\t0.1";  // Q0
        ASSERT_EQ(Build(s), 0) << os.str();
        Of("precipitation")[2][2] = 12.0f;
        Of("pot_transpiration1")[2][3] = Of("pot_transpiration0")[2][3] = 0.3f;
        Of("potential_evaporation")[2][3] = 0.2f;
        // A leftover value that the step has to clear, although it skips the cell's soil.
        Of("directflow")[3][3] = 7.0f;
        // Zeroed so that the check for a positive value after the step can pass only on what this
        // step wrote.
        Of("real_transpiration0")[2][3] = 0.0f;
        double before[4][4] = {};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (r + c > 2) before[r][c] = Storage(r, c);
        soil->StepRows();
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                if (r + c == 2) continue;  // outside
                if (r == 3 && c == 3) {
                    EXPECT_EQ(Of("directflow")[3][3], 0.0f);  // the snow model's cell
                    EXPECT_EQ(Storage(3, 3), before[3][3]);
                    continue;
                }
                const double in = Of("precipitation")[r][c];
                // Evaporation has no term of its own here, so whatever the step takes for it must
                // appear in one of these four grids for the balance to close.
                const double out = Of("directflow")[r][c] + Of("interflow")[r][c] +
                                   Of("real_transpiration0")[r][c] + Of("baseflow")[r][c];
                EXPECT_NEAR(Storage(r, c) - before[r][c], in - out, 1e-3) << methode << " " << r << "," << c;
            }
        EXPECT_GT(Of("real_transpiration0")[2][3], 0.0f);
        EXPECT_GT(Of("baseflow")[2][2], 0.0f);  // mm per step now
        if (s.methode == "3") {
            EXPECT_GE(Of("number_of_substeps")[2][2], 1.0f);
        }
    }
}

// A soil type whose ratio limit is 0, as a table without the value leaves
// it, steps as with the usual 1000 instead of dividing by zero.
TEST_F(SoilStep, ARatioLimitOfZeroActsAsTheDefault) {
    model->ctx.landuse_table = landuse.data();
    std::vector<float> results[2];
    // The usual limit runs first and fills results[0], the reference for the run with 0.
    for (const double maxratio : {1000.0, 0.0}) {
        soils[1].maxratio = maxratio;
        soil_section_text s;
        s.rows[4] = "0.1\t0.1";  // Q0
        ASSERT_EQ(Build(s), 0) << os.str();
        Of("precipitation")[2][2] = 12.0f;
        for (int step = 0; step < 3; ++step) soil->StepRows();
        std::vector<float>& now = results[maxratio > 0.0 ? 0 : 1];
        // Baseflow is collected first, in the cell order (1,2), (1,3), (2,1), (2,2), which puts
        // cell (2,2) at element 3.
        for (const char* grid : {"baseflow", "interflow", "directflow"})
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    if (r + c > 2) now.push_back(Of(grid)[r][c]);
        for (int k = 1; k <= 4; ++k) now.push_back(soil->stacks.theta[2][2][k]);
    }
    // Checked apart from the comparison, since infinities in both runs would compare as equal.
    for (float v : results[1]) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(results[1], results[0]);
    EXPECT_GT(results[0][3], 0.0f);  // the baseflow of the wetted cell 2,2
}

TEST_F(SoilStep, ResultsDoNotDependOnTheNumberOfThreads) {
    model->ctx.landuse_table = landuse.data();
    soils[1].maxratio = 1000.0;
    std::vector<float> first;
    const int threads_before = omp_get_max_threads();
    for (const int threads : {1, 3}) {
        // Building anew gives both thread counts the same starting state.
        ASSERT_EQ(Build(soil_section_text{}), 0) << os.str();
        for (int c = 1; c <= 3; ++c) Of("precipitation")[2][c] = 4.0f * static_cast<float>(c);
        Of("pot_transpiration1")[3][2] = 0.4f;
        omp_set_num_threads(threads);
        for (int step = 0; step < 3; ++step) soil->StepRows();
        // The setting outlasts the test, so the former count is restored right after the steps.
        omp_set_num_threads(threads_before);
        std::vector<float> now;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                if (r + c == 2) continue;
                for (int k = 1; k <= 4; ++k) now.push_back(soil->stacks.theta[r][c][k]);
                now.push_back(Of("groundwater_distance")[r][c]);
                now.push_back(Of("directflow")[r][c]);
            }
        // The run with one thread becomes the reference. The comparison is exact, without
        // tolerance, over 8 cells with 6 values each.
        if (first.empty()) first = now;
        else EXPECT_EQ(now, first);
    }
}

}  // namespace
