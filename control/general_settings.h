#pragma once
// The general sections of a control file: [output_interval],
// [output_list], [coordinates], [meteo_data_count], [meteo_names], and the
// method line of [radiation_correction].
#include <cstddef>
#include <string>
#include <vector>

class modelobject;

struct general_settings {
    int output_interval = 0;          // progress lines every this many hours
    int report_missing_stations = 0;  // of the meteorological interpolation
    int third_flag = 0;               // handed on, used by no component
    float min_to_int_end = 0.0f;      // minutes from the data's time stamp to the step end
    // Element 0 holds the count, elements 1..n the zone codes; empty when
    // the list has no entries.
    std::vector<int> output_list;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float reference_meridian = 0.0f;
    float time_shift = 0.0f;  // data time to local time, hours
    int meteo_count = 0;
    std::vector<std::string> meteo_names;  // elements 1..meteo_count
};

namespace fq {

inline constexpr std::size_t kMaxMeteoNameLength = 200;

// 0 and 1 stay; any other value becomes 1.
int ClampReportFlag(int v);
// 0 and 1 stay; any other value becomes 0.
int ClampThirdFlag(int v);
// A negative value becomes 0.
float ClampMinToIntEnd(float v);
// Whether codes[1..] rise strictly.
bool IsStrictlyAscending(const std::vector<int>& codes);

// Reads the five general sections, in file order, from the reader's open
// control file.
void ReadGeneralSections(modelobject& reader, general_settings& s);
// The method of [radiation_correction]; 0 when it cannot be read.
int ReadRadiationMethod(modelobject& reader);

}  // namespace fq
