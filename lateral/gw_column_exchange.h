#pragma once
// The exchange of aquifer layer 1 with the soil columns above it, kept so
// that what the aquifer passes on is what the columns give:
// - a column gives baseflow only from its water above field capacity, so
//   the lateral flows out of a cell are cut back until the cell asks no
//   more of its column than that (the cut flows are taken off the
//   neighbours' gain too, which may cut their flows in turn);
// - what a column still does not give in its step (its water went to
//   evaporation first, or the step ran on a glacier or an external table)
//   stays in the aquifer as a drawdown of layer 1 below the column's table,
//   which the aquifer refills before the column receives water again.
#include <vector>

#include "lateral/gw_grids.h"

class soil_class;

namespace fq {

// The soil columns as the soil model leaves them after its step.
struct gw_soil_columns {
    float*** theta = nullptr;  // levels 1..layers
    float** level = nullptr;   // the groundwater layer
    float** types = nullptr;
    int layers = 0;
    // Per soil type and layer: thickness [m] and field capacity.
    std::vector<std::vector<double>> dz, theta_fc;

    // Field capacity at the suction the soil model drains to.
    void Build(const soil_class* table, float*** theta_stack, float** level_grid, float** type_grid, int levels);
    bool Present() const { return theta != nullptr; }
    // Water above field capacity from the groundwater layer down [m]; a
    // negative value when the column is unknown (no limit).
    double Capacity(int r, int c) const;
};

class gw_column_exchange {
public:
    void Prepare(const gw_geometry& g);

    // At the step start: what the columns did not give of what was asked,
    // from the soil model's "baseflow" [mm in the step]; nothing before the
    // first exchange.
    void CarryShortfallRow(const gw_geometry& g, float** given_mm, double dt_s, int r);
    // Layer 1's start heads lowered by the water it holds back.
    void LowerStartHeadsRow(const gw_geometry& g, gw_layer& first, int r);

    // After the sweeps: the flows of layer 1 across the faces in the step
    // [m3], cut back where a column cannot give its cell's loss, and the
    // baseflow asked of every column [m/s].
    void Exchange(const gw_geometry& g, const gw_layer& first, const gw_soil_columns& soil, double alpha,
                  double dt_s, float** baseflow);

    // Water layer 1 holds back below the columns' tables [m], per cell.
    double Carried(int r, int c) const { return carried_[At(r, c)]; }
    // What left the aquifer through a fixed-head cell in the last step
    // [m3]: the flows into it over its faces as cut and what its column
    // was asked to give (negative: entered).
    double BoundaryOutflow(int r, int c) const { return boundary_[At(r, c)]; }
    // Passes of the last step's cut; 0 when no flow was cut.
    int CutPasses() const { return cut_passes_; }

    // The baseflow asked of each column in the last step [m/s]: with what
    // the column then gives, it makes the drawdown layer 1 holds back, so a
    // restart needs it. False before the first exchange.
    bool HasAsked() const { return asked_valid_; }
    float Asked(int r, int c) const { return asked_[At(r, c)]; }
    // A restart: the rates of the run it continues.
    void RestoreAsked(const gw_geometry& g, float** asked);

private:
    std::size_t At(int r, int c) const { return static_cast<std::size_t>(r) * stride_ + static_cast<std::size_t>(c); }
    void FaceFlowsRow(const gw_geometry& g, const gw_layer& first, double alpha, double dt_s, int r);
    double Need(const gw_geometry& g, const gw_layer& first, int r, int c) const;
    bool ScaleRow(const gw_geometry& g, const gw_layer& first, const gw_soil_columns& soil, int r);
    void CutRow(const gw_geometry& g, int r);

    std::size_t stride_ = 0;
    bool asked_valid_ = false;
    int cut_passes_ = 0;
    std::vector<float> asked_;       // the rate written last step [m/s]
    std::vector<double> carried_;    // [m]
    std::vector<double> boundary_;   // [m3 in the step], fixed-head cells
    std::vector<double> flow_x_, flow_y_;      // east and south faces [m3 in the step]
    std::vector<double> factor_x_, factor_y_;  // share of a face's flow that is kept
    std::vector<double> scale_;      // per cell, of its outflows in a pass
};

}  // namespace fq
