#pragma once
// Evapotranspiration: per step the potential transpiration, interception
// evaporation and soil evaporation of every cell, evaporation from the snow
// storage taken off them, and the total real evapotranspiration once the
// soil model has run. The methods are the rows of et_methods.h: the
// per-layer one (Penman-Monteith), with steps above 720 minutes, splits the
// temperature into a day and a night part.
#include <cstdio>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "framework/cell_zone.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_domain.h"
#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"
#include "framework/grid_view.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_block_sums.h"
#include "surface/cell_radiation.h"
#include "surface/et_methods.h"
#include "surface/sun_substeps.h"
#include "framework/zone_series.h"

// A grid and statistics line pair of the section: grid file name and write
// code, statistics file name and code.
struct et_output_lines {
    std::string grid_file;
    int write_code = 0;
    std::string statistics_file;
    int statistics_code = 0;
};

// Lines 3..31 of the section.
struct et_section {
    int method = 0;       // et_method
    float PEC[14] = {};   // Hamon, months 1..12, 0 = December, 13 = January
    float fh[14] = {};    // Haude, likewise
    float fk = 0.0f;      // Wendling coast factor
    et_output_lines pot_transpiration, real_transpiration, potential_evaporation, real_evaporation,
        snow_evaporation, interception;
    std::string radiation_statistics_file;
    int radiation_statistics_code = 0;
    float c[4] = {};      // RG/RGmax from S
    float CS[4] = {};     // S from RG/RGmax
    float a = 0.0f, b = 0.0f;  // transmissivity
    float h = 0.0f;            // height scale of the temperature amplitude [m]
    float amplitude[14] = {};  // monthly temperature amplitude factors [K]
    float day_share = 0.0f;    // Amplitude_Anteil_Tag
    float night_share = 0.0f;
    float dtj = 0.0f;
    float x0 = 0.0f;           // no sunshine below this relative radiation
};

// Which meteorological grids exist.
struct et_mask {
    static constexpr int kTemperature = 128, kVapourPressure = 64, kHumidity = 32, kWindSpeed = 16, kSunshine = 8,
                         kRadiation = 4, kLanduse = 2, kAirPressure = 1;
    int bits = 0;
    int net_radiation = 0;
    bool Has(int bit) const { return (bits & bit) != 0; }
};

// Grids of other components.
struct et_shared_grids {
    float** albedo = nullptr;
    float** elevation = nullptr;
    float** humidity = nullptr;
    float** vapour_pressure = nullptr;
    float** air_pressure = nullptr;
    float** radiation = nullptr;
    float** sunshine = nullptr;
    float** wind_speed = nullptr;
    float** day_temperature = nullptr;
    float** night_temperature = nullptr;
    float** evaporation_resistance = nullptr;
    float** soil_storage = nullptr;
    float** available_soil_moisture = nullptr;
    float** interception_evaporation = nullptr;
    bool interception_found = false;
    float** lake_codes = nullptr;
    float** ponding = nullptr;
};

// Per vegetation layer 0..L (L = vegetation_layers); the land-use parameter grids hold layers 1..L
// (landuse[0] is "landuse" when there are several layers).
struct et_layer_grids {
    std::vector<float**> pot_transpiration, real_transpiration, pot_interception;
    std::vector<float**> landuse, root_depth, leaf_area_index, coverage, canopy_resistance, intercep_resistance,
        roughness;
    std::vector<int> pot_transpiration_index, real_transpiration_index, pot_interception_index;
};

struct et_own_grids {
    float** potential_evaporation = nullptr;
    float** real_evaporation = nullptr;
    float** snow_evaporation = nullptr;
    float** corrected_radiation = nullptr;  // "AspectCorrectedGlobalRadiation"
    float** ssd_temp = nullptr;             // relative sunshine of the step
    int potential_evaporation_index = 0, real_evaporation_index = 0, snow_evaporation_index = 0,
        corrected_radiation_index = 0, ssd_temp_index = 0;
};

// One zone statistics series over a zone array of its own.
using et_series = fq::zone_series;

struct et_statistics {
    std::vector<et_series> pot_transpiration, pot_interception, real_transpiration;  // per layer
    et_series radiation, real_evaporation, potential_evaporation, snow_evaporation;
};

// Per zone the relative sunshine of the daylit steps of the current day,
// averaged when the night begins (steps shorter than 720 minutes).
struct et_day_record {
    double count = 2.0;
    double weighted_sum = 1.0;
    double mean = 0.5;
    double day_flag = 0.0;
    double weight_sum = 2.0;
};

struct et_lake_settings {
    int flag = 0;
    int init_method = 0;
    float canopy_resistance = 0.0f;
    float z0 = 0.0f;
    float leaf_area_index = 0.0f;
    float albedo = 0.0f;
    float vegetation_cover = 0.0f;
};

// needs (fq::labels): kCorrTemperature or kTemperature (kTemperature14 for
//   Haude), kTemperatureNight (Penman-Monteith above 720 minutes),
//   kNetRadiation or kGlobalRadiation, kSunshineDuration, kVapourPressure /
//   kAirHumidity (the _14 ones for Haude), kAirPressure, kWindSpeed,
//   kElevationModel, kAlbedo; per layer kLanduse, kLeafAreaIndex,
//   kRootDepth, kVegetationCoverage, kCanopyResistance,
//   kInterceptionResistance, kRoughnessLength, and kEvaporationResistance;
//   kLanduse1 for the other methods; kInterceptionEvaporation0, kLakeCodes
//   with kPondingStorage or kPondingStorageTop when there are, kSoilStorage
//   and kAvailableSoilMoisture for the soil-storage variant.
// provides: per layer 0..L kPotTranspiration, kRealTranspiration,
//   kPotInterceptionEvap; kPotentialEvaporation, kRealEvaporation,
//   kSnowEvaporation, kAspectCorrectedGlobalRadiation, kSsdTemp.
// writes (docs/grid-contracts.md): kSnowStorageSolid (takes the snow
//   evaporation off, in the snow model's share of the step).
class verdunstungsmodellklasse : public teilmodellklasse {
public:
    // Status 0, or the code of the failure: 44 a temperature method with
    // layered vegetation or steps below a day, 45 fewer than 12 monthly
    // factors, 10 a coefficient out of range, 46 no radiation or humidity
    // data where the method needs them, 33 a grid missing, 12 no free grid
    // entry, 17 an unreadable line, 11 the file not closed; 103 for anything
    // else.
    verdunstungsmodellklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                             const std::string& name, const model_context& ctx);

    void Release() override;
    // The storage content file a restart reads the daylight's sunshine
    // from (restart: the soil model starts from stored state) and the run's
    // end appends it to (71 for a section that does not read).
    void ReadStorageContent(const std::optional<std::string>& file_name, bool restart);
    void WriteStorageContent();
    // The largest relative area of a domain cell (1 without the grid).
    double HeaviestCellWeight() const;
    // Refuses (71) a zone's day record no run can leave, at f's line.
    void CheckDayRecord(std::FILE* f, const et_day_record& d, double heaviest, const std::string& zone) const;
    void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                      int capacity) override;
    void ReleaseTracers() override;
    void FlushStatistics() override;
    // Real roots of x^2 + p x + q = 0: their number (2, 1, 0; none gives 0, 0).
    virtual int SolveQuadratic(float p, float q, float& x1, float& x2);
    virtual float SaturationVapourPressure(float temperature);
    // "soil_storage" and "available_soil_moisture" for the soil-storage variant.
    virtual void LinkSoilStorageGrids();
    virtual void SetSolidSnowStorage(float** grid);
    virtual void SetRadiationCorrection(float** grid);
    virtual void ComputePotentialET(long hour, long day, long month, long year);
    // After the snow model: evaporates from the snow storage what the
    // potential rates ask for and takes it off them.
    virtual void ComputeSnowEvaporation(long hour, long day, long month, long year);
    // Real evapotranspiration from the relative soil storage alone, without
    // the soil model (not called by the driver).
    virtual void ComputeRealETFromSoilStorage(long hour, long day, long month, long year);
    // After the soil model: the total real evapotranspiration. Runs in a
    // parallel section beside the groundwater step.
    virtual void ComputeRealET(long hour, long day, long month, long year);
    // The lake settings of the section; runs whether or not the module is
    // on: errors 28, 211, 11.
    virtual void InitLakeModel(const std::string& section_key);

    float** radiation_correction = nullptr;
    float** solid_snow_storage = nullptr;

    et_section section;
    et_mask mask;
    et_lake_settings lake;
    et_shared_grids grids;
    et_layer_grids layers;
    et_own_grids own;
    et_statistics statistics;
    std::vector<et_day_record> day_records;  // zones 1..N
    std::string storage_file_name_;
    int day_of_year = 0;
    float amplitude_of_day = 0.0f;
    float day_share_variation = 0.0f;
    double sigma_dt = 0.0;  // 5.67e-8 times the step in hours
    double pressure_ratio_numerator = 970.0;

private:
    void ReadSection();
    void ReadMonthlyFactors(float (&table)[14], const char* parameter, const char* method_name);
    void ReadOutputLines(et_output_lines& lines, const char* grid_label, const char* code_label,
                         const char* statistics_label);
    void ReadCoefficients();
    void CheckCoefficients();
    void LookUpGrids();
    void LookUpMeteoGrids();
    void ReadOpenWater(const std::string& section_key, int lake_index);
    void RegisterGrids();
    void CreateStatistics();
    void CreateSeries(et_series& s, const std::string& file, int code, int precision, const std::string& title,
                      const std::string& module);

    // One step of the potential rates.
    void PrepareSun();
    void ComputePotentialETRows(int row);
    void UpdateDayRecords();
    void GatherPotentialStatistics();
    double DailyRate(int r, int c, double corrected, double albedo) const;
    // The per-layer method with steps above 720 minutes.
    bool SplitsDayAndNight() const { return method_row_->per_layer && time_step > 720.0f; }
    bool OpenWater(int r, int c) const;
    void PrepareAmplitude(long day, int month);
    void SplitTemperature(int r, int c, double relative);
    void PenmanMonteithCell(int r, int c, double sunshine, double relative, double net_shortwave);
    bool HasLanduse(int k, int r, int c) const { return layers.landuse[static_cast<std::size_t>(k)][r][c] > nodata; }
    void StoreDate(long hour, long day, long month, long year);
    void ProgressLine(const char* name, long hour, long day, long month, long year);
    void StartRealETStep();
    void EndRealETStep();
    // The series of a potential or a real step (StartBlocks, AddBlocks).
    std::vector<zonalstatistic*> PotentialSeries();
    std::vector<zonalstatistic*> RealSeries();
    fq::grid_domain Domain() const {
        return fq::DomainOf(fq::grid_view{reference_grid, nrows, ncols, nodata}, row_extents);
    }

    // The temperatures before the split and after it, per cell: a grid
    // still holding what the split wrote was not refreshed this step.
    struct temperature_split {
        std::vector<float> unsplit_day, split_day, unsplit_night, split_night;
    } split_;
    fq::sun_substeps sun_;
    fq::radiation_polynomials polynomials_;
    double clear_sky_ = 0.0;
    double tau_ = 0.0;
    // Per block of rows and zone: count, weight sum and weighted sum of the
    // sunshine for day_records.
    struct sunshine_sums {
        double count = 0.0, weight_sum = 0.0, weighted_sum = 0.0;
    };
    fq::zone_block_sums<sunshine_sums> day_blocks_;
    float factor_of_day_ = 0.0f;  // the method's monthly factor of the day
    const et_method::row* method_row_ = nullptr;  // of section.method, once read
    fq::owned_grids owned_;
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
