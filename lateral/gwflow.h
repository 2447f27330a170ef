#pragma once
// Multi-layer groundwater flow on the soil model's subbasins. Only the
// switched-off module is built so far; a section that switches it on is
// refused. Its method tells the driver whether the soil model exchanges
// water with it.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/riverflow_table.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class irrigation_type_class;

class gwflowclass : public teilmodellklasse {
public:
    // ctx carries the soil model's subbasin data in its zone fields.
    gwflowclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                const std::string& name, const model_context& ctx, irrigation_type_class* irrigation_table);

    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    virtual void SetQg(runoff_array qg);
    virtual void SetRiverflowTable(riverflow_record* table);
    // Runs in a parallel section beside real evapotranspiration.
    void Step(long hour, long day, long month, long year) override;
    void ReleaseTracers() override;
    void Release() override;

    irrigation_type_class* irrigation_table = nullptr;
    runoff_array Qg = nullptr;
    riverflow_record* riverflow = nullptr;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
