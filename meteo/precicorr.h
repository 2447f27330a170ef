#pragma once
// Wind correction of the measured precipitation before it is interpolated:
// every step each valid station value of the "precipitation" variable is
// multiplied by b*u + a for rain or snow, u and the temperature taken from
// the "wind_speed" and "temperature" variables at the station; with an
// altitude regression its segments are re-fitted to corrected samples.
#include <ostream>
#include <string>
#include <vector>

#include "framework/modelobject.h"
#include "meteo/regression_refit.h"
#include "meteo/undercatch_factor.h"

class meteointerpol;

// needs: the interpolated variables fq::labels::kPrecipitation, kTemperature,
//        kWindSpeed, found by name among the variables, not in the grid table.
// provides: no grids; it corrects the precipitation stations in place.
// writes: no grid; the precipitation variable's station values (not in the
//        grid table, so docs/grid-contracts.md notes them only).
class precicorrclass : public modelobject {
public:
    // status: 0, or the code of the failure (28 control file not readable,
    // 17 a line unreadable, 11 close failed, 61 log not writable; 103 for
    // anything else). variables and names: elements 1..count.
    precicorrclass(int& status, std::ostream& os, meteointerpol** variables,
                   const std::vector<std::string>& names, const std::string& control_file_path, int count,
                   int region_count, landuse_class* landuse, multilayer_landuse_class* multilayer);

    virtual void CorrectPrecipitation();
    virtual void SetMaxElevation(float elevation);
    void Release() override;

    int do_it = 0;
    double limit_temperature = 0.0;
    double rain_constant = 0.0;
    double rain_slope = 0.0;
    double snow_constant = 0.0;
    double snow_slope = 0.0;
    float max_elevation = 0.0f;

    meteointerpol** variables = nullptr;
    std::vector<std::string> variable_names;
    int variable_count = 0;
    int precipitation_index = 0, temperature_index = 0, wind_index = 0;
    int temperature_absent = 1, wind_absent = 1;
    int precipitation_method = 0;
    int corrected_station_count = 0;
    std::vector<double> station_temperature, station_wind;  // 1..corrected_station_count
    int region_count = 1;
    std::vector<fq::regression_segments> regions;  // 1..region_count, this step's copies

private:
    void Construct(const std::vector<std::string>& names, int count);
    fq::undercatch_constants Constants() const;
    void CorrectStations(meteointerpol& p, meteointerpol* t, meteointerpol* w);
    void RefitRegressions(meteointerpol& p, meteointerpol* t, meteointerpol* w);
    // v of variable m at the point, or fallback when m is absent or gives no value.
    float PointValue(meteointerpol* m, double x, double y, double z, float fallback);

    std::vector<double> scratch_;
};
