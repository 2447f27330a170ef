#pragma once
// Substances moving with the groundwater of one aquifer layer in one step:
// an upwind mixing cell per domain cell, with its own water, the flows
// across its four faces and the leakage to the layers above and below.
#include "lateral/gw_grids.h"

namespace fq {

// What the transport of one tracer in layer l reads.
struct gw_transport_input {
    const gw_geometry* geometry = nullptr;
    const gw_layer* layer = nullptr;  // l
    const gw_layer* first = nullptr;  // layer 1: its storage coefficient serves every cell
    const gw_layer* above = nullptr;  // l - 1 (its leakage is the exchange with l), or null
    float** conc = nullptr;           // c of layer l at the start of this transport
    float** conc_above = nullptr;     // c of layer l - 1 at the start of this transport, or null
    float** conc_below = nullptr;     // c of layer l + 1, or null
    double dt_s = 0.0;
};

// The water [m3] and mass of a cell's terms.
struct gw_cell_transport {
    double V = 0.0, M0 = 0.0;  // own water and mass at the step's start
    double W = 0.0, M = 0.0;   // after all terms
    double north = 0.0, east = 0.0, south = 0.0, west = 0.0, upper = 0.0, lower = 0.0;  // masses
    double concentration = 0.0;  // M / W, 0 in a dry cell
};

// Saturated thickness [m] of a cell of the layer for the head x.
double SaturatedThickness(const gw_layer& g, int r, int c, double x);

// The transport of domain cell (r, c).
gw_cell_transport TransportGroundwaterCell(const gw_transport_input& in, int r, int c);

}  // namespace fq
