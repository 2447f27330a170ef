/*
 * Turns the text of one soil table entry, a single line or a braced block, into scalar parameters
 * and per-layer arrays, and derives the van Genuchten tables from them. Both paths fix the number
 * of layers and size the arrays before filling them. In a block the layer counts come first,
 * because they decide how one value per horizon spreads over the layers. Adjusting ksat for depth
 * is the last step of both paths. Whatever is thrown on the way leaves the parser as one integer
 * error code, after the entry's text has been printed.
 */
#include "control/soil_class.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "control/model_variant.h"
#include "control/table_block_syntax.h"
#include "framework/error_codes.h"
#include "framework/value_checks.h"

namespace {

// Far beyond any soil profile; more would only exhaust the memory of the
// per-layer tables.
constexpr int kMaxSoilLayers = 1000;

// The one-line soil table reports every fault of an entry under the code
// of its layer counts.
constexpr int kOldSoilTableError = fq::kSoilLayerCountsDiffer;

// The entry could not be read; its specific message, if any, is printed.
struct entry_failed {};

void print_text(std::ostream& out, const std::string& text) {
    out << text;
    if (text.empty() || text.back() != '\n') out << '\n';
}

// The non-empty tokens of the key's value text, from the key's last
// occurrence.
std::vector<std::string> list_tokens(const std::string& block, const std::string& key) {
    // Empty pieces are dropped so that a token's position counts: token h - 1 belongs to horizon
    // h.
    std::vector<std::string> tokens, pieces;
    fq::SplitString(fq::FindKeyValue(block, key, fq::key_occurrence::last), fq::kListDelimiters, pieces);
    for (std::string& p : pieces)
        if (!p.empty()) tokens.push_back(std::move(p));
    return tokens;
}

// Takes the number at the start of the token and ignores what follows, so 0.35x gives 0.35. When
// no number starts there it returns false and leaves value alone, which lets callers keep their
// defaults. strtod also accepts nan and inf, so range checks have to follow.
bool leading_double(const std::string& token, double& value) {
    const char* begin = token.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return false;
    value = v;
    return true;
}

double scalar_or(const std::string& block, const std::string& key, double absent) {
    if (!fq::HasKey(block, key)) return absent;
    double v = 0.0;
    fq::ReadKeyDouble(block, key, v);
    return v;
}

}  // namespace

// Layer numbers start at 1, hence one element more than there are layers. assign drops earlier
// contents, so this must run before any layer value is read. Par_tau 0.5 and k_recession 1.0 stay
// in force when a block lacks these keys; 1.0 raised to any depth leaves ksat unchanged.
void soil_class::AllocateLayers(int layers) {
    const std::size_t n = static_cast<std::size_t>(layers) + 1;
    for (auto* a : {&ksat, &thickness, &theta_sat, &theta_res, &Par_n, &Par_m, &alpha}) a->assign(n, 0.0);
    Par_tau.assign(n, 0.5);
    k_recession.assign(n, 1.0);
}

// Needs layer_count to be set. falling_ gets its real value once BuildVanGenuchtenTables has run
// for the layer.
void soil_class::AllocateTables() {
    conductivity_points = retention_points = fq::kVanGenuchtenPoints;
    const std::size_t n = static_cast<std::size_t>(layer_count) + 1;
    for (auto* t : {&conductivity_theta, &conductivity_table, &retention_table, &retention_suction})
        t->assign(n, fq::vg_points{});
    falling_.assign(n, 0);
}

// The parameter arrays must already hold this layer; just the tables grow here when they are too
// short. ksat and thickness are not among the inputs, so changing them later needs no rebuild,
// while changing one of the six parameters does.
void soil_class::BuildVanGenuchtenTables(int layer) {
    const std::size_t l = static_cast<std::size_t>(layer);
    if (retention_table.size() <= l) {
        for (auto* t : {&conductivity_theta, &conductivity_table, &retention_table, &retention_suction})
            t->resize(l + 1);
        falling_.resize(l + 1, 0);
    }
    const fq::van_genuchten_parameters p{theta_sat[l], theta_res[l], alpha[l], Par_n[l], Par_m[l], Par_tau[l]};
    fq::vg_tables t;
    fq::FillVanGenuchtenTables(p, t);
    conductivity_theta[l] = t.conductivity_theta;
    conductivity_table[l] = t.conductivity_table;
    retention_table[l] = t.retention_table;
    retention_suction[l] = t.retention_suction;
    // One flag serves two look-ups: SuctionFromTheta passes it with retention_table,
    // ConductivityFromTheta with conductivity_theta. So it is set when both fall.
    falling_[l] = fq::WaterContentsFall(t.retention_table) && fq::WaterContentsFall(t.conductivity_theta);
}

// ---- old one-line format ----

void soil_class::ParseOldLine(std::ostream& out, const std::string& line, int model_variant) {
    try {
        std::istringstream in(line);
        int c = 0;
        // A failed read stores 0 in its target. Reading into a local keeps the code that
        // ReadSoilTable has already put there.
        if (in >> c) code = c;
        std::string word;
        if (in >> word) name = word;
        // A missing value leaves its member as it was. After the first failure the stream stays
        // failed, so the values behind it are left alone too.
        for (float* f : {&FCap, &mSB, &ksat_topmodel, &suction}) {
            float v = 0.0f;
            if (in >> v) *f = v;
        }
        // From percent to a fraction: mSB 35 and FCap 25 give 0.1.
        mSB_FCap_fraction = (mSB - FCap) * 0.01f;
        CheckScalarValues(out, false, kOldSoilTableError);
        // Other model variants stop here, with layer_count as it was (0 in a new entry) and no
        // layer tables.
        if (model_variant != fq::kLayeredSoilModel) return;
        ReadOldLineVanGenuchten(out, in);
        ReadOldLineThickness(out, in);
    } catch (...) {
        // Failed checks, entry_failed and library exceptions all arrive here, so the caller has a
        // single int to catch.
        out << "soil table code " << code << ": some values couldn't be read\n";
        print_text(out, line);
        throw kOldSoilTableError;
    }
}

void soil_class::ReadOldLineVanGenuchten(std::ostream& out, std::istream& in) {
    int m = 0;
    // If no method can be read, the member keeps its value, 0 in a new entry, and is refused
    // below.
    if (in >> m) method = m;
    if (method != kOldVanGenuchtenMethod) {
        out << "error reading soil parameters for soil type " << code
            << ": only old method 1 (van-Genuchten Parameter) is supported in Fluvo newer than 6.4.\n"
            << "Use the new soil type table format instead.\n";
        throw entry_failed{};
    }
    // Starting at 0 lets the checks below catch a line that ends early: without n the value 0 is
    // not above 1, and without the layer count 0 is less than 2.
    double ts = 0.0, tr = 0.0, a = 0.0, n = 0.0;
    int layers = 0;
    in >> ts >> tr >> a >> n >> layers;
    const std::string entry = TableEntry();
    auto check = [&](const char* key, double v, const fq::value_bounds& b) {
        fq::CheckValue(out, v, b, {"", 0, entry, key}, kOldSoilTableError);
    };
    check("theta_sat", ts, fq::Between(0.0, 1.0));
    check("theta_res", tr, fq::Between(0.0, 1.0));
    // Written as a negation so that a NaN is refused too. The van Genuchten saturation is divided
    // by theta_sat - theta_res, which therefore must not be 0.
    if (!(ts > tr)) {
        out << "\nerror soil type " << code << ":\ntheta_sat " << ts << " must be greater than theta_res " << tr
            << "\n";
        throw entry_failed{};
    }
    check("alpha", a, fq::kPositive);
    // m = 1 - 1/n is derived from it.
    check("n", n, fq::Above(1.0));
    // Layers 1 and 2 get thicknesses of their own.
    if (layers < 2) {
        out << "\nerror soil type " << code << ":\nthe one-line format needs at least 2 soil layers (here "
            << layers << ")\n";
        throw entry_failed{};
    }
    // The count has to be bounded before the arrays are sized from it.
    if (layers > kMaxSoilLayers) {
        out << "\nerror soil type " << code << ":\nat most " << kMaxSoilLayers << " soil layers (here "
            << layers << ")\n";
        throw entry_failed{};
    }
    layer_count = layers;
    AllocateLayers(layers);
    // Starts at 0 because tables are built for element 0 as well. With n = 2, Par_m is 1 - 1/2 =
    // 0.5; any n above 1 keeps it between 0 and 1.
    for (int l = 0; l <= layers; ++l) {
        theta_sat[l] = ts;
        theta_res[l] = tr;
        alpha[l] = a;
        Par_n[l] = n;
        Par_m[l] = 1.0 - 1.0 / n;
        Par_tau[l] = 0.5;
    }
}

// Continues in the stream where ReadOldLineVanGenuchten stopped and relies on the layer_count and
// arrays it has set up.
void soil_class::ReadOldLineThickness(std::ostream& out, std::istream& in) {
    const int layers = layer_count;
    const std::string entry = TableEntry();
    double d = 0.0;
    // The thickness read here is the one for all layers from 3 down; layers 1 and 2 share it. If
    // it is missing, d is 0 and the minimum of 0.1 below refuses the entry.
    if (in >> d) thickness[0] = d;
    d = thickness[0];
    double v = 0.0;
    if (in >> v) maxratio = fq::CheckValue(out, v, fq::AtLeast(1.0), {"", 0, entry, "maxratio"}, kOldSoilTableError);
    if (in >> v) k_reduction = fq::CheckValue(out, v, fq::kPositive, {"", 0, entry, "k_reduction"}, kOldSoilTableError);
    fq::CheckValue(out, d, fq::kAnyFinite, {"", 0, entry, "layer thickness"}, kOldSoilTableError);
    AllocateTables();
    for (int l = 0; l <= layers; ++l) BuildVanGenuchtenTables(l);
    if (d < 0.1) {
        out << "\nerror soil type " << code << ":\nthickness of single layers (here " << d
            << " m)\nhas to be at minimum twice as thick as the\nthickness of the top layer (here " << 0.05
            << " m)\n";
        throw entry_failed{};
    }
    // Layers 1 and 2 together are as thick as one regular layer: d = 0.3 gives 0.05, 0.25, 0.3,
    // 0.3 and so on. The minimum of 0.1 leaves layer 2 at least 0.05.
    thickness[1] = 0.05;
    thickness[2] = d - 0.05;
    for (int l = 3; l <= layers; ++l) thickness[l] = d;

    const double k = ksat_topmodel, r = k_reduction;
    ksat[1] = k * std::pow(r, 0.025);
    // The exponent works out to d / 2: with d = 0.3 it is (0.25 - 0.05) * 0.5 + 0.05 = 0.15.
    ksat[2] = k * std::pow(r, (thickness[2] - 0.05) * 0.5 + 0.05);
    for (int l = 3; l <= layers; ++l) {
        // Depth of the layer's middle: with d = 0.3, layer 3 reaches from 0.3 to 0.6 and p is
        // 0.45. Below 2 m a layer copies the one above it, so the loop must run downwards; here
        // layer 8 (p = 1.95) is the last one computed and layer 9 (p = 2.25) takes its value.
        const double p = (l - 1.5) * d;
        ksat[l] = p <= 2.0 ? k * std::pow(r, p) : ksat[l - 1];
    }
    ksat[0] = ksat[1];
}

// ---- block format ----

int soil_class::ReadHorizonList(const std::string& block, const std::string& key, std::vector<double>& values,
                                int& horizons) {
    const std::vector<std::string> tokens = list_tokens(block, key);
    // horizons selects the mode. Once the counts are read it is at least 1, so later calls spread
    // values and do not count again.
    if (horizons < 1) {
        horizons = static_cast<int>(tokens.size());
        layers_per_horizon.assign(static_cast<std::size_t>(horizons) + 1, 0);
        long long sum = 0;  // the horizons' counts may add up beyond int
        for (int h = 1; h <= horizons; ++h) {
            int v = 0;
            // A token that is no number leaves its horizon with 0 layers.
            if (fq::ParseLeadingInt(tokens[static_cast<std::size_t>(h) - 1], v))
                layers_per_horizon[static_cast<std::size_t>(h)] = v;
            sum += layers_per_horizon[static_cast<std::size_t>(h)];
        }
        // Clamping keeps the conversion to int defined. A clamped sum is still far outside the
        // limits that ReadLayerCounts applies, so it is refused there.
        layers_per_horizon[0] = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
        return layers_per_horizon[0];
    }
    // Example: with 2 and 3 layers per horizon, the list "0.4 0.3" puts 0.4 in elements 1 and 2,
    // 0.3 in elements 3 to 5, copies 0.4 to element 0 and returns 5.
    int first = 1, filled = 0;
    for (int h = 1; h <= horizons; ++h) {
        const int layers = static_cast<std::size_t>(h) < layers_per_horizon.size()
                               ? layers_per_horizon[static_cast<std::size_t>(h)]
                               : 0;
        double v = 0.0;
        const bool read = static_cast<std::size_t>(h) <= tokens.size() &&
                          leading_double(tokens[static_cast<std::size_t>(h) - 1], v);
        for (int l = first; l < first + layers && static_cast<std::size_t>(l) < values.size(); ++l) {
            if (!read) continue;
            values[static_cast<std::size_t>(l)] = v;
            ++filled;
        }
        // Advances even when the horizon's value was missing or unreadable; otherwise the next
        // horizon's value would land in the wrong layers.
        first += layers;
    }
    if (values.size() > 1) values[0] = values[1];
    return filled;
}

void soil_class::ReadGrainSizeDist(const std::string& block) {
    std::vector<std::string> tokens, pieces;
    fq::SplitString(fq::FindKeyValue(block, "GrainSizeDist"), fq::kListDelimiters, pieces);
    for (std::string& p : pieces)
        if (!p.empty()) tokens.push_back(std::move(p));
    // Fractions that are not listed keep their defaults and still count in the sum check. A list
    // of sand and silt alone leaves clay at 0.3334.
    for (std::size_t i = 0; i < 7 && i < tokens.size(); ++i) leading_double(tokens[i], GrainSizeDist[i]);
}

// Stops at the first fault, going from the top layer down. The comparisons are negated so that a
// NaN counts as a fault.
void soil_class::CheckLayerParameters(std::ostream& out, bool m_derived) const {
    for (int l = 1; l <= layer_count; ++l) {
        const char* what = nullptr;
        double value = 0.0;
        if (!(alpha[l] > 0.0)) {
            what = "alpha must be > 0";
            value = alpha[l];
        } else if (!(theta_sat[l] > theta_res[l])) {
            // Both values, so that the refusal says which one to mend.
            std::ostringstream expected;
            expected << "a number below theta_sat, " << theta_sat[l] << " (theta_sat must be greater than theta_res)";
            std::ostringstream v;
            v << theta_res[l];
            fq::value_place at{"", 0, TableEntry(), "theta_res"};
            at.layer = l;
            fq::RefuseValue(out, v.str(), expected.str(), at, fq::kParameterTableError);
        } else if (!(thickness[l] > 0.0)) {
            what = "thickness must be > 0";
            value = thickness[l];
        } else if (m_derived && !(Par_n[l] > 1.0)) {
            // Par_m = 1 - 1/Par_n is positive just for Par_n above 1: Par_n = 0.5 would give -1.
            // When the block has its own Par_m, this condition does not apply.
            what = "Par_n must be > 1 where Par_m is derived from it";
            value = Par_n[l];
        }
        if (what != nullptr) {
            out << " soil layer " << l << ": " << what << " (here " << value << ")\nsoil type: " << code << "\n";
            throw entry_failed{};
        }
    }
}

std::string soil_class::TableEntry() const { return "[soil_table], soil type " + std::to_string(code); }

// The layers of a horizon hold the same values at this point, so testing its first layer is
// enough, and the message can name the horizon. This holds until DecreaseConductivityWithDepth
// gives the layers different ksat, so the check must come before it.
void soil_class::CheckHorizonValues(std::ostream& out, bool m_given, int code_thrown) const {
    const std::string entry = TableEntry();
    int first = 1;
    for (int h = 1; h <= horizon_count; ++h) {
        const int layers = layers_per_horizon[static_cast<std::size_t>(h)];
        // A horizon without layers has no element of its own; first would point at the next
        // horizon's layer, or past the end of the arrays.
        if (layers < 1) continue;
        const auto l = static_cast<std::size_t>(first);
        first += layers;
        const std::string horizon = ", horizon " + std::to_string(h);
        auto check = [&](const char* key, double v, const fq::value_bounds& b) {
            fq::CheckValue(out, v, b, {"", 0, entry, key + horizon}, code_thrown);
        };
        check("ksat", ksat[l], fq::kNonNegative);
        check("theta_sat", theta_sat[l], fq::Between(0.0, 1.0));
        check("theta_res", theta_res[l], fq::Between(0.0, 1.0));
        check("alpha", alpha[l], fq::kPositive);
        check("Par_n", Par_n[l], fq::kPositive);
        if (m_given) check("Par_m", Par_m[l], fq::kPositive);
        check("thickness", thickness[l], fq::kPositive);
        check("Par_tau", Par_tau[l], fq::kAnyFinite);
        // A power of a negative base has no value for a fractional depth.
        check("k_recession", k_recession[l], fq::kPositive);
    }
}

// The one-line format passes false: it has no macropore values, and its maxratio is still unread
// at that time and is checked where it is read.
void soil_class::CheckScalarValues(std::ostream& out, bool with_macropores, int code_thrown) const {
    const std::string entry = TableEntry();
    auto check = [&](const char* key, double v, const fq::value_bounds& b) {
        fq::CheckValue(out, v, b, {"", 0, entry, key}, code_thrown);
    };
    check("FCap", FCap, fq::Between(0.0, 100.0));
    check("mSB", mSB, fq::Between(0.0, 100.0));
    check("ksat_topmodel", ksat_topmodel, fq::kNonNegative);
    check("suction", suction, fq::kNonNegative);
    if (!with_macropores) return;
    check("PMacroThresh", PMacroThresh, fq::kNonNegative);
    check("MacroCapacity", MacroCapacity, fq::kNonNegative);
    check("CapacityRedu", CapacityRedu, fq::kNonNegative);
    check("MacroDepth", MacroDepth, fq::kNonNegative);
    // A limit on the ratio of two conductivities, and a divisor.
    check("maxratio", maxratio, fq::AtLeast(1.0));
}

// Multiplies ksat in place, so it may run just once per entry. z is the depth of a layer's middle
// below the surface, e its depth below the top of its horizon. Thicknesses 0.2, 0.2 and 0.4, the
// third in a second horizon, give z = 0.1, 0.3, 0.6 and e = 0.1, 0.3, 0.2.
void soil_class::DecreaseConductivityWithDepth() {
    double z = 0.0, half_above = 0.0;
    int l = 0;
    for (int h = 1; h <= horizon_count; ++h) {
        double e = 0.0, half_above_in_horizon = 0.0;
        for (int j = 1; j <= layers_per_horizon[static_cast<std::size_t>(h)]; ++j) {
            ++l;
            const double half = thickness[static_cast<std::size_t>(l)] * 0.5;
            z += half_above + half;
            e += half_above_in_horizon + half;
            half_above = half_above_in_horizon = half;
            // Leaves both loops: z grows with each layer, so all deeper layers lie below 2 m as
            // well and keep the ksat that was read.
            if (z > 2.0) return;
            ksat[static_cast<std::size_t>(l)] *= std::pow(k_recession[static_cast<std::size_t>(l)], e);
        }
    }
}

void soil_class::ReadLayerCounts(std::ostream& out, const std::string& text) {
    // 0 makes ReadHorizonList take the list as layer counts; the vector passed along is not
    // touched in that mode.
    horizon_count = 0;
    std::vector<double> unused;
    const int layers = ReadHorizonList(text, "layers", unused, horizon_count);
    // The sum alone would not show this: counts of 5 and -2 add up to 3.
    for (int h = 1; h <= horizon_count; ++h)
        if (layers_per_horizon[static_cast<std::size_t>(h)] < 0) {
            out << " horizon " << h << ": the number of layers must not be negative\nsoil type: " << code
                << "\n";
            throw entry_failed{};
        }
    // An empty list ends here too, as its sum is 0. Past this point there is at least one horizon
    // with a layer.
    if (layers < 1) {
        out << " layers: at least one soil layer is needed (here " << layers << ")\nsoil type: " << code << "\n";
        throw entry_failed{};
    }
    if (layers > kMaxSoilLayers) {
        out << " layers: at most " << kMaxSoilLayers << " soil layers (here " << layers << ")\nsoil type: "
            << code << "\n";
        throw entry_failed{};
    }
    layer_count = layers;
    AllocateLayers(layers);
}

// Sums may miss 1 by 0.0001 to allow for rounded input: three times 0.33 is refused, 0.3333 +
// 0.3333 + 0.3334 passes. A NaN in a later fraction slips through the sign tests but fails the
// negated sum test.
void soil_class::CheckGrainSizeDist(std::ostream& out, const std::string& block) const {
    const double* g = GrainSizeDist;
    const char* message = nullptr;
    if (!(g[0] > 0.0))
        message = " Grainsize distribution: fraction of sand must be > 0 \nsoil type: ";
    else if (g[1] < 0.0 || g[2] < 0.0 || g[3] < 0.0 || g[4] < 0.0 || g[5] < 0.0 || g[6] < 0.0)
        message = " Grainsize distribution: all grain size fractions must be >= 0 (sand must be >0)\n"
                  "soil type: ";
    else if (!(std::fabs(g[0] + g[1] + g[2] + g[3] + g[4] + g[5] + g[6] - 1.0) <= 0.0001))
        message = " Grainsize distribution: sum of all fractions (sand, silt, clay, stones1..4) must be "
                  "1.0\n soil type: ";
    if (message != nullptr) {
        out << message << code << "\n";
        print_text(out, block);
        throw entry_failed{};
    }
}

void soil_class::ReadBlockScalars(const std::string& text) {
    // The default is divided like a value from the block, so both are written in the same unit:
    // 1000 becomes about 0.000278.
    PMacroThresh = scalar_or(text, "PMacroThresh", 1000.0) / 3600000.0;
    MacroCapacity = scalar_or(text, "MacroCapacity", 0.0) / 3600000.0;
    CapacityRedu = scalar_or(text, "CapacityRedu", 1.0);
    MacroDepth = scalar_or(text, "MacroDepth", 1.0);
    maxratio = scalar_or(text, "maxratio", 1000.0);
    FCap = static_cast<float>(scalar_or(text, "FCap", 25.0));
    mSB = static_cast<float>(scalar_or(text, "mSB", 35.0));
    ksat_topmodel = static_cast<float>(scalar_or(text, "ksat_topmodel", 1e-5));
    suction = static_cast<float>(scalar_or(text, "suction", 300.0));
    mSB_FCap_fraction = (mSB - FCap) * 0.01f;
}

void soil_class::ParseBlock(std::ostream& out, const std::string& block, const std::string&) {
    // ReadSoilTable also takes a line with "method" or "{" for a block, so entries without this
    // word do get here.
    if (block.find("MultipleHorizons") == std::string::npos) {
        out << "soil table definition method unknown ";
        print_text(out, block);
        throw fq::kParameterTableError;
    }
    try {
        std::istringstream head(block);
        int c = 0;
        if (head >> c) code = c;
        std::string word;
        if (head >> word) name = word;
        const std::size_t brace = block.find('{');
        if (brace == std::string::npos) throw entry_failed{};
        // Keys are searched from the brace on, so that a soil name in front of it cannot be
        // mistaken for one.
        const std::string text = block.substr(brace);

        ReadLayerCounts(out, text);
        // These six keys are required: ReadHorizonList throws when one is absent, which refuses
        // the entry. A list that is too short leaves zeros in its last layers, and the checks
        // below see them.
        for (auto [key, list] : {std::pair{"ksat", &ksat}, {"theta_sat", &theta_sat}, {"theta_res", &theta_res},
                                 {"alpha", &alpha}, {"Par_n", &Par_n}, {"thickness", &thickness}})
            ReadHorizonList(text, key, *list, horizon_count);

        if (fq::HasKey(text, "GrainSizeDist")) {
            ReadGrainSizeDist(text);
            CheckGrainSizeDist(out, block);
        }
        // Optional keys are asked for first, since reading an absent one would throw; without them
        // the values from AllocateLayers remain.
        if (fq::HasKey(text, "Par_tau")) ReadHorizonList(text, "Par_tau", Par_tau, horizon_count);
        if (fq::HasKey(text, "k_recession")) ReadHorizonList(text, "k_recession", k_recession, horizon_count);

        ReadBlockScalars(text);

        // Par_m is derived for all layers before a list in the block overrides it, so horizons
        // missing from that list keep the derived value. The test for 0 avoids a division by zero;
        // such a Par_n is refused by the checks below.
        for (int l = 0; l <= layer_count; ++l) Par_m[l] = Par_n[l] == 0.0 ? 0.0 : 1.0 - 1.0 / Par_n[l];
        const bool m_given = fq::HasKey(text, "Par_m");
        if (m_given) ReadHorizonList(text, "Par_m", Par_m, horizon_count);
        CheckLayerParameters(out, !m_given);
        CheckHorizonValues(out, m_given, fq::kParameterTableError);
        CheckScalarValues(out, true, fq::kParameterTableError);

        // Tables are built from checked parameters only, so this has to stay below the three
        // checks.
        AllocateTables();
        for (int l = 0; l <= layer_count; ++l) BuildVanGenuchtenTables(l);
        DecreaseConductivityWithDepth();
    } catch (...) {
        fq::PrintUnreadableValue(out, "Soil table code " + std::to_string(code) + ": ");
        out << "Soil table code " << code << ": some values couldn't be read\n";
        print_text(out, block);
        throw fq::kParameterTableError;
    }
}
