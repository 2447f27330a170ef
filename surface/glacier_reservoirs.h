#pragma once
// The three linear reservoirs of a glacier zone through which its ice
// melt, firn melt and snow-cover outflow leave it [mm per step].

namespace fq {

struct glacier_reservoirs {
    float ice = 0.0f;
    float firn = 0.0f;
    float snow = 0.0f;
};

// Zone means of the step's inputs.
struct glacier_inputs {
    double ice = 0.0;
    double firn = 0.0;
    double snow = 0.0;
};

// Recession constants [steps].
struct glacier_recessions {
    float ice = 1.0f;
    float firn = 1.0f;
    float snow = 1.0f;
};

// q := h q + (1 - h) input with h = exp(-1 / k).
float RecedeLinearly(float q, double input, float k);

// One step of the three reservoirs; returns their total outflow.
float StepGlacierReservoirs(glacier_reservoirs& q, const glacier_inputs& in, const glacier_recessions& k);

}  // namespace fq
