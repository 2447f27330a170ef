#pragma once
// A cell's soil state pointed at a generated basin's arrays and its scalars
// stored back, as the two soil benchmarks keep their basins alike.
#include <cstddef>

#include "soil/soil_cell_step.h"

namespace fqbench {

// Basin: stacks g, theta, heads and q of levels values per cell, and level,
// distance and theta_u per cell.
template <class Basin>
void PointStateAt(fq::soil_cell_state& st, Basin& b, std::size_t i, std::size_t levels) {
    st = fq::soil_cell_state{};
    st.g = &b.g[i * levels];
    st.theta = &b.theta[i * levels];
    st.heads = &b.heads[i * levels];
    st.q_down = &b.q[i * levels];
    st.groundwater_level = b.level[i];
    st.groundwater_distance = b.distance[i];
    st.theta_u = b.theta_u[i];
}

template <class Basin>
void StoreStateAt(const fq::soil_cell_state& st, Basin& b, std::size_t i) {
    b.level[i] = st.groundwater_level;
    b.distance[i] = st.groundwater_distance;
    b.theta_u[i] = st.theta_u;
}

}  // namespace fqbench
