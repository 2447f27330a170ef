/*
 * Holds the glacier melt methods as a constant table whose rows point to the kernels above it.
 * GlacierCell finds a row by its number and calls one of its two kernels, and a compile-time check
 * guards the table.
 */
#include "surface/glacier_methods.h"

#include "framework/method_table.h"

namespace fq::glacier_method {

namespace {

float DegreeDaySnow(const glacier_parameters& p, const glacier_cell_input&, float excess) {
    // The factor is per day: 6 mm at an excess of 2 and 24 steps per day gives 0.5 mm for the
    // step.
    return p.DDFsnow * excess / p.steps_per_day;
}

float DegreeDayGlacier(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    return (in.surface == kIce ? p.DDFice : p.DDFfirn) * excess / p.steps_per_day;
}

float RadiationSnow(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    // Only MF is per day; the radiation and its factor already belong to the step.
    return (p.MF / p.steps_per_day + p.snow_radiation_factor * in.radiation) * excess;
}

float RadiationGlacier(const glacier_parameters& p, const glacier_cell_input& in, float excess) {
    // Firn shares the snow's radiation factor; only ice has its own.
    const float factor = in.surface == kIce ? p.ice_radiation_factor : p.snow_radiation_factor;
    return (p.MF / p.steps_per_day + factor * in.radiation) * excess;
}

// number, name, needs radiation, snow kernel, glacier kernel.
constexpr row kRows[] = {
    {kDegreeDay, "t-index", false, DegreeDaySnow, DegreeDayGlacier},
    {kRadiation, "t-index with correction by radiation", true, RadiationSnow, RadiationGlacier},
};

// Checked while building, because GlacierCell calls the pointers without testing them.
constexpr bool Kernels() {
    for (const row& r : kRows)
        if (r.snow_melt == nullptr || r.glacier_melt == nullptr) return false;
    return true;
}
static_assert(NumberedInOrder(kRows, kDegreeDay, kEnd) && NamedApart(kRows, &row::name) && Kernels(),
              "every glacier method needs one row, in order, named apart, with its kernels");

}  // namespace

std::span<const row> Rows() { return kRows; }

const row* Find(int number) { return RowOf(kRows, kDegreeDay, number); }

std::string Refusal() {
    return "error: method for glacier melt must be " + NumberedNames(kRows, ",\n ", "\n or ") + "\n";
}

}  // namespace fq::glacier_method
