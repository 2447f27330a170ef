#pragma once
// Several soil columns of one soil type iterated side by side, one column
// to a lane of the vector unit: each lane takes exactly the steps, and
// gives exactly the bytes, of IterateColumn on its own column. A lane whose
// iteration has ended can take the next column while the others go on.
// Where the machine or the soil type does not allow the lanes (Usable),
// each loaded column takes its whole iteration alone in one Step.
#include <cstdint>
#include <vector>

#include "soil/soil_column.h"

namespace fq {

class column_lanes {
public:
    static constexpr int kLanes = 8;

    // Whether this machine and this soil type step columns in lanes.
    static bool Usable(const soil_type_constants& s, const column_settings& set);

    explicit column_lanes(int layers = 0);
    // The soil type and settings of every lane until the next Begin; no
    // lane may be loaded. Both must outlive the lanes' use.
    void Begin(const soil_type_constants& s, const column_settings& set);
    // Column c, set up for its iteration as IterateColumn would find it,
    // into a free lane; the column is read and written through until Store.
    void Load(int lane, soil_column& c);
    // One iteration of every loaded lane; the lanes whose iteration ended,
    // a bit per lane.
    unsigned Step();
    // Writes the ended lane's state back to its column and frees the
    // lane; the number of iterations, as IterateColumn returns it.
    int Store(int lane);
    // The loaded lanes, a bit per lane.
    unsigned Loaded() const { return loaded_; }

private:
    // One level of a per-level array, a value per lane.
    struct alignas(64) level {
        double v[kLanes];
    };
    // A look-up's guess of its point per lane, see LaneLookup.
    struct alignas(64) guesses {
        std::int64_t v[kLanes];
    };
    // The columns' levels 0..n + 1, level by level.
    struct level_arrays {
        std::vector<level> theta, theta_start, theta_mid, theta_work, h, q, interflow, drain_share, river_inflow,
            exfiltration, suction_start, centre, span, g;
        std::vector<level> psi;  // the heads' suctions, between their two passes
        // The points the last look-ups of each layer's tables found.
        std::vector<guesses> retention_point, conductivity_point;
    };
    // What each lane's column holds besides its levels.
    struct lane_scalars {
        alignas(64) double dt[kLanes], channel_density[kLanes], tan_beta[kLanes], drain_spacing[kLanes];
        alignas(64) double w[kLanes];         // the groundwater table's elevation, g_0 + its distance
        alignas(64) double G[kLanes];         // the groundwater level
        alignas(64) double G_less_1[kLanes];  // G - 1, taken in float as the column takes it
        alignas(64) double psi_mean[kLanes], river_rate[kLanes], exfiltration_rate[kLanes], error[kLanes];
        alignas(32) std::int32_t integer_G[kLanes], clay[kLanes], drained[kLanes], iteration[kLanes],
            suction_start_last[kLanes], balanced[kLanes], last[kLanes], deepest_root[kLanes];
        alignas(64) double input_rate[kLanes];
    };

    unsigned Active() const { return loaded_ & ~ended_; }
    void LoadLane(int lane, soil_column& c);
    int StoreLane(int lane);
    // One iteration of the active lanes in the vector unit; only where the
    // unit runs, so that the columns' own iteration never meets its code.
    unsigned StepInLanes(unsigned active);
    void Heads(unsigned active);
    void Fluxes(unsigned active);
    void Darcy(unsigned active, int last);
    // Interflow and drains of layer k in the lanes; drains: those whose
    // drains are in the layer.
    void Interflow(int k, unsigned lanes, unsigned drains);
    void Adjust(unsigned active, int last);
    // The bisection of interface k in the lanes reversed: q, their fluxes
    // after the cap at saturation, in and out; psi_a and psi_b the
    // suctions of the contents those fluxes give the two layers.
    void Bisect(int k, unsigned reversed, double* q, const double* psi_a, const double* psi_b);
    void Balance(unsigned active);
    void Update(unsigned active);
    void RiverExchanges(unsigned active);
    void RiverExchangeOf(int lane);
    // The ranges of the column's operations, as richards_solver.h gives them:
    // the deepest layer of each loaded lane's range into s_.last, the
    // extended layer of max(G + from, the deepest root layer) plus plus, at
    // most cap; the deepest of them.
    int Ranges(unsigned active, int from, int plus, int cap);
    int Extended(int lane, int start) const;

    int n_ = 0;
    const soil_type_constants* soil_ = nullptr;
    const column_settings* set_ = nullptr;
    soil_column* columns_[kLanes] = {};
    level_arrays a_;
    lane_scalars s_{};
    unsigned loaded_ = 0;
    unsigned ended_ = 0;
    bool vector_ = false;  // the soil type's columns go through the lanes
    unsigned river_lanes_ = 0;  // lanes whose ranges may extend over river terms
    // The column whose elevations each lane holds, and its count of them:
    // a cell's next sub-step finds them in the lane.
    const soil_column* elevations_of_[kLanes] = {};
    unsigned long elevations_mark_[kLanes] = {};
};

}  // namespace fq
