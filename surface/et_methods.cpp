#include "surface/et_methods.h"

#include <vector>

#include "framework/method_table.h"
#include "framework/or_list.h"
#include "surface/potential_rates.h"

namespace et_method {

namespace {

float HamonFactor(const float (&pec)[14], const float (&)[14], long day, int month, int month_length) {
    return static_cast<float>(fq::MonthlyFactorOfDay(pec, day, month, month_length));
}

float HaudeFactor(const float (&)[14], const float (&fh)[14], long, int month, int) { return fh[month]; }

double Hamon(const daily_input& in) { return fq::HamonRate({in.factor, in.day_fraction, in.temperature}); }

double Wendling(const daily_input& in) {
    // The form takes the radiation of one day; longer steps bring their sum.
    const double per_day = in.step_minutes > 1440.0 ? in.radiation * 1440.0 / in.step_minutes : in.radiation;
    return fq::WendlingRate({per_day, in.albedo, in.coast_factor, in.temperature});
}

double Haude(const daily_input& in) {
    return fq::HaudeRate({in.factor, in.temperature, in.has_humidity, in.humidity, in.vapour_pressure});
}

// number, name, title name, per layer, daily steps, models radiation, needs
// radiation, albedo, humidity, at 14 h, factor of the day, daily kernel.
constexpr row kRows[] = {
    {kPenmanMonteith, "Penman-Monteith", "Penman/Monteith", true, false, true, true, true, true, false, nullptr,
     nullptr},
    {kHamon, "Hamon", "HAMON", false, true, false, false, false, false, false, HamonFactor, Hamon},
    {kWendling, "Wendling", "WENDLING", false, true, true, true, true, false, false, nullptr, Wendling},
    {kHaude, "Haude", "HAUDE", false, true, false, false, false, true, true, HaudeFactor, Haude},
};

// Every enumerator has exactly one row; the names tell the methods apart
// in messages and titles; every method of one layer has its daily kernel.
constexpr bool DailyKernels() {
    for (const row& r : kRows)
        if (!r.per_layer && r.daily_rate == nullptr) return false;
    return true;
}
static_assert(fq::NumberedInOrder(kRows, kPenmanMonteith, kEnd) && fq::NamedApart(kRows, &row::name) &&
                  fq::NamedApart(kRows, &row::title_name) && DailyKernels(),
              "every evapotranspiration method needs one row, in order, named apart, with its kernel");

std::string TitleNames(bool (*pick)(const row&)) {
    std::vector<std::string> names;
    for (const row& r : kRows)
        if (pick(r)) names.emplace_back(r.title_name);
    return fq::OrList(names);
}

}  // namespace

std::span<const row> Rows() { return kRows; }

const row* Find(int number) { return fq::RowOf(kRows, kPenmanMonteith, number); }

std::string NumberedNames() { return fq::NumberedNames(kRows); }

std::string UnlayeredTitleNames() {
    return TitleNames([](const row& r) { return !r.per_layer; });
}

std::string DailyTitleNames() {
    return TitleNames([](const row& r) { return r.daily_steps; });
}

std::string StatisticsTitle(const row& r) { return std::string("(") + r.title_name + ")_"; }

}  // namespace et_method
