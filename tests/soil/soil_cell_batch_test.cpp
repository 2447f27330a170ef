/*
 * Steps thirty soil cells of two soil types in three ways and demands the same bytes from each:
 * one cell at a time, through a batch's own lanes, and through lanes that finish at staggered
 * steps. OneByOne gives the reference, and InLanes builds the same cells afresh, because a step
 * changes them in place, and lets a cell_source feed the lanes one soil type at a time. A state
 * points into the cells' layer vectors but holds its level, distance, theta_u and baseflow as
 * values, so both paths must copy these back before the bytes are taken. A last test makes the
 * source throw in mid-run and checks that the same lanes can then step other cells.
 */
#include "soil/soil_cell_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "soil/richards_solver.h"
#include "soil/soil_cell_step.h"
#include "support/van_genuchten_soil.h"

namespace {

constexpr int kLayers = 6;
constexpr int kLevels = kLayers + 1;
constexpr int kCells = 30;  // of each soil type more than there are lanes

// Two soil types of six 0.25 m layers, more permeable with depth, the
// second five times the first: a deeper table and a faster type give a
// cell more sub-steps.
struct soils {
    soil_class soil[2] = {fqtest::VanGenuchtenSoil(kLayers, 0.25), fqtest::VanGenuchtenSoil(kLayers, 0.25)};
    fq::soil_type_constants constants[2];
    soils() {
        soil[1].code = 2;
        // Index 0 is the surface level and 1 to 6 are the layers. The spread is what makes
        // sub-step counts differ: 0.25 m over 2e-5 m/s is 12500 s, longer than the hour stepped,
        // while over 1e-4 m/s it is 2500 s.
        const double ksat[kLevels] = {1e-5, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 4e-4};
        for (int k = 0; k <= kLayers; ++k) {
            soil[0].ksat[static_cast<std::size_t>(k)] = ksat[k];
            soil[1].ksat[static_cast<std::size_t>(k)] = 5.0 * ksat[k];
        }
        // The constants are derived from the soils, so this has to follow every change to ksat.
        for (int t = 0; t < 2; ++t) constants[t] = fq::MakeSoilTypeConstants(soil[t], kLayers);
    }
};

// The cells' elevations and states, levels 0..n each; a tracer stack.
struct cells {
    std::vector<float> g, theta, heads, q, tracer;
    std::vector<float> level, distance, theta_u, baseflow, input;
    std::vector<int> type;

    explicit cells(const soils& s) {
        for (int i = 0; i < kCells; ++i) {
            // Cells 0, 3, ... 27 get type 1, ten in all, and the other twenty get type 0.
            const int t = i % 3 == 0 ? 1 : 0;
            const soil_class& soil = s.soil[t];
            // The groundwater layer runs through 3, 4, 5, 6 with the cell number, so each soil
            // type meets all four depths.
            const int G = 3 + i % 4;
            type.push_back(t);
            for (int k = 0; k <= kLayers; ++k) g.push_back(500.0f - 0.25f * static_cast<float>(k) + 0.01f * i);
            // Taken only after this cell's seven levels are in g: a push_back may move the
            // vector's storage, and g does not grow again until the next cell.
            const float* gi = &g[static_cast<std::size_t>(i) * kLevels];
            theta.push_back(0.45f);
            heads.push_back(gi[0]);
            tracer.push_back(0.0f);
            for (int k = 1; k <= kLayers; ++k) {
                // Layers above the table get 0.18 to 0.27, shifted by cell and layer so that
                // neighbouring cells differ. Layers from G down get 0.45.
                const float th = k < G ? 0.18f + 0.015f * static_cast<float>((i + k) % 7) : 0.45f;
                theta.push_back(th);
                // A head is the elevation of the layer's middle less its suction, so it has to be
                // worked out from the same elevations and content that the step will see.
                heads.push_back(static_cast<float>((gi[k - 1] + gi[k]) / 2.0 - soil.SuctionFromTheta(k, th)));
                // 250 is the layer thickness in mm: a content of 0.21 is 52.5 mm of water and puts
                // 52.5 in the tracer stack.
                tracer.push_back(th * 250.0f);
            }
            q.insert(q.end(), kLevels, 0.0f);
            level.push_back(static_cast<float>(G));
            // Negative, as it is measured down from the surface. The table lies 0.1 m above the
            // bottom of layer G: for G = 3 that is -0.75 + 0.1 = -0.65 m.
            distance.push_back(gi[G] + 0.1f - gi[0]);
            theta_u.push_back(static_cast<float>(soil.ThetaFromSuction(G, 0.25)));
            baseflow.push_back(0.0f);
            // Dry cells count their sub-steps by their own conductivity.
            input.push_back(i % 5 == 1 ? 0.0f : 2.0f + 0.5f * static_cast<float>(i % 4));
        }
    }
};

fq::step_settings Settings() {
    fq::step_settings set;
    set.methode = 3;
    set.dt_minutes = 60.0;
    // In seconds, unlike dt_minutes: an hour can split into at most 3600 / 60 = 60 sub-steps.
    set.min_dynamic_step = 60.0;
    set.column.cellsize = 100.0;
    return set;
}

void SetUpInput(fq::soil_cell_input& in) {
    in.pot_evaporation = 0.05f;
    in.pot_transpiration = {0.15f, 0.15f};
    in.vegetation[1] = {true, 1.0f, 10.0f, 0.95f, 0.5f, 0.6f, 0.8f};
    in.Q0 = 0.05f;
    in.inverse_recession = 1.0f;
    in.channel_density = 0.5f;
    in.tan_beta = 0.2f;
}

void SetUpTracers(fq::cell_tracers& t, bool with_tracer) {
    t.Resize(with_tracer ? 1 : 0, kLayers);
    if (with_tracer) t.tracers[0].c_in = 1.0;
}

// Cell i's state over its vectors in b.
fq::soil_cell_state State(cells& b, int i) {
    // Each cell owns kLevels consecutive entries, so cell 2 starts at 14. The pointers let the
    // step write straight into b, whose vectors must not grow while the state is in use.
    const std::size_t at = static_cast<std::size_t>(i) * kLevels;
    fq::soil_cell_state st;
    st.g = &b.g[at];
    st.theta = &b.theta[at];
    st.heads = &b.heads[at];
    st.q_down = &b.q[at];
    st.groundwater_level = b.level[static_cast<std::size_t>(i)];
    st.groundwater_distance = b.distance[static_cast<std::size_t>(i)];
    st.theta_u = b.theta_u[static_cast<std::size_t>(i)];
    return st;
}

// Every byte a cell's step leaves: its state, its results and the
// tracer's runoff.
std::vector<unsigned char> Bytes(const cells& b, int i, const fq::soil_cell_result& r, const float* transpiration,
                                 const fq::cell_tracers& t) {
    std::vector<unsigned char> v;
    // Comparing raw bytes is stricter than comparing floats: a result that differs in its last
    // bit, or only in the sign of a zero, counts as different.
    const auto add = [&v](const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        v.insert(v.end(), c, c + n);
    };
    const std::size_t at = static_cast<std::size_t>(i) * kLevels;
    // The per-cell values are read from b and not from the state, so a caller has to copy the
    // state's scalars back before calling this.
    for (const std::vector<float>* x : {&b.theta, &b.heads, &b.q, &b.tracer}) add(&(*x)[at], kLevels * sizeof(float));
    for (const std::vector<float>* x : {&b.level, &b.distance, &b.theta_u, &b.baseflow})
        add(&(*x)[static_cast<std::size_t>(i)], sizeof(float));
    add(&r, sizeof r);
    add(transpiration, 2 * sizeof(float));
    // Without a tracer the set has been resized to 0 and there is no tracers[0] to read.
    if (t.count > 0) {
        const fq::tracer_runoff runoff = fq::CellTracerRunoff(t.tracers[0], false);
        add(&runoff, sizeof runoff);
    }
    return v;
}

// Each cell alone through StepSoilCell.
std::vector<std::vector<unsigned char>> OneByOne(const soils& s, bool with_tracer, std::vector<int>* substeps) {
    cells b(s);
    const fq::step_settings set = Settings();
    // One column, one input and one tracer set serve all the cells in turn. Only the water input,
    // the state and the tracer's stack change from cell to cell.
    fq::soil_column column(kLayers, 1);
    fq::soil_cell_input in(1);
    SetUpInput(in);
    fq::cell_tracers tracers;
    SetUpTracers(tracers, with_tracer);
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < kCells; ++i) {
        fq::soil_cell_state st = State(b, i);
        in.water_input = b.input[static_cast<std::size_t>(i)];
        if (with_tracer) {
            tracers.tracers[0].stack = &b.tracer[static_cast<std::size_t>(i) * kLevels];
            st.tracers = &tracers;
        }
        float transpiration[2] = {};
        const fq::soil_cell_result r =
            fq::StepSoilCell(column, s.constants[b.type[static_cast<std::size_t>(i)]], set, in, st, transpiration,
                             nullptr);
        b.level[static_cast<std::size_t>(i)] = st.groundwater_level;
        b.distance[static_cast<std::size_t>(i)] = st.groundwater_distance;
        b.theta_u[static_cast<std::size_t>(i)] = st.theta_u;
        b.baseflow[static_cast<std::size_t>(i)] = st.baseflow;
        out.push_back(Bytes(b, i, r, transpiration, tracers));
        // The sub-step counts come out in cell order, so they can be looked up by cell number
        // alongside the type.
        if (substeps != nullptr) substeps->push_back(r.substeps);
    }
    return out;
}

// Hands out the cells of one soil type in turn and keeps what each left.
struct cell_source {
    cells& b;
    int type;
    bool with_tracer;
    std::vector<std::vector<unsigned char>>& out;
    int next = 0;
    int throw_at = -1;  // the Fill that throws; -1: none

    // Sets only what differs between cells. The rest of the lane's input and its tracer settings
    // were set up once and carry over from the cell the lane held before.
    bool Fill(fq::soil_cell_lane& lane) {
        while (next < kCells && b.type[static_cast<std::size_t>(next)] != type) ++next;
        // Tested after the skip, so throw_at takes effect only when it names a cell of this
        // source's own type.
        if (next == throw_at) throw 7;
        if (next == kCells) return false;
        lane.cell = next;
        lane.state = State(b, next);
        lane.input.water_input = b.input[static_cast<std::size_t>(next)];
        if (with_tracer) {
            lane.tracers.tracers[0].stack = &b.tracer[static_cast<std::size_t>(next) * kLevels];
            // Has to follow the assignment of lane.state above, which replaces the whole state,
            // its tracer pointer included.
            lane.state.tracers = &lane.tracers;
        }
        ++next;
        return true;
    }
    void Store(fq::soil_cell_lane& lane, const fq::soil_cell_result& r) {
        // Lanes finish in another order than they were filled, so the cell number kept in the
        // lane, not the order of the calls, decides where the results go.
        const int i = static_cast<int>(lane.cell);
        b.level[static_cast<std::size_t>(i)] = lane.state.groundwater_level;
        b.distance[static_cast<std::size_t>(i)] = lane.state.groundwater_distance;
        b.theta_u[static_cast<std::size_t>(i)] = lane.state.theta_u;
        b.baseflow[static_cast<std::size_t>(i)] = lane.state.baseflow;
        out[static_cast<std::size_t>(i)] = Bytes(b, i, r, lane.transpiration.data(), lane.tracers);
    }
};

// Lanes that end at different steps, as an engine does whose lanes
// converge after different numbers of iterations: each loaded column is
// held as a copy of its own, iterated at the lane's last step and written
// back by Store. A driver that reads or writes a column between Load and
// Store gets other bytes.
struct staggered_lanes {
    static constexpr int kLanes = 8;
    // Both pointers are kept from Begin and read in Step, so the constants and settings must
    // outlive the stepping of the loaded lanes.
    const fq::soil_type_constants* s = nullptr;
    const fq::column_settings* set = nullptr;
    fq::soil_column* to[kLanes] = {};
    std::vector<fq::soil_column> held = std::vector<fq::soil_column>(kLanes, fq::soil_column(kLayers, 1));
    int steps_left[kLanes] = {}, iterations[kLanes] = {};
    // One bit per lane. A lane that has ended stays loaded until it is stored, and Step passes
    // over it in the meantime.
    unsigned loaded = 0, ended = 0;
    int loads = 0;

    void Begin(const fq::soil_type_constants& soil, const fq::column_settings& settings) {
        // Lanes left over from another soil type would be iterated with the wrong constants.
        EXPECT_EQ(loaded, 0u);
        s = &soil;
        set = &settings;
    }
    void Load(int l, fq::soil_column& c) {
        ASSERT_FALSE(loaded >> l & 1u);
        to[l] = &c;
        held[static_cast<std::size_t>(l)] = c;
        // Successive loads need 1, 2, 3, 4, 1, ... steps. The count runs on over refills and soil
        // types, so a lane does not keep one fixed length.
        steps_left[l] = 1 + loads++ % 4;
        loaded |= 1u << l;
    }
    unsigned Step() {
        unsigned now = 0;
        for (int l = 0; l < kLanes; ++l) {
            // The order of the tests matters: the countdown is reached only for a lane that is
            // loaded and has not ended, so empty and waiting lanes lose no steps. A lane with one
            // step left ends in this call.
            if (!(loaded >> l & 1u) || (ended >> l & 1u) || --steps_left[l] > 0) continue;
            iterations[l] = fq::IterateColumn(held[static_cast<std::size_t>(l)], *s, *set);
            now |= 1u << l;
        }
        ended |= now;
        // Returns only the lanes that ended in this call. A driver that overlooks one is not told
        // of it again.
        return now;
    }
    int Store(int l) {
        EXPECT_TRUE(ended >> l & 1u);
        *to[l] = held[static_cast<std::size_t>(l)];
        // This is the only place where a loaded bit is cleared, and the lane is expected to have
        // ended. To leave no lane loaded, a driver must therefore step the remaining lanes to
        // their end and store them, even after an exception.
        loaded &= ~(1u << l);
        ended &= ~(1u << l);
        return iterations[l];
    }
    unsigned Loaded() const { return loaded; }
};

// The cells through a batch's lanes, soil type by soil type; through the
// batch's own engine unless another is given.
std::vector<std::vector<unsigned char>> InLanes(const soils& s, bool with_tracer, staggered_lanes* other) {
    cells b(s);
    const fq::step_settings set = Settings();
    fq::soil_cell_batch batch(kLayers, 1);
    // Set up once for both soil types, since the source's Fill leaves these fields alone.
    for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) {
        SetUpInput(batch.Lane(l).input);
        SetUpTracers(batch.Lane(l).tracers, with_tracer);
    }
    // Sized beforehand because the types run one after the other, type 1 first, and Store writes
    // by cell number.
    std::vector<std::vector<unsigned char>> out(kCells);
    for (const int type : {1, 0}) {
        cell_source source{b, type, with_tracer, out};
        if (other != nullptr) fq::StepCellsInLanes(*other, &batch.Lane(0), s.constants[type], set, nullptr, source);
        else batch.Step(s.constants[type], set, nullptr, source);
    }
    return out;
}

TEST(SoilCellBatch, EveryCellGetsTheBytesOfItsStepAlone) {
    const soils s;
    std::vector<int> substeps;
    OneByOne(s, false, &substeps);
    // Lanes refill while others go on only with more cells of a type than
    // lanes and cells that end at other sub-steps.
    const cells b(s);
    for (const int type : {0, 1}) {
        std::vector<int> counts;
        for (int i = 0; i < kCells; ++i)
            if (b.type[static_cast<std::size_t>(i)] == type) counts.push_back(substeps[static_cast<std::size_t>(i)]);
        ASSERT_GT(counts.size(), static_cast<std::size_t>(fq::soil_cell_batch::kLanes));
        // unique drops only neighbouring repeats, so the counts must be sorted first: 1, 2, 2, 5
        // leaves three distinct values, the fewest accepted.
        std::sort(counts.begin(), counts.end());
        ASSERT_GE(std::unique(counts.begin(), counts.end()) - counts.begin(), 3) << "type " << type;
    }

    for (const bool with_tracer : {false, true}) {
        const auto alone = OneByOne(s, with_tracer, nullptr);
        const auto batched = InLanes(s, with_tracer, nullptr);
        staggered_lanes staggered;
        const auto refilled = InLanes(s, with_tracer, &staggered);
        for (int i = 0; i < kCells; ++i) {
            EXPECT_EQ(batched[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)])
                << "cell " << i << (with_tracer ? " with" : " without") << " tracer";
            EXPECT_EQ(refilled[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)])
                << "cell " << i << (with_tracer ? " with" : " without") << " tracer, lanes ending apart";
        }
        // One staggered engine has served both soil types by now, so this covers the end of the
        // last one.
        EXPECT_EQ(staggered.Loaded(), 0u);
    }
}

TEST(SoilCellBatch, ASourceThatThrowsLeavesNoLaneLoaded) {
    const soils s;
    const auto alone = OneByOne(s, false, nullptr);
    cells b(s);
    const fq::step_settings set = Settings();
    fq::soil_cell_batch batch(kLayers, 1);
    for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) SetUpInput(batch.Lane(l).input);
    std::vector<std::vector<unsigned char>> out(kCells);
    staggered_lanes lanes;
    cell_source failing{b, 0, false, out};
    // Cell 13 is of type 0, as it must be to throw here. Cells 1, 2, 4, 5, 7, 8, 10 and 11 are
    // handed out before it, as many as staggered_lanes has lanes.
    failing.throw_at = 13;  // lanes loaded, some of them several sub-steps on
    EXPECT_THROW(fq::StepCellsInLanes(lanes, &batch.Lane(0), s.constants[0], set, nullptr, failing), int);
    EXPECT_EQ(lanes.Loaded(), 0u);
    // The next cells step as if nothing had happened.
    cell_source other{b, 1, false, out};
    // The failed run handed out only type 0 cells, so those of type 1 in b are still in their
    // starting state and can be held against the run alone.
    fq::StepCellsInLanes(lanes, &batch.Lane(0), s.constants[1], set, nullptr, other);
    for (int i = 0; i < kCells; ++i) {
        if (b.type[static_cast<std::size_t>(i)] != 1) continue;
        EXPECT_EQ(out[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)]) << "cell " << i;
    }
}

}  // namespace
