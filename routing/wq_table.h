#pragma once
// Waterlevel-discharge table of one channel: discharge classes spaced
// logarithmically between a smallest and a largest specific discharge, per
// class the depths, velocities and travel time of a rectangular main
// channel with rectangular flood plains, and from the travel times the
// sub-channels of the channel and the lag of each per class.
#include <ostream>
#include <string>
#include <vector>

namespace fq {

// The ten values of a channel entry as the control file gives them.
struct channel_values {
    float kh = 0.0f;             // storage constant of the main channel [h]
    float kv = 0.0f;             // storage constant of the flood plains [h]
    float width_main = 0.0f;     // [m]
    float width_flood = 0.0f;    // [m]
    float depth_main = 0.0f;     // bank-full depth [m]
    float manning_main = 0.0f;   // [m^(1/3)/s]
    float manning_flood = 0.0f;  // [m^(1/3)/s]
    float slope = 0.0f;          // [-]
    float length = 0.0f;         // [m]
    float area = 0.0f;           // catchment area of the channel [km2]
};

// The same with a default in place of every value that is not positive.
struct channel_geometry {
    float kh = 0.01f;
    float kv = 0.01f;
    float width_main = 0.1f;
    float width_flood = 0.1f;
    float depth_main = 0.1f;
    float manning_main = 1.0f;
    float manning_flood = 1.0f;
    float slope_root = 0.0316f;  // square root of the slope
    float length = 1.0f;
    float area = 1e-6f;
};
channel_geometry WithDefaults(const channel_values& v);

struct discharge_classes {
    float qmin = 0.0f;  // smallest specific discharge [l/s/km2], above 0
    float qmax = 0.0f;  // largest, at least qmin
    int n_classes = 0;  // intervals; the table has n_classes + 1 classes
};

// More sub-channels than this are not made: very slow classes then lag by
// more than a step per sub-channel, which the delay buffers carry anyway.
inline constexpr int kMaxSubchannels = 1000;

struct wq_table {
    int n_classes = 0;     // classes 1..n_classes + 1
    float ln_step = 0.0f;  // ln(qmax / qmin) / n_classes
    float qmin = 0.0f;
    float qmax = 0.0f;
    // Per class 1..n_classes + 1 (index 0 unused).
    std::vector<float> q;      // [l/s/km2]
    std::vector<float> q_mm;   // [mm per step]
    std::vector<float> Q;      // [m3/s]
    std::vector<float> v;      // mean velocity [m/s]
    std::vector<float> vm, vf; // main channel, flood plains [m/s]
    std::vector<float> t;      // travel time through the channel [h]
    std::vector<float> Rm, Rf; // hydraulic radii [m]
    std::vector<float> dm, df; // depths [m]
    std::vector<int> delta;    // lag of one sub-channel [sub-intervals]
    std::vector<float> flood_share;  // Qf / (Qm + Qf)
    int n_subchannels = 0;           // L
    int largest_delta = 0;           // D
    int n_storage_elements = 0;      // (nsub + D) * L
    // Storages of the routing, per sub-channel 1..L.
    std::vector<int> last_position;
    std::vector<float> qvzuq;  // flood share of the previous step
    // Outflow per sub-channel 0..L+1 and sub-interval 0..nsub+1.
    std::vector<float> Qaus;
    int qaus_stride = 0;  // nsub + 2
    float& Qout(int subchannel, int subinterval) {
        return Qaus[static_cast<std::size_t>(subchannel) * static_cast<std::size_t>(qaus_stride) +
                    static_cast<std::size_t>(subinterval)];
    }
    float Qout(int subchannel, int subinterval) const {
        return Qaus[static_cast<std::size_t>(subchannel) * static_cast<std::size_t>(qaus_stride) +
                    static_cast<std::size_t>(subinterval)];
    }
};

// Builds the table of a channel for a time step of dt minutes split into
// nsub sub-intervals. label names the channel in the warning printed to os
// when the sub-channels are capped. A table too large for the delay
// buffers prints a message naming the channel and throws 1.
wq_table BuildWQTable(const channel_geometry& g, const discharge_classes& c, int nsub, float dt, std::ostream& os,
                      const std::string& label);

// A discharge of q mm per step (dt minutes) as specific discharge [l/s/km2].
inline float SpecificDischarge(float q, float dt) { return q * 16666.668f / dt; }

// The class of a discharge of q mm per step (dt minutes), clamped to
// 1..n_classes + 1.
int WQClassIndex(const wq_table& w, float q, float dt);

// The factor of a linear storage of constant k hours over one model step
// of dt minutes: each sub-interval's recursion advances once per step.
float StorageFactor(float k, float dt);

// The text of a table file after its first line: the channel's parameters,
// the header and one row per class. am and af are the storage factors of
// steps of dt minutes; the file gives their constants in hours.
std::string FormatWQTable(const channel_geometry& g, float am, float af, const wq_table& w, int nsub, float dt);

}  // namespace fq
