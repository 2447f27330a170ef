#pragma once
// Silting-up of the soil surface under rain impact: per cell and step the
// rain's kinetic energy on the bare soil lowers the infiltration capacity
// (lateral/siltingup_cell.h), and the water input above it leaves the
// input grid as direct runoff "DirectRunoffSiltingUp", which the soil model
// takes as surface runoff. Its surface storage "SurfStorSiltingUp" is
// shared with surface routing; without routing it is 0 at every step's
// start. Tracers go in with the input and leave with the direct runoff.
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "lateral/siltingup_cell.h"

// The grids the model looks up.
struct siltingup_inputs {
    float** elevation = nullptr;
    float** water_input = nullptr;  // changed in place: what may infiltrate
    float** soil_types = nullptr;
    float** surface_storage = nullptr;  // "SurfStorSiltingUp" [mm]
    // Per vegetation layer 1..vegetation_layers (element 0 unused).
    std::vector<float**> landuse;
    std::vector<float**> coverage;
};

// The grids it owns, in the order of their section lines and entries.
enum siltingup_grid : int { kSDISP, kRAINPAUSE, kEKIN, kTSBB, kQDSU, kSiltingUpGrids };

struct siltingup_output {
    std::string file_name;
    int write_code = 0;
    int index = 0;  // gridinfo entry once registered
    float** grid = nullptr;
};

struct siltingup_statistic {
    std::string file_name;
    int code = 0;
    std::vector<zone_record> zones;  // 0..number of zones
    std::unique_ptr<zonalstatistic> series;
};

// needs: fq::labels::kLanduse and kVegetationCoverage per layer, kSoilTypes,
//        kSurfStorSiltingUp (lateral/land_surface_grids.h), the first of
//        kThroughfall0, kSnowcoverOutflow, kPrecipitation as input; when
//        present kSurfaceRoutingWeights; per tracer the input flux
//        (kTracerFluxPrefix).
// provides: fq::labels::kSiltingUpDisposition, kRainPause, kKineticEnergy,
//        kTimeSinceLastSoilTillage, kDirectRunoffSiltingUp.
// writes (docs/grid-contracts.md): kThroughfall0 (the water it passes on),
//        kSurfStorSiltingUp.
class siltingupclass : public teilmodellklasse {
public:
    siltingupclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                   const std::string& name, const model_context& ctx);

    void Release() override;
    // Besides the base's records, per tracer its input concentration grid:
    // the first of interception, snow, irrigation and input that carries
    // one (error 33 when none does).
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    void Step(long hour, long day, long month, long year) override;
    void FlushStatistics() override;

    char surface_routing_present = 0;
    char first_step_done = 0;
    siltingup_inputs inputs;
    std::array<siltingup_output, kSiltingUpGrids> grids;
    fq::owned_grids owned_;  // the five grids above
    // Per zone 1..number_of_zones: the minimum rain pause [days] and the code of the
    // block column it was read from (below 1: the previous zone's value).
    std::vector<double> ParA;
    std::vector<int> listed_codes;
    std::array<siltingup_statistic, 2> statistics;  // SDISP, QDSU
    // Per soil type 1..n (element 0 unused).
    std::vector<fq::siltingup_soil> soil_constants;

private:
    void LookUpGrids();
    void ReadSection();
    void ReadParameterBlock();
    void CheckTableIndices();
    void CreateStatistic(siltingup_statistic& s, const char* title);
    void RegisterGrids();
    void StepRow(int r, int julian_day, std::ostream& row_out);
    void StepTracers(int r, int c, const fq::siltingup_cell_input& in, const fq::siltingup_cell_result& res);
    void AddTracerStatistics(const fq::grid_domain& domain);
    void CloseSteps(long hour, long day, long month, long year);

    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
