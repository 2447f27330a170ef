#pragma once
// Wind correction of the measured precipitation before it is interpolated.
// Reads [precipitation_correction]; the correction itself is not built yet,
// so a section that switches it on for a run with a "precipitation"
// variable is refused.
#include <ostream>
#include <string>
#include <vector>

#include "framework/modelobject.h"

class meteointerpol;

class precicorrclass : public modelobject {
public:
    // status: 0, or the code of the failure (28 control file not readable,
    // 17 a line unreadable, 11 close failed, 61 log not writable, 104 the
    // correction is on; 103 for anything else). names: elements 1..count.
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
    int region_count = 0;

private:
    void Construct(const std::vector<std::string>& names, int count);
};
