#pragma once
// The application object: one per control file. It builds and wires the
// model, runs the time loop and releases everything at the end.
#include <array>
#include <csignal>
#include <iostream>
#include <string>

#include "control/control_settings.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"

class defaultini;

class ModellApplication : public memory_handling {
public:
    ModellApplication(std::ostream& os, int argc, char** argv, int k);

    virtual int run();
    virtual void ClearMemory();

    // Position of the soil water submodel among the flagged submodels.
    static constexpr int kSoilFpeFlag = 4;

    int init_flag = 0;
    // 0 running, 1 Ctrl-C pressed, 99 stop after the current step.
    volatile std::sig_atomic_t run_state = 0;
    // fpe flags of exposure correction, evapotranspiration, snow,
    // interception, soil water, irrigation, groundwater and routing.
    std::array<volatile std::sig_atomic_t*, 8> fpe_flags{};
    std::string control_file_path;
    std::string compiled_control_file_path;
    gridinfo_entry* gridinfo = nullptr;
    control_settings settings;
    defaultini* reader = nullptr;

private:
    void construct(int argc, char** argv, int k);
};
