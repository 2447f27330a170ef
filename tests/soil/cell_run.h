#pragma once
// One cell of six layers of 0.25 m stepped over one hour through
// StepSoilCell, with its balance: storage and pond change = input (the
// silting-up water and the river infiltration included) - direct runoff -
// interflow (drains included) - transpiration and soil evaporation -
// baseflow supplied - exfiltration into the river.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "soil/soil_cell_step.h"

namespace fqtest {

struct cell_run {
    column_fixture f{6, 0.25};
    std::vector<float> theta = std::vector<float>(7), heads = std::vector<float>(7), q = std::vector<float>(7);
    fq::step_settings set;
    fq::soil_cell_input in{1};
    fq::soil_cell_state st;
    float baseflow = 0.0f;  // rate handed to every step [m/s]

    struct outcome {
        fq::soil_cell_result result;
        double imbalance = 0.0;
        float transpiration[2] = {0.0f, 0.0f};
        std::string messages;
    };

    explicit cell_run(double ksat) {
        f.soil.ksat.assign(7, ksat);
        f.soil.PMacroThresh = 1.0;  // no macropores unless asked
        f.s = fq::MakeSoilTypeConstants(f.soil, 6);
        set.methode = 2;
        set.dt_minutes = 60.0;
        set.min_dynamic_step = 60.0;
        set.column.cellsize = 100.0;
        in.vegetation[1] = {true, 1.0f, 10.0f, 0.95f, 0.5f, 0.6f, 0.8f};
        in.Q0 = 0.05f;
        in.inverse_recession = 1.0f;
        in.channel_density = 0.5f;
        in.tan_beta = 0.2f;
        st.g = f.g.data();
        st.theta = theta.data();
        st.heads = heads.data();
        st.q_down = q.data();
        Theta({0.3, 0.3, 0.3, 0.3, 0.45, 0.45}, 5.0f);
    }
    // θ of layers 1..6 and the groundwater layer, the table 0.1 m above its bottom.
    void Theta(const std::vector<double>& t, float G) {
        theta[0] = 0.45f;
        heads[0] = f.g[0];
        for (int l = 1; l <= 6; ++l) {
            theta[l] = static_cast<float>(t[l - 1]);
            heads[l] = static_cast<float>((f.g[l - 1] + f.g[l]) / 2.0 - f.soil.SuctionFromTheta(l, theta[l]));
        }
        st.groundwater_level = G;
        const int k = static_cast<int>(G);
        st.groundwater_distance = static_cast<float>(f.g[k] + 0.1 - f.g[0]);
        st.theta_u = static_cast<float>(f.soil.ThetaFromSuction(k, 0.25));
    }
    void Ponds(float capacity, float pond) {
        set.ponds = true;
        in.max_pond = capacity;
        st.pond = pond;
    }
    void Macropores(double threshold, double capacity, double depth) {
        f.soil.PMacroThresh = threshold;
        f.soil.MacroCapacity = capacity;
        f.soil.MacroDepth = depth;
    }
    void Drains(int layer, float spacing) {
        set.column.drains = true;
        in.drainage_level = layer;
        in.drain_spacing = spacing;
    }
    double Storage() const {
        double sum = 0.0;
        for (int l = 1; l <= 6; ++l) sum += theta[l] * 250.0;
        return sum + (set.ponds ? st.pond : 0.0);
    }

    outcome Step() {
        outcome o;
        std::ostringstream messages;
        const double before = Storage();
        st.baseflow = baseflow;
        o.result = fq::StepSoilCell(f.c, f.s, set, in, st, o.transpiration, &messages);
        const fq::soil_cell_result& r = o.result;
        const double silting = set.siltingup != fq::siltingup_water::none ? in.siltingup : 0.0;
        const double balance = in.water_input + silting + r.river_infiltration - r.directflow - r.interflow -
                               o.transpiration[0] - st.baseflow - r.river_exfiltration;
        o.imbalance = std::fabs(Storage() - before - balance);
        o.messages = messages.str();
        return o;
    }
};

}  // namespace fqtest
