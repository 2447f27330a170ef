#pragma once
// Snow and glaciers: per cell a snow cover of a solid and a liquid storage
// that takes the snow part of precipitation, melts by one of the methods
// of snow_methods.h, refreezes and lets go what it cannot hold ("snowcover_outflow"); snow
// days, snow age and the snow albedo. With a grid "ice_firn" glacier ice
// and firn melt too, and each glacier zone's melt leaves through three
// linear reservoirs into the soil model's runoff of its subbasin.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/cell_zone.h"
#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"
#include "framework/runoff_arrays.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "surface/glacier_melt.h"
#include "surface/glacier_reservoirs.h"
#include "surface/snow_melt.h"
#include "framework/zone_series.h"

// A grid of the section with its write code.
struct snow_grid_line {
    std::string file;
    int write_code = 0;
};

// A statistics line: file name and series code.
struct snow_statistics_line {
    std::string file;
    int code = 0;
};

// Lines 3..43 of [snow_model].
struct snow_section {
    fq::snow_parameters melt;  // method, transzone, T0R, T0, CWH, CRFR, C0, C1, C2
    float z0 = 0.0f;           // kept; no computation uses it
    float RMFMIN = 0.0f, RMFMAX = 0.0f;
    float ALBsnow_min = 0.0f, ALBsnow_max = 0.0f;
    snow_grid_line rain, snow, days, age, outflow, melt_only, solid, liquid, total;
    snow_statistics_line rain_statistics, snow_statistics, days_statistics, age_statistics, albedo_statistics,
        outflow_statistics, melt_only_statistics, storage_statistics;
    int readgrid = 0;
};

// Lines 1..22 of [ice_firn].
struct glacier_section {
    int method = 1;  // a row of glacier_methods.h
    float DDFice = 0.0f, DDFfirn = 0.0f, DDFsnow = 0.0f, MF = 0.0f;
    float Aice_min = 0.0f, Aice_max = 0.0f, Asnow_min = 0.0f, Asnow_max = 0.0f;
    fq::glacier_recessions k;
    fq::glacier_reservoirs initial;
    snow_grid_line firn, ice;
    snow_statistics_line firn_statistics, ice_statistics, total_statistics;
};

// One zone statistics series over a zone array of its own.
using snow_series = fq::zone_series;

struct snow_statistics {
    snow_series outflow, melt_only, storage, days, age, snowfall, rainfall, albedo;
    snow_series firn, ice, total;  // glacier part
};

// The grids this model registers, with their gridinfo entries.
struct snow_own_grids {
    float** solid = nullptr;      // "snowstorage_solid"
    float** liquid = nullptr;     // "snowstorage_liquid"
    float** total = nullptr;      // "snow_storage_total"
    float** days = nullptr;       // "days_snow"
    float** age = nullptr;        // "snow_age"
    float** snow_rate = nullptr;
    float** rain_rate = nullptr;
    float** outflow = nullptr;    // "snowcover_outflow"
    float** melt_only = nullptr;  // "melt_from_snowcover"
    float** firn = nullptr;       // "melt_from_firn", glacier part
    float** ice = nullptr;        // "melt_from_ice", glacier part
    std::vector<int> indices;     // of the registered grids, in output order
};

// Grids of other components.
struct snow_shared_grids {
    float** elevation = nullptr;
    float** precipitation = nullptr;
    float** temperature = nullptr;
    float** night_temperature = nullptr;  // the temperature itself for steps up to 720 minutes
    float** wind_speed = nullptr;
    float** vapour_pressure = nullptr;
    float** albedo = nullptr;  // written on every snow cell
    float** global_radiation = nullptr;
    float** ice_firn = nullptr;  // null: no glaciers
    float** lake_codes = nullptr;
    float** ponding = nullptr;
    std::vector<float**> landuse;  // layers 1..N
};

// A domain cell of a glacier zone.
struct glacier_cell {
    int row = 0, col = 0, zone = 0;
    bool melts = false;  // "ice_firn" 1 (ice) or 2 (firn)
};

struct glacier_state {
    std::vector<char> zone_flags;                  // zones 0..N, 1 = glacier zone
    std::vector<fq::glacier_reservoirs> outflow;   // zones 0..N
    std::vector<fq::glacier_inputs> inputs;        // zone means of the step
    std::vector<int> subbasin;                     // zones 0..N: index into Qg, 0 = none
    std::vector<glacier_cell> cells;
    float snow_radiation_mean = 0.0f, snow_radiation_amplitude = 0.0f;
    float ice_radiation_mean = 0.0f, ice_radiation_amplitude = 0.0f;
    float snow_radiation_factor = 0.0f, ice_radiation_factor = 0.0f;  // of the step
};

// needs (fq::labels): kCorrTemperature or kTemperature, kTemperatureNight
//   (steps above 720 minutes), kPrecipitation, kWindSpeed and
//   kVapourPressure (as the melt method's row asks), kAlbedo, kLanduse per layer, kIceFirn
//   (optional: glaciers) with kGlobalRadiation (glacier method 2),
//   kLakeCodes with kPondingStorage or kPondingStorageTop when there are.
// provides: kSnowStorageSolid, kSnowStorageLiquid, kSnowStorageTotal,
//   kDaysSnow, kSnowAge, kSnowRate, kRainRate, kSnowcoverOutflow,
//   kMeltFromSnowcover, with glaciers kMeltFromFirn and kMeltFromIce;
//   kSnowAlbedo (an entry of the albedo grid, for the restart).
// writes (docs/grid-contracts.md): kAlbedo (the snow cover's); outside the
//   grid table the soil model's Qg of the glacier subbasins.
class schneemodellklasse : public teilmodellklasse {
public:
    // Status 0, or the code of the failure: 17 an unreadable line or a
    // melt method below 1, 70 a glacier method other than 1 or 2, 33 a grid
    // missing, 12 no free grid entry, 11 the file not closed, 1 memory, a
    // statistics file's code; 103 for anything else.
    schneemodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                       const std::string& name, const model_context& ctx);

    void Release() override;
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    void Step(long hour, long day, long month, long year) override;
    void FlushStatistics() override;
    // At the end of the run the solid storage grid once more, after the
    // snow evaporation of the last step took its share: the grid a restart
    // reads must hold what the next step would have started from.
    void RewriteSolidStorageAtEnd();
    // A restart's albedo of the last step, over what the land use set.
    void RestoreAlbedo();
    // With the snow's readgrid 1 the glacier reservoirs of the soil model's
    // storage content file; the release writes them there (71 when refused).
    void ReadGlacierReservoirs(const std::optional<std::string>& file_name);

    virtual void SetRadiationCorrection(float** grid);
    // The grid "snowstorage_solid"; none while the module is off.
    virtual float** GetSolidSnowStorage();
    // The soil model's runoff, into which glacier outflow is written.
    virtual void SetQg(runoff_array qg);
    // The soil model's subbasin code index (codes 0..largest_code, 0 = no
    // subbasin): each glacier zone's code must be a subbasin code, error 57
    // otherwise. Without it no glacier outflow goes into Qg.
    virtual void SetSubbasinCodeIndex(const int* code_index, int largest_code);
    virtual float RadiationMeltFactor(long day, long month);
    virtual float IceRadiationFactor(long day, long month);
    virtual float SnowRadiationFactor(long day, long month);
    virtual float SaturationVapourPressureIce(float t);
    // The lake flag of the section: errors 28 and 11.
    virtual void InitLakeModel(const std::string& section_key);

    float** radiation_correction = nullptr;
    float** snowstorage_solid = nullptr;
    runoff_array Qg = nullptr;

    snow_section section;
    glacier_section glacier_settings;
    snow_statistics statistics;
    snow_own_grids own;
    snow_shared_grids grids;
    glacier_state glacier;
    // The lake method, line 1 of "[lake_model]" (a read int): with any value
    // but kLakesOff a lake cell holding ponded water takes all precipitation
    // as rain.
    static constexpr int kLakesOff = 0;  // lake cells are land
    int lake_flag = kLakesOff;
    float rmf_mean = 0.0f, rmf_amplitude = 0.0f;
    float radiation_melt_factor = 0.0f;  // of the step

private:
    void ReadSection();
    void ReadGlacierSection();
    void LookUpGrids();
    void RegisterGrids();
    void KeepAlbedo(bool read);
    float** stored_albedo_ = nullptr;  // read for a restart, until RestoreAlbedo
    void WriteGlacierReservoirs();
    std::string storage_file_name_;
    void CreateStatistics();
    void CreateGlacierStatistics();
    void CreateSeries(snow_series& s, const snow_statistics_line& line, int precision, const std::string& entity);
    void FindGlacierZones();
    std::vector<snow_series*> SnowSeries();
    std::vector<snow_series*> AllSeries();

    // The step.
    void StepRow(int r, std::ostream& row_out);
    void GlacierCellStep(int r, int c, float v);
    void SnowCellStep(int r, int c, std::ostream& row_out);
    void TracerInput(int r, int c);
    void TracerOutflow(int r, int c);
    void SnowIndicators(int r, int c, float t, std::ostream& row_out);
    void GatherStatistics();
    void GatherTracerStatistics();
    void StepGlacierZones(long year, long month, long day, long hour);
    bool OpenWater(int r, int c) const {
        return lake_flag != kLakesOff && grids.lake_codes != nullptr && grids.ponding != nullptr &&
               grids.lake_codes[r][c] > 0.0f && grids.ponding[r][c] > 0.0f;
    }

    fq::owned_grids owned_;
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
