// Two subbasins of 50 km2, OL 1 through a channel whose flood plains take
// water at moderate flow, three floods over 90 days: the routing holds in
// its channel what came in and did not leave, in every step, at daily and
// hourly steps, with one sub-channel and with several, and with one
// sub-interval and several.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "routing/routing_element.h"
#include "two_subbasins_fixture.h"

namespace {

// Bank-full at about 2.6 m3/s, 4.5 mm a day from the upper 50 km2.
const char* kFloodChannel =
    "(kh = 6, kv = 24, Bm = 10, Bv = 200, Tm = 0.5, Mm = 30, Mv = 10, I = 0.001, L = 15000, AE = 50)";

// Runoff of both subbasins in mm per day: 1 mm a day between three floods.
double RunoffPerDay(double day) {
    const double peaks[3][3] = {{15, 30, 3}, {45, 50, 4}, {70, 20, 2}};  // day, mm/d, half width [d]
    double r = 1.0;
    for (const auto& p : peaks) r += p[1] * std::max(0.0, 1.0 - std::abs(day - p[0]) / p[2]);
    return r;
}

struct flood_plain_basin : fqtest::two_subbasins {
    struct balance {
        double in = 0.0, largest = 0.0, total = 0.0, mean_held = 0.0;
        int subchannels = 0;
        bool over_bank = false;
    };
    // Routes 90 days in steps of dt minutes split into nsub sub-intervals;
    // mm over the 100 km2.
    balance Run(int dt, int nsub, float depth_main) {
        subbasins[1].rel = 0.5;
        subbasins[2].rel = 0.5;
        std::string channel = kFloodChannel;
        channel.replace(channel.find("Tm = 0.5"), 8, "Tm = " + std::to_string(depth_main));
        const std::string text = "[routing_model]\n1 flow control\n" + std::to_string(dt) +
                                 " time step\n5 2000 30 " + std::to_string(nsub) +
                                 " qmin qmax classes sub-intervals\n" + Path("qgko.sta") +
                                 " 0 routed discharges\n" + Path("obs.dat") +
                                 " observed\n1\n2 1\n0 steps before the fit\nTG 2 (AE = 100, AE2 = 1.0)\n OL 1 " +
                                 channel + "\nend of the routing descriptions\n[output_interval]\n24\n1\n1 unit\n";
        const double steps_per_day = 1440.0 / dt;
        water = {0.0f, static_cast<float>(RunoffPerDay(0) / steps_per_day),
                 static_cast<float>(RunoffPerDay(0) / steps_per_day)};
        abflussmodellklasse& r = Build(text);
        EXPECT_EQ(status, 0) << os.str();
        r.SetInputDischarges(rows);
        r.InitRouting();
        r.ReadStorageContent(Path("storage.ftz"), 0);
        routingclass& e = *r.elements.front();
        const routing_channel& c = e.channels[1];
        balance b;
        b.subchannels = c.table.n_subchannels;
        const double m3_per_mm = 100.0 * 1000.0;
        double held = e.RoutingWater() / m3_per_mm;
        long hour = dt < 1440 ? 1 : 0, day = 1, month = 1, year = 2000;
        const int steps = static_cast<int>(90 * steps_per_day);
        for (int n = 1; n <= steps; ++n) {
            const float q = static_cast<float>(RunoffPerDay(n / steps_per_day) / steps_per_day);
            water[1] = water[2] = q;
            r.Step(hour, day, month, year);
            // The outlet's flow, mm per step over the TG's whole catchment.
            const double out = r.work_discharges[0][2];
            const double now = e.RoutingWater() / m3_per_mm;
            const double residual = 0.5 * q + 0.5 * q - out - (now - held);
            b.largest = std::max(b.largest, std::abs(residual));
            b.total += residual;
            b.in += q;
            held = now;
            b.mean_held += now / steps;
            for (int P = 1; P <= c.table.n_subchannels; ++P)
                b.over_bank = b.over_bank || c.table.qvzuq[static_cast<std::size_t>(P)] > 0.0f;
            hour += dt / 60;
            if (hour >= 24) hour -= 24, ++day;
            if (day > 31) day = 1, ++month;
        }
        return b;
    }
};

TEST_F(flood_plain_basin, ChannelHoldsWhatCameInAndDidNotLeave) {
    const struct {
        int dt, nsub;
    } cases[] = {{1440, 1}, {1440, 4}, {60, 1}, {60, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "dt " << k.dt << " nsub " << k.nsub);
        if (routing) routing->Release();
        routing.reset();
        const balance b = Run(k.dt, k.nsub, 0.5f);
        EXPECT_TRUE(b.over_bank);
        EXPECT_GT(b.in, 200.0);
        EXPECT_LT(b.largest, 5e-4);
        EXPECT_LT(std::abs(b.total), 1e-3);
        if (k.dt == 1440) {
            EXPECT_EQ(b.subchannels, 1);
        } else {
            EXPECT_GT(b.subchannels, 1);
        }
        std::printf("dt %d nsub %d: %d sub-channels, in %.3f mm, largest %.3g mm, total %.3g mm, held %.2f mm\n",
                    k.dt, k.nsub, b.subchannels, b.in, b.largest, b.total, b.mean_held);
    }
}

}  // namespace
