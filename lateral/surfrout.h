#pragma once
// Routing of surface runoff over the grid, on the zones of the zone grid.
// Only the switched-off module is built so far; a section that switches it
// on is refused. Its method tells the driver whether routing takes its
// runoff or the soil model's.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class surfaceroutingclass : public teilmodellklasse {
public:
    surfaceroutingclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                        const std::string& name, const model_context& ctx);

    virtual void SetQBb(runoff_array qbb);
    virtual void SetKelsqd(recession_array k);
    virtual void SetKelsqi(recession_array k);
    // Its runoff per subbasin; none while off; while on an array not made
    // yet is error 57.
    virtual runoff_array GetQg();
    void Release() override;

    runoff_array Qg = nullptr;
    runoff_array QBb = nullptr;
    recession_array kelsqd = nullptr;
    recession_array kelsqi = nullptr;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
