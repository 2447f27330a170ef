#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meteo/idw_interpolation.h"

namespace {

constexpr float kN = 9999.0f;  // missing marker -10000

// Irregular stations over 10 km, one without a value, one on a cell.
struct network {
    std::vector<double> x{0.0}, y{0.0}, v{0.0};
    network() {
        for (int k = 1; k <= 23; ++k) {
            x.push_back((k * 7919 % 100) * 100.0 + 0.37 * k);
            y.push_back((k * 104729 % 100) * 100.0);
            v.push_back(k == 5 ? -kN - 1.0 : 3.0 + std::sin(k) * 7.5);
        }
        x[7] = 150.0;  // exactly on cell 1 of the row below
        y[7] = 5000.0;
    }
    int n() const { return static_cast<int>(x.size()) - 1; }
};

// IDW in double precision throughout.
double Reference(const network& s, double px, double py, double ratio, double w, double reach) {
    double sum = 0.0, weighted = 0.0;
    for (int k = 1; k <= s.n(); ++k) {
        if (s.v[k] < -kN) continue;
        const double dx = (s.x[k] - px) * ratio, dy = s.y[k] - py;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d == 0.0) d = 1.0;
        if (d > reach) continue;
        sum += std::pow(d, -w);
        weighted += std::pow(d, -w) * s.v[k];
    }
    return sum == 0.0 ? -kN - 1.0 : weighted / sum;
}

// A row of 45 cells (not a whole number of blocks) from column 3: every
// cell equals the one-cell form to the bit and the double reference to
// 1e-6, for each weighting, with and without anisotropy and radius.
TEST(IdwRow, EqualsTheCellFormAndADoubleReference) {
    const network s;
    const int first = 3, last = 47;
    std::vector<float> x(last + 1), y(last + 1, 5000.0f);
    for (int j = 1; j <= last; ++j) x[j] = 150.0f + 200.0f * static_cast<float>(j - first);
    struct Case {
        float w, reach, ratio;
    } cases[] = {{2.0f, 1e9f, 1.0f}, {2.0f, 2500.0f, 1.0f}, {1.0f, 1e9f, 1.0f}, {1.0f, 3000.0f, 0.4f},
                 {2.0f, 1e9f, 0.25f}, {2.0f, 700.0f, 1.0f}, {1.5f, 1e9f, 1.0f}, {3.0f, 2800.0f, 0.7f}};
    int total_missing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "w " << c.w << " reach " << c.reach << " ratio " << c.ratio);
        fq::idw_settings st;
        st.weight = c.w;
        st.weight_code = static_cast<int>(std::floor(c.w * 1000.0f));
        st.maximum_distance = st.weight_code == 2000 ? c.reach * c.reach : c.reach;
        st.nodata = kN;
        std::vector<float> out(last + 2, 123.0f);
        fq::IdwRow(s.x.data(), s.y.data(), s.v.data(), s.n(), x.data(), y.data(), first, last, c.ratio, st,
                   out.data());
        EXPECT_EQ(out[first - 1], 123.0f);
        EXPECT_EQ(out[last + 1], 123.0f);
        int missing = 0;
        for (int j = first; j <= last; ++j) {
            const float cell = fq::IdwValueAnisotropic(s.x.data(), s.y.data(), s.v.data(), s.n(), x[j], y[j],
                                                       c.ratio, st);
            EXPECT_EQ(out[j], cell) << "column " << j;
            const double ref = Reference(s, x[j], y[j], c.ratio, c.w, c.reach);
            if (ref == -kN - 1.0) {
                EXPECT_EQ(out[j], -kN - 1.0f);
                ++missing;
            } else {
                EXPECT_NEAR(out[j], ref, 1e-6 * std::fabs(ref)) << "column " << j;
            }
        }
        total_missing += missing;
    }
    EXPECT_GT(total_missing, 0);
    // No stations: every cell is missing.
    std::vector<float> none(last + 1, 0.0f);
    fq::idw_settings st;
    st.nodata = kN;
    fq::IdwRow(s.x.data(), s.y.data(), s.v.data(), 0, x.data(), y.data(), first, last, 1.0f, st, none.data());
    for (int j = first; j <= last; ++j) EXPECT_EQ(none[j], -kN - 1.0f);
}

}  // namespace
