#include "meteo/scenario_values.h"

namespace fq {

float ScenarioDayValue(const float* monthly, int day, int month, const int* days_per_month) {
    const int previous = month == 1 ? 12 : month - 1;
    const int next = month == 12 ? 1 : month + 1;
    const float d = static_cast<float>(day);
    if (day > 15) {
        const float l = static_cast<float>(days_per_month[month]);
        return ((d - 15.0f) / l) * monthly[next] + ((l - d + 15.0f) / l) * monthly[month];
    }
    const float l = static_cast<float>(days_per_month[previous]);
    return ((l - 16.0f + d) / l) * monthly[month] + ((16.0f - d) / l) * monthly[previous];
}

float NearestScenarioPointValue(float** points, int n, double x, double y, int scenario_method) {
    float result = NeutralScenarioValue(scenario_method);
    float minimum = 1e15f;
    for (int k = 1; k <= n; ++k) {
        const double dx = points[k][1] - x, dy = points[k][2] - y;
        const float d2 = static_cast<float>(dx * dx + dy * dy);
        if (d2 <= minimum) {
            minimum = d2;
            result = points[k][15];
        }
    }
    return result;
}

}  // namespace fq
