#include "routing/wq_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "framework/capture_status.h"
#include "framework/error_codes.h"
#include "routing/manning_velocity.h"

namespace fq {

namespace {

constexpr float kTolerance = 0.005f;  // of the Manning velocity iteration [m/s]
constexpr int kIterations = 50;       // at most, per velocity and per exchange
// The numbers "memory allocation error <n>" names the arrays by: the
// per-class ones from the first on, then the storage cascade's.
constexpr int kFirstClassArray = 1017;
constexpr int kQausArray = 1030, kQvzuqArray = 1031, kLastPositionArray = 1032;

float Positive(float value, float fallback) { return value > 0.0f ? value : fallback; }

// One array of the table; memory running out names it by its number.
template <class T>
void Allocate(std::vector<T>& a, std::size_t n, int number, std::ostream& os) {
    fq::ThrowOutOfMemory(os, "memory allocation error " + std::to_string(number) + " \n", [&] { a.assign(n, T{}); });
}

struct class_flow {
    float Qm = 0.0f, Qf = 0.0f;
    manning_flow main, flood;
};

// The discharge Q shared between the main channel and, above bank-full
// depth, the flood plains until both water levels agree within 1 cm.
// velocity carries the main channel's velocity from class to class.
class_flow ShareDischarge(const channel_geometry& g, float Q, float& velocity) {
    class_flow f;
    f.Qm = Q;
    f.main = ManningVelocity(f.Qm, g.width_main, velocity, g.manning_main, g.slope_root, kTolerance, kIterations);
    velocity = f.main.velocity;
    if (f.main.depth <= g.depth_main) return f;
    f.flood.velocity = f.main.velocity;
    for (int k = 0; k < kIterations; ++k) {
        const float h_old = f.main.depth;
        const float h_new = (h_old + f.flood.depth + g.depth_main) / 2.0f;
        f.main.depth = h_new;
        f.flood.depth = h_new - g.depth_main;
        const float dh = std::fabs(h_old - h_new);
        const float x = std::min(dh * g.width_main * f.main.velocity, dh * g.width_flood * f.flood.velocity);
        if (h_old > h_new) {
            f.Qm -= x;
            f.Qf += x;
        } else {
            f.Qm += x;
            f.Qf -= x;
        }
        f.main = ManningVelocity(f.Qm, g.width_main, f.main.velocity, g.manning_main, g.slope_root, kTolerance,
                                 kIterations);
        f.flood = ManningVelocity(f.Qf, g.width_flood, f.flood.velocity, g.manning_flood, g.slope_root,
                                  kTolerance, kIterations);
        if (std::fabs(f.main.depth - f.flood.depth - g.depth_main) <= 0.01f) break;
    }
    if (f.Qf < 0.0f) {
        // Just above bank-full the exchange can overshoot and leave the plains
        // a negative discharge: the water then stays in the main channel.
        f = class_flow{};
        f.Qm = Q;
        f.main = ManningVelocity(Q, g.width_main, velocity, g.manning_main, g.slope_root, kTolerance, kIterations);
    }
    velocity = f.main.velocity;
    return f;
}

// The per-class arrays of a table of n_classes + 1 classes; a failed
// allocation names the array by its number, from kFirstClassArray on.
void AllocateClasses(wq_table& w, std::ostream& os) {
    const auto n = static_cast<std::size_t>(w.n_classes) + 2;
    int number = kFirstClassArray;
    for (std::vector<float>* a : {&w.q, &w.q_mm, &w.Q, &w.v, &w.vm, &w.vf, &w.t, &w.Rm, &w.Rf, &w.dm, &w.df})
        Allocate(*a, n, number++, os);
    Allocate(w.delta, n, number++, os);
    Allocate(w.flood_share, n, number++, os);
}

// Per class, from the largest down, its discharge and how the channel
// carries it: depths, velocities and the travel time.
void FillClasses(wq_table& w, const channel_geometry& g, const discharge_classes& c, float dt, std::ostream& os,
                 const std::string& label) {
    const int nc = c.n_classes;
    w.ln_step = static_cast<float>(std::log(c.qmax / c.qmin) / nc);
    const double ln_qmax = std::log(static_cast<double>(c.qmax));
    float velocity = 1.0f;
    for (int i = nc + 1; i >= 1; --i) {
        const auto k = static_cast<std::size_t>(i);
        w.q[k] = static_cast<float>(std::exp(ln_qmax - (nc + 1 - i) * static_cast<double>(w.ln_step)));
        // 1 l/s/km2 = 1e-9 m/s = 0.0036 mm/h, over a step of dt / 60 hours.
        w.q_mm[k] = w.q[k] * 0.0036f * dt / 60.0f;
        w.Q[k] = w.q[k] / 1000.0f * g.area;  // l/s per km2 times km2, in m3/s
        const class_flow f = ShareDischarge(g, w.Q[k], velocity);
        const float total = f.Qm + f.Qf;
        w.vm[k] = f.main.velocity;
        w.vf[k] = f.flood.velocity;
        w.v[k] = f.Qm / total * f.main.velocity + f.Qf / total * f.flood.velocity;
        w.Rm[k] = f.main.radius;
        w.Rf[k] = f.flood.radius;
        w.dm[k] = f.main.depth;
        w.df[k] = f.flood.depth;
        w.flood_share[k] = f.Qf / total;
        w.t[k] = g.length / w.v[k] / 3600.0f;  // [h]
    }
    // Channel values beyond the range of float (an area of 1e90 km2) leave
    // no travel time to make the sub-channels and delays of.
    for (int i = 1; i <= nc + 1; ++i)
        if (!std::isfinite(w.t[static_cast<std::size_t>(i)])) {
            os << label << ": the channel values give no finite travel time for discharge class " << i << "\n";
            throw fq::kControlFileError;
        }
}

// The sub-channels the classes' travel times need, each class's lag in
// them, and the storages of the routing.
void SplitIntoSubchannels(wq_table& w, int nsub, float dt, std::ostream& os, const std::string& label) {
    const int nc = w.n_classes;
    // Enough sub-channels that the slowest and the fastest class differ by
    // at most one step per sub-channel; classes need not be monotone.
    const auto [tmin, tmax] = std::minmax_element(w.t.begin() + 1, w.t.end());
    const double needed = std::ceil((static_cast<double>(*tmax) - *tmin) * 60.0 / dt);
    double subchannels = std::max(1.0, needed);
    if (!(subchannels <= kMaxSubchannels)) {
        os << "WARNING: " << label << " would need " << needed << " sub-channels (travel times " << *tmin
           << " to " << *tmax << " h); it gets " << kMaxSubchannels << "\n";
        subchannels = kMaxSubchannels;
    }
    w.n_subchannels = static_cast<int>(subchannels);
    const int L = w.n_subchannels;

    double largest = 0.0;
    for (int i = 1; i <= nc + 1; ++i)
        largest = std::max(largest, std::trunc(static_cast<double>(w.t[static_cast<std::size_t>(i)]) / L / dt * 60.0 * nsub));
    // The delay buffer holds nsub positions more than the storage elements.
    if (!((static_cast<double>(nsub) + largest) * L + nsub <= INT_MAX)) {
        os << label << ": travel times up to " << *tmax << " h need more storage elements than can be held\n";
        throw fq::kOutOfMemory;
    }
    for (int i = 1; i <= nc + 1; ++i) {
        const auto k = static_cast<std::size_t>(i);
        w.delta[k] = static_cast<int>(std::trunc(static_cast<double>(w.t[k]) / L / dt * 60.0 * nsub));
    }
    w.largest_delta = static_cast<int>(largest);
    w.n_storage_elements = (nsub + w.largest_delta) * L;

    w.qaus_stride = nsub + 2;
    Allocate(w.Qaus, static_cast<std::size_t>(L + 2) * static_cast<std::size_t>(w.qaus_stride), kQausArray, os);
    Allocate(w.qvzuq, static_cast<std::size_t>(L) + 1, kQvzuqArray, os);
    Allocate(w.last_position, static_cast<std::size_t>(L) + 1, kLastPositionArray, os);
}

}  // namespace

channel_geometry WithDefaults(const channel_values& v) {
    channel_geometry g;
    g.kh = Positive(v.kh, g.kh);
    g.kv = Positive(v.kv, g.kv);
    g.width_main = Positive(v.width_main, g.width_main);
    g.width_flood = Positive(v.width_flood, g.width_flood);
    g.depth_main = Positive(v.depth_main, g.depth_main);
    g.manning_main = Positive(v.manning_main, g.manning_main);
    g.manning_flood = Positive(v.manning_flood, g.manning_flood);
    if (v.slope > 0.0f) g.slope_root = std::sqrt(v.slope);
    g.length = Positive(v.length, g.length);
    g.area = Positive(v.area, g.area);
    return g;
}

wq_table BuildWQTable(const channel_geometry& g, const discharge_classes& c, int nsub, float dt, std::ostream& os,
                      const std::string& label) {
    wq_table w;
    w.n_classes = c.n_classes;
    w.qmin = c.qmin;
    w.qmax = c.qmax;
    AllocateClasses(w, os);
    FillClasses(w, g, c, dt, os, label);
    SplitIntoSubchannels(w, nsub, dt, os, label);
    return w;
}

int WQClassIndex(const wq_table& w, float q, float dt) {
    const float specific = std::max(SpecificDischarge(q, dt), 1e-7f);
    int c = 1;
    if (w.ln_step > 0.0f) {
        const double x = std::ceil(std::log(static_cast<double>(specific) / w.qmin) / w.ln_step);
        // A discharge that is no number takes class 1: its conversion to
        // int would be undefined.
        c = !(x >= 1.0) ? 1 : (x > w.n_classes + 1 ? w.n_classes + 1 : static_cast<int>(x));
    }
    return std::clamp(c, 1, w.n_classes + 1);
}

namespace {

double StorageConstant(float factor, float dt) {
    if (factor == 1.0f) return 0.0;
    if (!(factor > 0.0f)) return -9999.0;
    return -(dt / 60.0) / std::log(static_cast<double>(factor));
}

void AppendF(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& s, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) s.append(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

}  // namespace

float StorageFactor(float k, float dt) { return static_cast<float>(std::exp(-(dt / 60.0) / k)); }

std::string FormatWQTable(const channel_geometry& g, float am, float af, const wq_table& w, int nsub, float dt) {
    std::string s = "input parameters from the control file:\n";
    s.append(42, '-').append("\n");
    AppendF(s, "storage constant mean channel [h] : %7.2f\n", StorageConstant(am, dt));
    AppendF(s, "storage constant flood plain [h]  : %7.2f\n", StorageConstant(af, dt));
    AppendF(s, "width of the mean channel [m]     : %7.2f\n", g.width_main);
    AppendF(s, "width of flood plains  [m]        : %7.2f\n", g.width_flood);
    AppendF(s, "depth of mean channel  [m]        : %7.2f\n", g.depth_main);
    AppendF(s, "Manning-coef. mean chan[m^(1/3)/s]: %7.2f\n", g.manning_main);
    AppendF(s, "Manning-ceof. flood pl.[m^(1/3)/s]: %7.2f\n", g.manning_flood);
    AppendF(s, "slope angle            [1/1]      : %7.4f\n", g.slope_root * g.slope_root);
    AppendF(s, "channel length         [m]        : %7.1f\n", g.length);
    AppendF(s, "catchment area         [km^2]     : %7.2f\n", g.area);
    AppendF(s, "min. spec. discharge   [l/s/km^2] : %7.1f\n", w.qmin);
    AppendF(s, "max. spec. discharge   [l/s/km^2] : %7.1f\n", w.qmax);
    AppendF(s, "intervals for w-q-table[-]        : %7.0f\n", w.n_classes + 1.0);
    AppendF(s, "sub-intervals (time)   [-]        : %7d  \n", nsub);
    AppendF(s, "number of sub-channels            : %7.0f\n", static_cast<double>(w.n_subchannels));
    AppendF(s, "total number of storage elements  : %7d  \n", w.n_storage_elements + nsub);
    s.append(79, '-').append("\n");
    s.append("  #    q      q       Q     dm    df     v      vm     vf     t   delta   Qm/Q \n");
    s.append("     [mm]  l/s/km2 [m^3/s]  [m]   [m]   [m/s]  [m/s]  [m/s]  [h]  [Int]   [1/1]\n");
    s.append(79, '-').append("\n");
    for (int i = 1; i <= w.n_classes + 1; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AppendF(s, "%3d  %5.3f %6.1f %7.2f  %5.2f %5.2f %5.2f  %5.2f  %5.2f  %5.2f  %3d   %5.3f\n", i, w.q_mm[k],
                w.q[k], w.Q[k], w.dm[k], w.df[k], w.v[k], w.vm[k], w.vf[k], w.t[k], w.delta[k], w.flood_share[k]);
    }
    return s;
}

}  // namespace fq
