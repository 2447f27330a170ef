#include "surface/glacier_methods.h"

#include <string_view>
#include <vector>

#include "framework/or_list.h"

namespace fq::glacier_method {

namespace {

float DegreeDaySnow(const glacier_parameters& p, const glacier_cell_input&, float excess) {
    return p.DDFsnow * excess / p.steps_per_day;
}

float DegreeDayGlacier(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    return (in.surface == kIce ? p.DDFice : p.DDFfirn) * excess / p.steps_per_day;
}

float RadiationSnow(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    return (p.MF / p.steps_per_day + p.snow_radiation_factor * in.radiation) * excess;
}

float RadiationGlacier(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    const float factor = in.surface == kIce ? p.ice_radiation_factor : p.snow_radiation_factor;
    return (p.MF / p.steps_per_day + factor * in.radiation) * excess;
}

// number, name, needs radiation, snow kernel, glacier kernel.
constexpr row kRows[] = {
    {kDegreeDay, "t-index", false, DegreeDaySnow, DegreeDayGlacier},
    {kRadiation, "t-index with correction by radiation", true, RadiationSnow, RadiationGlacier},
};

// Row k holds method k + 1, so every enumerator has exactly one row.
constexpr bool RowsMatchTheEnumerators() {
    if (std::size(kRows) != static_cast<std::size_t>(kEnd - 1)) return false;
    for (std::size_t k = 0; k < std::size(kRows); ++k) {
        const row& r = kRows[k];
        if (r.number != static_cast<int>(k) + 1 || r.snow_melt == nullptr || r.glacier_melt == nullptr) return false;
        for (std::size_t j = 0; j < k; ++j)
            if (std::string_view(kRows[j].name) == r.name) return false;
    }
    return true;
}
static_assert(RowsMatchTheEnumerators(), "every glacier method needs one row, in order, named apart");

}  // namespace

std::span<const row> Rows() { return kRows; }

const row* Find(int number) {
    return number >= kDegreeDay && number < kEnd ? &kRows[static_cast<std::size_t>(number) - 1] : nullptr;
}

std::string Refusal() {
    std::vector<std::string> names;
    for (const row& r : kRows) names.push_back(std::to_string(r.number) + " (" + r.name + ")");
    return "error: method for glacier melt must be " + OrList(names, ",\n ", "\n or ") + "\n";
}

}  // namespace fq::glacier_method
