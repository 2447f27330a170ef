// The later sub-steps leave out the cells they would not change: the
// bytes of every grid, stack and runoff array must be those of a run that
// works on every cell in every sub-step.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "lateral/surfrout_fixture.h"

namespace {

using fqtest::surfrout_model;
using fqtest::surfrout_section_text;

struct run_bytes {
    std::vector<std::uint32_t> bits;
    long settled = 0;
    void Add(float x) { bits.push_back(std::bit_cast<std::uint32_t>(x)); }
};

struct SettledCells : fqtest::SurfaceRoutingFixture {
    // A 24 x 20 plane falling toward row 1, a river along row 1 and down
    // column 10, two zones split at column 15, a valley wall that sends
    // water across the zone border; rain on a patch only, so that most
    // cells stay dry, and on a second patch on later steps.
    // overflow: on the third step a tracer concentration so high that its
    // storage is no longer finite, after which every cell is worked on.
    run_bytes Run(bool skip, const std::string& flowpath, int steps, bool overflow = false) {
        auto m = std::make_unique<surfrout_model>(24, 20, 2, [](int r, int c) {
            if (r == 24 && c == 20) return surfrout_model::kNodata;
            return c <= 15 ? 1.0f : 2.0f;
        });
        Grids(std::move(m));
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 20; ++c) elevation[r][c] = 100.0f + 0.1f * r + 0.03f * (c - 10) * (c - 10);
        for (int c = 1; c <= 20; ++c) river_depth[1][c] = river_width[1][c] = 1.0f;
        for (int r = 1; r <= 12; ++r) river_depth[r][10] = river_width[r][10] = 1.0f;
        tracer_info info[2];
        info[1].name = "chl";
        info[1].half_time = fq::kNoHalfTime;
        info[1].gridext = "asc";
        info[1].statext = "sta";
        float** cqd = model->Grid("_CONC_QD_1_", 3.0f);
        model->Grid("_CONC_QI_1_", 1.0f);
        surfrout_section_text s;
        s.flowpath = flowpath;
        s.time_step = "1440";
        s.min_substep = "60";
        s.max_substep = "3600";
        EXPECT_EQ(Build(s), 0) << os.str();
        EXPECT_EQ(SetUp(1, info), 0) << os.str();
        Wire(1e-3f, 1);
        sr->skip_settled_cells = skip;
        run_bytes out;
        for (int k = 0; k < steps; ++k) {
            for (int r = 1; r <= 24; ++r)
                for (int c = 1; c <= 20; ++c) {
                    const bool patch = (r >= 18 && r <= 22 && c >= 3 && c <= 7) ||
                                       (k % 3 == 1 && r >= 8 && r <= 10 && c >= 13 && c <= 18);
                    directflow[r][c] = patch ? 2.0f + 0.5f * k : 0.0f;
                    interflow[r][c] = 0.1f;
                    cqd[r][c] = patch ? 3.0f + k : 0.0f;
                    if (overflow && k == 2 && (r == 20 || r == 21) && c == 5) cqd[r][c] = 3.0e38f;
                }
            sr->Step(24, 1 + k, 6, 2000);
            out.settled += sr->settled_cells_of_last_step;
            for (float** g : {storage, directflow, cqd, sr->water_depth.grid, sr->inflow.grid, sr->outflow.grid,
                              sr->tracer_records[1].storage_grid, sr->tracer_records[1].flux_grid,
                              sr->tracer_grids[1].siltingup})
                for (int r = 1; r <= 24; ++r)
                    for (int c = 1; c <= 20; ++c) out.Add(g[r][c]);
            for (const surfrout_stack& st : sr->stacks)
                for (int r = 1; r <= 24; ++r)
                    for (int c = 1; c <= 20; ++c)
                        for (int l = 0; l <= surfaceroutingclass::kStackLevels; ++l) out.Add(st.levels[r][c][l]);
            for (int z = 1; z <= 2; ++z)
                for (int t = 0; t <= 1; ++t) {
                    out.Add(sr->Qg[t][z]);
                    out.Add(sr->QDd[t][z]);
                    out.Add(sr->QIi[t][z]);
                }
            out.Add(static_cast<float>(sr->substeps_of_last_step));
        }
        return out;
    }
};

TEST_F(SettledCells, LeavingThemOutChangesNoBit) {
    for (const std::string flowpath : {"1", "2", "3"}) {
        const run_bytes all = Run(false, flowpath, 6);
        const run_bytes skipped = Run(true, flowpath, 6);
        EXPECT_EQ(all.settled, 0) << flowpath;
        ASSERT_EQ(all.bits.size(), skipped.bits.size()) << flowpath;
        std::size_t first = all.bits.size();
        for (std::size_t i = 0; i < all.bits.size() && first == all.bits.size(); ++i)
            if (all.bits[i] != skipped.bits[i]) first = i;
        EXPECT_EQ(first, all.bits.size()) << "flow path method " << flowpath << ": first differing value " << first;
        // On the ground's levels most of the dry plane settles; on the
        // water surface (3) every cell is worked out every sub-step.
        if (flowpath == "3") {
            EXPECT_EQ(skipped.settled, 0);
        } else {
            EXPECT_GT(skipped.settled, 6 * 200) << flowpath;
        }
    }
    const run_bytes all = Run(false, "1", 6, true);
    const run_bytes skipped = Run(true, "1", 6, true);
    EXPECT_TRUE(all.bits == skipped.bits) << "with a storage that is not finite";
}

}  // namespace
