// Reading one entry of the land-use table, in the one-line format or as a
// block, and the range checks of its values.
#include "control/landuse_class.h"

#include <cstdlib>
#include <sstream>

#include "control/model_variant.h"
#include "control/table_block_syntax.h"
#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace {

using fq::FindKeyValue;
using fq::HasKey;

// Thrown after a failure has printed its own line; the entry's common
// message follows.
struct reported_failure {};

void print_text(std::ostream& out, const std::string& text) {
    out << text;
    if (text.empty() || text.back() != '\n') out << '\n';
}

// Converted like the C library's strtod and strtol: 0 when unreadable.
double strtod_value(const std::string& block, const std::string& key) {
    return std::strtod(FindKeyValue(block, key).c_str(), nullptr);
}
long strtol_value(const std::string& block, const std::string& key) {
    return std::strtol(FindKeyValue(block, key).c_str(), nullptr, 10);
}
// The default is for a missing key alone: a key that is present with an unreadable value gives 0,
// not absent. The same holds for strtol_or and stream_or.
double strtod_or(const std::string& block, const std::string& key, double absent) {
    return HasKey(block, key) ? strtod_value(block, key) : absent;
}
int strtol_or(const std::string& block, const std::string& key, int absent) {
    return HasKey(block, key) ? static_cast<int>(strtol_value(block, key)) : absent;
}

// Read by stream extraction: 0 when unreadable.
template <class T>
T stream_value(const std::string& block, const std::string& key) {
    std::istringstream in(FindKeyValue(block, key));
    T v{};
    // A number too large for T leaves the type's limit in v, so v is set back to 0 for that
    // failure too.
    if (!(in >> v)) v = T{};
    return v;
}
template <class T>
T stream_or(const std::string& block, const std::string& key, T absent) {
    return HasKey(block, key) ? stream_value<T>(block, key) : absent;
}

// A dynamic-phenology key that the method needs.
template <class T>
T method_value(std::ostream& out, const std::string& block, const std::string& key, int code) {
    // Only a missing key fails here. A key with an unreadable value passes as 0, which the later
    // range check cannot tell from a real 0.
    if (!HasKey(block, key)) {
        out << "parameter \"" << key << "\" not found for land use " << code << '\n';
        throw reported_failure{};
    }
    return stream_value<T>(block, key);
}

// A sample-day series of n values; required ones throw when absent.
std::vector<float> series_value(const std::string& block, const std::string& key, int n, bool required,
                                float absent = 0.0f) {
    // One element more than n, because sample days count from 1 and element 0 belongs to the turn
    // of the year. When an optional key is absent, element 0 gets the default like the rest, so
    // interpolation gives that constant all year.
    std::vector<float> s(static_cast<std::size_t>(n) + 1, absent);
    if (HasKey(block, key)) fq::ReadKeyFloatList(block, key, s.data(), n);
    else if (required) throw fq::table_key_missing(key);
    return s;
}

void rough_coefficients(const std::string& block, const std::string& key, float* c) {
    if (HasKey(block, key)) {
        fq::ReadKeyFloatList(block, key, c, 3);
    } else {
        c[0] = 0.0f;
        c[1] = 0.0198f;
        c[2] = 0.712f;
        c[3] = 0.142f;
    }
}

}  // namespace

void landuse_class::SetOldFormatSurfaceDefaults() {
    // The one-line format holds no surface-routing parameters; they get the
    // values a block without them gets, so every getter answers. A
    // cultivation type 0 with a Strickler value of 0 would hold the surface
    // water of such a land use still.
    SR_cultivation = kOtherCultivation;
    // These numbers repeat the defaults in ReadSurfaceRoutingParameters; a change there has to be
    // made here too, or the two formats would differ. sample_day_count must already be set, as it
    // sizes the two series below.
    SR_CropDistX = SR_CropDistY = 0.3f;
    SR_K_ST = 10.0f;
    SR_C_WR = 1.5f;
    const std::size_t n1 = static_cast<std::size_t>(sample_day_count) + 1;
    SR_StemDiameter.assign(n1, 0.01f);
    SR_ResidCovrg.assign(n1, 0.01f);
    rough_coefficients("", "SR_rough_coeff1", SR_rough_coeff1);
    rough_coefficients("", "SR_rough_coeff2", SR_rough_coeff2);
    SoilTillage.assign(1, -9999);
    soil_tillage_count = 0;
}

// Reads the line strictly by position: code, name, albedo, 12 monthly rsc values, 4 sample days,
// then 4 values each of LAI, Z0, VCF and RootDepth. That makes 35 words, or 37 with the two of the
// layered soil model. Whatever is thrown on the way, by CheckValues too, ends as
// kParameterTableError with the line printed, and the entry is then left partly filled.
void landuse_class::ParseOldLine(std::ostream& out, const std::string& line, int model_variant) {
    try {
        method = fq::kLanduseOneLine;
        sample_day_count = 4;
        const int n = 4;
        JulDays.assign(n + 1, 0);
        fix_point_days.assign(n + 1, 0);
        rsc.assign(14, 0.0f);
        rs_interception.assign(14, 0.0f);
        rs_evaporation.assign(14, 0.0f);
        for (auto* s : {&Albedo, &LAI, &Z0, &VCF, &RootDepth, &AltDep}) s->assign(n + 1, 0.0f);

        std::istringstream in(line);
        int c = 0;
        float albedo = 0.0f;
        // The code is stored as soon as it is read, so the message of a later failure can name the
        // entry.
        if (in >> c) code = c;
        in >> name >> albedo;
        if (!in) throw reported_failure{};
        Albedo.assign(n + 1, albedo);

        for (int m = 1; m <= 12; ++m) {
            float v = 0.0f;
            in >> v;
            // One number per month serves both rsc and rs_evaporation, while rs_interception is a
            // constant 20, the same value a block without that key gets.
            rsc[m] = v;
            rs_evaporation[m] = v;
            rs_interception[m] = 20.0f;
        }
        for (auto* s : {&rsc, &rs_evaporation, &rs_interception}) {
            (*s)[0] = (*s)[12];  // December before January
            (*s)[13] = (*s)[1];  // January after December
        }
        for (int i = 1; i <= n; ++i) {
            int d = 0;
            in >> d;
            JulDays[i] = fix_point_days[i] = d;
        }
        // Fix point 0 is the last sample day seen from the new year: a last day of 330 gives -36.
        // The loop after this copies value n into element 0 of its series to match.
        JulDays[0] = fix_point_days[0] = JulDays[n] - 366;
        for (auto* s : {&LAI, &Z0, &VCF, &RootDepth}) {
            for (int i = 1; i <= n; ++i) {
                float v = 0.0f;
                in >> v;
                (*s)[i] = v;
            }
            (*s)[0] = (*s)[n];
        }
        // Only this model variant has the two extra numbers in its line. Otherwise RootDist and
        // HReduDry keep what the entry held before, 0 in a new one.
        if (model_variant == fq::kLayeredSoilModel) {
            float v = 0.0f;
            in >> v;
            RootDist = v;
            v = 0.0f;
            in >> v;
            HReduDry = v;
        }
        // A value that did not read left the stream failed, and every value
        // after it 0.
        if (!in) throw reported_failure{};
        // The line has no place for these values, so they are fixed here. AltDep[0] repeats
        // AltDep[4], as in the series read above.
        TReduWet = 0.95f;
        LimitReduWet = 0.0f;
        AltDep = {-0.025f, 0.025f, 0.025f, -0.025f, -0.025f};
        SetOldFormatSurfaceDefaults();
        CheckValues(out);
    } catch (...) {
        out << "landuse table code " << code << ": some values couldn't be read\n";
        print_text(out, line);
        throw fq::kParameterTableError;
    }
}

// Must run after method and code are set and before the phenology parameters and the sample-day
// series are read: the former search JulDays, and the latter take their length from n.
void landuse_class::ReadJulDays(std::ostream& out, const std::string& block) {
    const std::vector<int> days = fq::ReadKeyIntTokens(block, "JulDays");
    const int n = static_cast<int>(days.size());
    if (n < 1) {
        out << "parameter \"JulDays\" holds no Julian day for land use " << code << '\n';
        throw reported_failure{};
    }
    sample_day_count = n;
    JulDays.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) JulDays[i] = days[i - 1];
    // Element 0 is set before the copy so that fix_point_days gets it too. With a last day of 366,
    // as method 5 demands, it is 0, the day just before sample day 1.
    JulDays[0] = JulDays[n] - 366;
    fix_point_days = JulDays;
    if (method == fq::kDynamicPhenology3) {
        if (JulDays[1] != 1) {
            out << "Error in Landuse Table (Code: " << code
                << "): for Method DynamicPhenology_3 the first sample day (JulDay) must be 1 and not "
                << JulDays[1] << '\n';
            throw reported_failure{};
        }
        if (JulDays[n] != 366) {
            out << "Error in Landuse Table (Code: " << code
                << "): for Method DynamicPhenology_3 the last sample day (JulDay) must be 366 and not "
                << JulDays[n] << '\n';
            throw reported_failure{};
        }
    }
}

void landuse_class::ReadSoilTillage(const std::string& block) {
    if (!HasKey(block, "SoilTillage")) {
        soil_tillage_count = 0;
        SoilTillage.assign(1, -9999);
        return;
    }
    const std::vector<int> days = fq::ReadKeyIntTokens(block, "SoilTillage");
    soil_tillage_count = static_cast<int>(days.size());
    SoilTillage.assign(days.size() + 1, 0);
    for (int i = 1; i <= soil_tillage_count; ++i) SoilTillage[i] = days[i - 1];
    // Days 90 and 280 give the list -86, 90, 280 and a count of 2. A key without days ends like a
    // missing key, with count 0 and the single element -9999.
    SoilTillage[0] = soil_tillage_count > 0 ? SoilTillage[soil_tillage_count] - 366 : -9999;
}

// Needs method, code and JulDays in place. Methods 4 and 6 also require the DP1 keys, since
// HasDynamicStart covers them, and then add their own below.
void landuse_class::ReadPhenologyParameters(std::ostream& out, const std::string& text, int n) {
    tstart_index = 0;
    if (HasDynamicStart()) {
        default_tstart = -1;
        tstart_index = -1;
        FStar = method_value<float>(out, text, "F*", code);
        DP1_t1_dorm = method_value<int>(out, text, "DP1_t1_dorm", code);
        DP1_T_Bf = method_value<float>(out, text, "DP1_T_Bf", code);
        JDReset_TStart = method_value<int>(out, text, "JDReset_TStart", code);
        maxStartJDforDP1 = method_value<int>(out, text, "maxStartJDforDP1", code);
        // The first negative sample day marks the season start: days 1, -1, 10, 60 give
        // tstart_index 2. The search stops short of n so that a fix point follows the marker,
        // which ResetDynamicStart reads. Without a negative day the index stays -1.
        for (int i = 1; i < n; ++i)
            if (JulDays[i] < 0) {
                tstart_index = i;
                break;
            }
    }
    if (method == fq::kDynamicPhenology2) {
        DP2_t0_dorm = method_value<int>(out, text, "DP2_t0_dorm", code);
        DP2_t1_dorm = method_value<int>(out, text, "DP2_t1_dorm", code);
        DP2_T_Bf = method_value<float>(out, text, "DP2_T_Bf", code);
        DP2_T_Bc = method_value<float>(out, text, "DP2_T_Bc", code);
        DP2_Par_a = method_value<float>(out, text, "DP2_Par_a", code);
        DP2_Par_b = method_value<float>(out, text, "DP2_Par_b", code);
        // Unlike the keys above, these two may be absent: the default is used and reported, and
        // the entry is still accepted.
        const struct {
            const char* key;
            float absent;
            float* target;
        } offsets[] = {{"DP2_Offset_1", -3.4f, &DP2_Offset_1}, {"DP2_Offset_2", 12.0f, &DP2_Offset_2}};
        for (const auto& o : offsets) {
            if (HasKey(text, o.key)) {
                *o.target = stream_value<float>(text, o.key);
            } else {
                out << "parameter \"" << o.key << "\" not found for land use " << code
                    << "; Using default of " << o.absent << '\n';
                *o.target = o.absent;
            }
        }
    }
    // Method 5 has no dynamic start and so skipped the first block; it needs the same keys except
    // F*, and its tstart_index stays 0.
    if (method == fq::kDynamicPhenology3) {
        DP1_t1_dorm = method_value<int>(out, text, "DP1_t1_dorm", code);
        DP1_T_Bf = method_value<float>(out, text, "DP1_T_Bf", code);
        JDReset_TStart = method_value<int>(out, text, "JDReset_TStart", code);
        maxStartJDforDP1 = method_value<int>(out, text, "maxStartJDforDP1", code);
    }
    if (method == fq::kDynamicPhenology4) {
        DP4_t0_dorm = method_value<int>(out, text, "DP4_t0_dorm", code);
        DP4_t1_dorm = method_value<int>(out, text, "DP4_t1_dorm", code);
        DP4_T0 = method_value<float>(out, text, "DP4_T0", code);
        DP4_T1 = method_value<float>(out, text, "DP4_T1", code);
        DP4_Par_a = method_value<float>(out, text, "DP4_Par_a", code);
        DP4_Par_b = method_value<float>(out, text, "DP4_Par_b", code);
        DP4_T_xylstop = method_value<float>(out, text, "DP4_T_xylstop", code);
        DP4_t_xs1 = method_value<int>(out, text, "DP4_t_xs1", code);
        DP4_SPSLF = method_value<int>(out, text, "DP4_SPSLF", code);
    }
}

void landuse_class::ReadSurfaceRoutingParameters(std::ostream& out, const std::string& text, int n) {
    SR_cultivation = kOtherCultivation;
    if (HasKey(text, "SR_cultivation")) {
        const std::string v = FindKeyValue(text, "SR_cultivation");
        // The order of the tests matters: "nonconserving" contains "conserving", so it has to be
        // looked for first. The words are found anywhere in the value, and "other" wins over the
        // rest.
        if (v.find("other") != std::string::npos) SR_cultivation = kOtherCultivation;
        else if (v.find("nonconserving") != std::string::npos) SR_cultivation = kNonconservingCultivation;
        else if (v.find("conserving") != std::string::npos) SR_cultivation = kConservingCultivation;
        else {
            out << "no valid value for parameter \"SR_cultivation\" for land use " << code << '\n';
            throw reported_failure{};
        }
    }
    SR_CropDistX = stream_or<float>(text, "SR_CropDistX", 0.3f);
    SR_CropDistY = stream_or<float>(text, "SR_CropDistY", 0.3f);
    SR_K_ST = stream_or<float>(text, "SR_K_ST", 10.0f);
    SR_C_WR = stream_or<float>(text, "SR_C_WR", 1.5f);
    rough_coefficients(text, "SR_rough_coeff1", SR_rough_coeff1);
    rough_coefficients(text, "SR_rough_coeff2", SR_rough_coeff2);
    SR_StemDiameter = series_value(text, "SR_StemDiameter", n, false, 0.01f);
    SR_ResidCovrg = series_value(text, "SR_ResidCovrg", n, false, 0.01f);
}

void landuse_class::ParseBlock(std::ostream& out, const std::string& block, const std::string& method_word) {
    const std::size_t brace = block.find('{');
    // Keys are looked up from the brace on, so the code and name in front cannot be taken for one.
    // Without a brace the whole block is kept for the failure message.
    const std::string text = brace == std::string::npos ? block : block.substr(brace);
    try {
        static const char* const kWords[] = {"VariableDayCount", "DynamicPhenology_1", "DynamicPhenology_2",
                                             "DynamicPhenology_3", "DynamicPhenology_4"};
        method = 0;
        // The order of kWords must follow the method numbers, which are taken as consecutive:
        // DynamicPhenology_3 is k = 3 and gives kVariableDayCount + 3. An unknown word leaves 0,
        // which fails below.
        for (int k = 0; k < 5; ++k)
            if (method_word == kWords[k]) method = fq::kVariableDayCount + k;
        if (method == 0) throw reported_failure{};
        dynamic_start_reset = 0;
        default_tstart = -1;

        std::istringstream head(block);
        int c = 0;
        std::string word;
        // Read from the whole block, as code and name stand before the brace. A missing brace is
        // refused only after code is stored, so the message can name the land use.
        if (!(head >> c >> word)) throw reported_failure{};
        code = c;
        name = word;
        if (brace == std::string::npos) throw reported_failure{};

        RootDist = static_cast<float>(strtod_value(text, "RootDist"));
        TReduWet = static_cast<float>(strtod_value(text, "TReduWet"));
        LimitReduWet = static_cast<float>(strtod_or(text, "LimitReduWet", 0.0));
        HReduDry = static_cast<float>(strtod_value(text, "HReduDry"));
        // A start or stop of 0 switches the matching vegetation test off, which then returns 0.0.
        // An absent stop becomes 0 here, unlike the 1000 that a fresh entry holds.
        StartVegetationPeriodForBalance = strtol_or(text, "StartVegetationPeriodForBalance", 0);
        StopVegetationPeriodForBalance = strtol_or(text, "StopVegetationPeriodForBalance", 0);
        JDVegetationResetForBalance = strtol_or(text, "JDVegetationResetForBalance", -1);
        JDVegetationWriteForBalance = strtol_or(text, "JDVegetationWriteForBalance", -1);
        IntercepCap = static_cast<float>(strtod_or(text, "IntercepCap", -1.0));
        StressFactorDynPhen = static_cast<float>(strtod_or(text, "StressFactorDynPhen", 0.0));
        ReadJulDays(out, text);
        const int n = sample_day_count;

        ReadPhenologyParameters(out, text, n);

        // Other methods leave this vector unfilled, which is why its readers test the method or
        // the size before indexing it.
        if (method == fq::kDynamicPhenology3) ForcingThreshold = series_value(text, "ForcingThreshold", n, true);
        Albedo = series_value(text, "Albedo", n, true);
        rsc = series_value(text, "rsc", n, true);
        LAI = series_value(text, "LAI", n, true);
        Z0 = series_value(text, "Z0", n, true);
        VCF = series_value(text, "VCF", n, true);
        RootDepth = series_value(text, "RootDepth", n, true);
        AltDep = series_value(text, "AltDep", n, true);
        // These two series may be absent and then hold a constant, 20 or 200, while a missing
        // series above refuses the entry.
        rs_interception = series_value(text, "rs_interception", n, false, 20.0f);
        rs_evaporation = series_value(text, "rs_evaporation", n, false, 200.0f);
        ReadSoilTillage(text);
        ReadSurfaceRoutingParameters(out, text, n);
        CheckValues(out);
    } catch (...) {
        // Whatever was thrown, the caller sees the one code at the end. A failure that printed its
        // own line passes through here as well, so its message comes first and the entry's text
        // last.
        fq::PrintUnreadableValue(out, "landuse table code " + std::to_string(code) + ": ");
        out << "landuse table code " << code << ": some values couldn't be read\n";
        print_text(out, text);
        throw fq::kParameterTableError;
    }
}

// Both parsers call this as their last step inside the try block, so a refusal also gets the entry
// printed.
void landuse_class::CheckValues(std::ostream& out) const {
    const std::string entry = "[landuse_table], land use " + std::to_string(code);
    auto check = [&](const std::string& key, double v, const fq::value_bounds& b) {
        fq::CheckValue(out, v, b, {"", 0, entry, key}, fq::kParameterTableError);
    };
    // Sample-day series hold elements 1..n; the monthly ones of the old
    // format 1..12.
    auto series = [&](const char* key, const std::vector<float>& s, const fq::value_bounds& b, bool monthly) {
        const std::size_t last = monthly ? 12 : static_cast<std::size_t>(sample_day_count);
        // The size test lets an empty vector pass, such as ForcingThreshold in an entry that is
        // not of method 5.
        for (std::size_t i = 1; i <= last && i < s.size(); ++i)
            check(std::string(key) + (monthly ? ", month " : ", sample day ") + std::to_string(i), s[i], b);
    };
    // The rs series of method 1 need their own count: with the 4 sample days as limit, May to
    // December would go unchecked.
    const bool monthly = method == fq::kLanduseOneLine;
    // The parameter grids limit these themselves (cover to 0..1, no negative
    // leaf area or resistances, root depth and roughness at least 0.01).
    series("Albedo", Albedo, fq::kAnyFinite, false);
    series("rsc", rsc, fq::kAnyFinite, monthly);
    series("rs_interception", rs_interception, fq::kAnyFinite, monthly);
    series("rs_evaporation", rs_evaporation, fq::kAnyFinite, monthly);
    series("LAI", LAI, fq::kAnyFinite, false);
    series("Z0", Z0, fq::kAnyFinite, false);
    series("VCF", VCF, fq::kAnyFinite, false);
    series("RootDepth", RootDepth, fq::kAnyFinite, false);
    series("AltDep", AltDep, fq::kAnyFinite, false);
    series("ForcingThreshold", ForcingThreshold, fq::kAnyFinite, false);
    series("SR_StemDiameter", SR_StemDiameter, fq::kNonNegative, false);
    series("SR_ResidCovrg", SR_ResidCovrg, fq::kFraction, false);
    // The root density 1 + RootDist * z / R stays >= 0 over the root depth.
    check("RootDist", RootDist, fq::AtLeast(-1.0));
    // strtod accepts inf and nan as numbers, so a value that converted can still be non-finite and
    // has to be refused here.
    check("HReduDry", HReduDry, fq::kNonNegative);
    check("TReduWet", TReduWet, fq::kFraction);
    check("LimitReduWet", LimitReduWet, fq::kFraction);
    // Negative stands for none given.
    check("IntercepCap", IntercepCap, fq::kAnyFinite);
    check("StressFactorDynPhen", StressFactorDynPhen, fq::kAnyFinite);
    // Keys that the method does not use stay 0 in a new entry and pass, so no test of the method
    // is needed. The first element spells out the pair type because the bare braces after it
    // cannot supply one.
    for (const auto& [key, v] : {std::pair<const char*, float>{"F*", FStar}, {"DP1_T_Bf", DP1_T_Bf},
                                 {"DP2_T_Bf", DP2_T_Bf}, {"DP2_T_Bc", DP2_T_Bc}, {"DP2_Par_a", DP2_Par_a},
                                 {"DP2_Par_b", DP2_Par_b}, {"DP2_Offset_1", DP2_Offset_1},
                                 {"DP2_Offset_2", DP2_Offset_2}, {"DP4_T0", DP4_T0}, {"DP4_T1", DP4_T1},
                                 {"DP4_Par_a", DP4_Par_a}, {"DP4_Par_b", DP4_Par_b},
                                 {"DP4_T_xylstop", DP4_T_xylstop}})
        check(key, v, fq::kAnyFinite);
    check("SR_CropDistX", SR_CropDistX, fq::kNonNegative);
    check("SR_CropDistY", SR_CropDistY, fq::kNonNegative);
    check("SR_K_ST", SR_K_ST, fq::kAnyFinite);
    check("SR_C_WR", SR_C_WR, fq::kAnyFinite);
    for (int i = 1; i <= 3; ++i) {
        check("SR_rough_coeff1, value " + std::to_string(i), SR_rough_coeff1[i], fq::kAnyFinite);
        check("SR_rough_coeff2, value " + std::to_string(i), SR_rough_coeff2[i], fq::kAnyFinite);
    }
}
