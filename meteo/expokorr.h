#pragma once
// Exposure correction of radiation and temperature. For every computed step
// each domain cell gets the ratio of the clear-sky direct radiation on its
// inclined surface, shaded by the terrain, to that on a horizontal surface
// ("radiation_correction"), optionally a temperature corrected by it and by
// the relative sunshine duration ("corr_temperature"), and the cells shaded
// in the last sub-interval ("Shadow"). On or off, for time steps over 720
// minutes it provides "temperature_night", which starts every step as the
// temperature.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/grid_domain.h"
#include "framework/model_context.h"
#include "framework/owned_grids.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"
#include "meteo/interval_sun.h"

// needs: fq::labels::kElevationModel, kSlopeAspect, kSlopeAngle; when present
//        kSunshineDuration, kTemperature.
// provides: fq::labels::kRadiationCorrection, kShadow, kCorrTemperature
//        (methods 2 and 4); kTemperatureNight for steps over 720 minutes.
class expokorrklasse : public teilmodellklasse {
public:
    // The module's method whose correction factor the evapotranspiration
    // and the snow model take (GetRadiationCorrection); any other method
    // but 0 computes and writes it only.
    static constexpr int kFactorHandedOn = 1;
    // Status 0, or the code of the failure: the base's, 17 a value of the
    // section unreadable or fewer than one sub-interval, 11 the control file
    // not closed, 33 elevation, slope or aspect grid missing, 12 no free
    // grid entry; 103 for anything else.
    expokorrklasse(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                   const std::string& name, const model_context& ctx);

    void Step(long hour, long day, long month, long year) override;
    void Release() override;
    // "radiation_correction" when the module's method is 1; null otherwise.
    virtual float** GetRadiationCorrection();
    // The storage content file (the soil model's, none without it): with
    // restart, the steps since the last computation and what that step
    // left are read from it; the release writes them there. Only a
    // correction computed every n-th step (n > 1) holds anything.
    void ReadStorageContent(const std::optional<std::string>& file_name, bool restart);

    float max_elevation = -1e10f;
    float split_fraction = 1.0f;
    float interval_centre = 0.0f;  // hours
    float interval_start = 0.0f;   // centre of the step's first sub-interval
    float interval_end = 0.0f;     // end of the step
    double horizontal_sum = 0.0;   // what a horizontal surface received this step
    // The correction methods: terrain shading or none, each with or
    // without the corrected temperature.
    enum exposure_method : int {
        kShadedRadiation = 1,
        kShadedWithTemperature = 2,
        kUnshadedRadiation = 3,
        kUnshadedWithTemperature = 4,
    };
    // For a method in 1..4, as the section reader leaves it.
    static bool CastsShadows(int m) { return m <= kShadedWithTemperature; }
    static bool CorrectsTemperature(int m) { return m == kShadedWithTemperature || m == kUnshadedWithTemperature; }
    int correction_method = kShadedWithTemperature;
    float** exkorr_grid = nullptr;
    float** tkorr_grid = nullptr;
    float** aspect_grid = nullptr;
    float** slope_grid = nullptr;
    float** sunshine_grid = nullptr;
    float** elevation_grid = nullptr;
    float** shape_grid = nullptr;
    float** temperature_grid = nullptr;
    float** night_temperature_grid = nullptr;
    float interval_radiation = 0.0f;
    float spreizfaktor = 0.0f;
    fq::interval_sun sun;  // of the current sub-interval
    int exkorr_write_code = 0;
    int shape_write_code = 0;
    int tkorr_write_code = 0;
    int exkorr_index = -1;
    int shape_index = -1;
    int night_index = -1;
    int temperature_index = -1;
    int tkorr_index = -1;
    int step_counter = 0;
    int step_interval = 1;
    int splittings = 1;
    float interval_length = 0.0f;  // hours

private:
    void ReadSection();
    void CreateCorrectionGrids();
    bool OwnsNightGrid() const;
    // Columns of row r within its extents; false when there are none.
    bool RowColumns(int r, int& first, int& last) const;
    // The start of every grid of its own: 0 in domain cells, nodata in the others.
    float StartValue(int r, int c) const;
    void ComputeStep(long hour, long day, long month);
    bool HoldsBetweenSteps() const;
    // The cells the section holds between two computed steps.
    fq::grid_domain HeldCells() const;
    void WriteStorageContent();
    void AccumulateSlopeRadiation();
    void FinishStep();

    fq::owned_grids owned_;
    std::string exkorr_file_, shape_file_, tkorr_file_;
    std::string storage_file_name_;
    std::vector<int> ray_rows_, ray_cols_;
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
