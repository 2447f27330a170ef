#pragma once
// The sub-channel cascade of one channel in one model step: each
// sub-channel is a variable lag (a block of the source's delay buffer)
// followed by two parallel linear storages, main channel and flood plains.
#include <vector>

#include "framework/tracer_info.h"
#include "routing/wq_table.h"

namespace fq {

// One tracer row after the other (row 0 water), positions 1..nsub + E.
using delay_buffer = std::vector<std::vector<float>>;

// Block stride of the delay buffer: nsub positions plus the longest lag of
// any class, so that no class writes into the next sub-channel's block.
int DelayStride(const wq_table& w, int nsub);

// The buffer of a source holding q (row 0) and its concentrations in every
// position. values[l] is row l's value.
void FillDelayBuffer(delay_buffer& b, const wq_table& w, int nsub, const std::vector<float>& values);

// Start state of the storages for a steady flow of q mm per step.
void InitSubchannelStorages(wq_table& w, int nsub, float q, float dt);

struct cascade_step {
    wq_table* table = nullptr;
    float am = 0.0f;  // storage factor of the main channel
    float af = 0.0f;  // of the flood plains
    int nsub = 1;
    float dt = 60.0f;  // [min]
    int tracer_count = 0;
    const tracer_info* tracers = nullptr;  // entries 1..tracer_count, or none
    delay_buffer* buffer = nullptr;
    // The channel's input per sub-interval, [row * (nsub + 1) + s] for rows
    // 0..tracer_count and s = 1..nsub; its water row becomes the outflow.
    float* flow = nullptr;
};

// Routes the water row of flow through the sub-channels L..1. Tracer rows
// pass unchanged; in the buffer a radioactive tracer decays once over the
// lag it enters.
void RouteCascade(const cascade_step& c);

}  // namespace fq
