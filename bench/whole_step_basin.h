#pragma once
// A generated basin for timing the whole time step: the example basin's
// valley stretched over n x n cells (100 m: n / 100 times its extent; its
// relief the same), with the same grids, stations, rivers, aquifer, fields
// and tracer, and the example's control file with its distances, areas,
// volumes and discharges scaled to the larger valley. No grid is written
// during the run (every write code 0), the statistics are.
//
// Hourly (the default): the station series repeat the example's ten days
// over the whole of April 2000. Daily: steps of a day from 1 March 2000
// over 120 days of generated weather with wet and dry spells (a line of
// statistics a day), a night temperature for the daily forms of the
// evapotranspiration and the snow, and in place of the example's two soils
// nine layers of three textures, clay on the valley floor, loam on the
// lower slopes and sandy loam above. The daily weather may start on another
// first of a month, run longer and have a cold winter: weeks of frost on
// the valley floor and months of it on the ridges, so that snow builds up
// and melts in spring.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fqbench {

class whole_step_basin {
public:
    struct start_date {
        int day = 3, hour = 6;  // of April 2000 (daily: of the weather's days, hour 0)
    };
    struct daily_steps {
        double cell = 500.0;  // m
        // The weather's first day (the first of month of year) and its days.
        int year = 2000, month = 3, days = 120;
        bool cold_winter = false;
        // Soil water in sub-steps as fast as the columns need (methode 3,
        // at least 600 s), with their statistics; else one step a day.
        bool dynamic_substeps = false;
    };

    // Writes the basin into dir from the example's control file; throws
    // std::runtime_error when that file has not the lines it edits.
    whole_step_basin(std::filesystem::path dir, int n, const std::filesystem::path& example_control, start_date start)
        : whole_step_basin(std::move(dir), n, example_control, start, daily_steps{100.0, 2000, 4, 30, false, false},
                           false) {}
    whole_step_basin(std::filesystem::path dir, int n, const std::filesystem::path& example_control, start_date start,
                     daily_steps daily)
        : whole_step_basin(std::move(dir), n, example_control, start, daily, true) {}

    std::filesystem::path dir() const { return dir_; }
    std::string control() const { return (dir_ / "demo.cntrl").string(); }
    long cells = 0;  // in the domain

private:
    whole_step_basin(std::filesystem::path dir, int n, const std::filesystem::path& example_control, start_date start,
                     daily_steps weather, bool daily)
        : dir_(std::move(dir)), n_(n), s_(n / 100.0), cell_(weather.cell), len_(s_ * (weather.cell / kExampleCell)),
          daily_(daily), days_(weather.days), year_(weather.year), month_(weather.month), cold_(weather.cold_winter),
          substeps_(weather.dynamic_substeps) {
        std::filesystem::create_directories(dir_);
        Terrain();
        WriteGrids();
        WriteStations();
        WriteControl(example_control, start);
        // The model's memory alone counts in the peak.
        inside_ = {};
        elevation_ = {};
        depth_ = {};
        width_ = {};
    }

    static constexpr double kExampleCell = 100.0;
    static constexpr double kXll = 3500000.0, kYll = 5200000.0;
    static constexpr int kNodata = -9999;

    // Coordinates of the 100 x 100 example for a cell (also a fraction) of this grid.
    double R(double r) const { return (r - 0.5) / s_ + 0.5; }
    double C(double c) const { return (c - 0.5) / s_ + 0.5; }
    int Row(double example_row) const { return std::clamp(static_cast<int>(std::lround((example_row - 0.5) * s_ + 0.5)), 1, n_); }
    std::size_t At(int r, int c) const { return static_cast<std::size_t>(r - 1) * n_ + static_cast<std::size_t>(c - 1); }

    static bool ExampleInside(double R, double C) {
        const double dx = (C - 50.5) / 46.0, dy = (R - 50.5) / 49.0;
        return dx * dx + dy * dy <= 1.0;
    }
    static double ExampleElevation(double R, double C) {
        const double north = (100.0 - R + 0.5) * kExampleCell;
        const double across = std::abs((C - 50.5) * kExampleCell);
        return 450.0 + 0.035 * north + 0.28 * across + 30.0 * std::sin(C / 7.0) * std::sin(R / 9.0);
    }
    bool Inside(int r, int c) const { return r >= 1 && r <= n_ && c >= 1 && c <= n_ && inside_[At(r, c)]; }
    double Elevation(int r, int c) const { return elevation_[At(r, c)]; }
    bool Lower(int r) const { return R(r) > 55.0; }
    bool Floor(int c, double half_width) const { return std::abs(C(c) - 50.5) < half_width; }

    void Terrain() {
        const std::size_t all = static_cast<std::size_t>(n_) * n_;
        inside_.assign(all, 0);
        elevation_.assign(all, 0.0);
        for (int r = 1; r <= n_; ++r)
            for (int c = 1; c <= n_; ++c) {
                inside_[At(r, c)] = ExampleInside(R(r), C(c));
                elevation_[At(r, c)] = ExampleElevation(R(r), C(c));
                if (inside_[At(r, c)]) {
                    ++cells;
                    if (!Lower(r)) ++upper_cells_;
                }
            }
        TraceRivers();
    }

    // The lower of the eight neighbours with the steepest drop; false at a pit.
    bool Steepest(int& r, int& c) const {
        static constexpr int kDr[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, kDc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        int best = -1;
        double drop = 0.0;
        for (int k = 0; k < 8; ++k) {
            if (!Inside(r + kDr[k], c + kDc[k])) continue;
            const double d = (Elevation(r, c) - Elevation(r + kDr[k], c + kDc[k])) / (kDr[k] && kDc[k] ? std::sqrt(2.0) : 1.0);
            if (d > drop) best = k, drop = d;
        }
        if (best < 0) return false;
        r += kDr[best];
        c += kDc[best];
        return true;
    }

    // The main river from the valley's head to its outlet, widening and
    // deepening on its way, and eight tributaries from below the ridges.
    void TraceRivers() {
        const std::size_t all = static_cast<std::size_t>(n_) * n_;
        depth_.assign(all, 0.0f);
        width_.assign(all, 0.0f);
        std::vector<char> main(all, 0);
        std::vector<std::size_t> path;
        int r = Row(4), c = 0;
        for (int k = 1; k <= n_; ++k)
            if (Inside(r, k) && (c == 0 || Elevation(r, k) < Elevation(r, c))) c = k;
        do {
            path.push_back(At(r, c));
            main[At(r, c)] = 1;
        } while (Steepest(r, c));
        for (std::size_t i = 0; i < path.size(); ++i) {
            const double share = path.size() > 1 ? static_cast<double>(i) / static_cast<double>(path.size() - 1) : 0.0;
            depth_[path[i]] = static_cast<float>(0.5 + share);
            width_[path[i]] = static_cast<float>(2.0 + 6.0 * share);
        }
        auto near_main = [&](int rr, int cc) {
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (Inside(rr + dr, cc + dc) && main[At(rr + dr, cc + dc)]) return true;
            return false;
        };
        const int below_ridge = static_cast<int>(std::lround(3 * s_));
        for (double example_row : {20.0, 42.0, 72.0, 88.0}) {
            const int tr = Row(example_row);
            int first = 0, last = 0;
            for (int k = 1; k <= n_; ++k)
                if (Inside(tr, k)) last = k, first = first == 0 ? k : first;
            for (int tc : {first + below_ridge, last - below_ridge}) {
                int rr = tr, cc = tc;
                bool more = Inside(rr, cc);
                while (more && !main[At(rr, cc)]) {
                    depth_[At(rr, cc)] = 0.4f;
                    width_[At(rr, cc)] = 1.5f;
                    more = !near_main(rr, cc) && Steepest(rr, cc);
                }
            }
        }
    }
    bool River(int r, int c) const { return width_[At(r, c)] > 0.0f; }

    template <class F>
    void Grid(const std::string& name, const char* format, F value) const {
        std::FILE* f = std::fopen((dir_ / name).string().c_str(), "w");
        if (f == nullptr) throw std::runtime_error("cannot write " + (dir_ / name).string());
        std::fprintf(f, "ncols %d\nnrows %d\nxllcorner %.0f\nyllcorner %.0f\ncellsize %.0f\nNODATA_value %d\n", n_, n_,
                     kXll, kYll, cell_, kNodata);
        std::string line;
        char number[32];
        for (int r = 1; r <= n_; ++r) {
            line.clear();
            for (int c = 1; c <= n_; ++c) {
                if (Inside(r, c)) std::snprintf(number, sizeof number, format, static_cast<double>(value(r, c)));
                else std::snprintf(number, sizeof number, "%d", kNodata);
                line += number;
                line += c < n_ ? ' ' : '\n';
            }
            std::fputs(line.c_str(), f);
        }
        std::fclose(f);
    }

    void WriteGrids() {
        const auto code = [](bool one) { return one ? 1 : 2; };
        Grid("zones.asc", "%.0f", [&](int r, int) { return code(Lower(r)); });
        Grid("dem.asc", "%.1f", [&](int r, int c) { return Elevation(r, c); });
        Grid("landuse.asc", "%.0f", [&](int r, int c) { return Lower(r) && Floor(c, 15) ? 5 : 3; });
        Grid("albedo.asc", "%.2f", [&](int r, int c) { return Elevation(r, c) < 1100 ? 0.2 : 0.25; });
        if (daily_) Grid("soil_types.asc", "%.0f", [&](int, int c) { return Floor(c, 10) ? 1 : Floor(c, 25) ? 2 : 3; });
        else Grid("soil_types.asc", "%.0f", [&](int, int c) { return code(Floor(c, 15)); });
        Grid("subbasins.asc", "%.0f", [&](int r, int) { return code(Lower(r)); });
        // Travel time to the subbasin's outlet along the valley and across it at 0.5 m/s.
        Grid("flow_times.asc", "%.0f", [&](int r, int c) {
            const double outlet = Lower(r) ? 97.0 : 56.0;
            return (std::abs(outlet - R(r)) + std::abs(C(c) - 50.5)) * cell_ * s_ / 0.5;
        });
        Grid("surfstor.asc", "%.0f", [](int, int) { return 0; });
        Grid("river_depth.asc", "%.2f", [&](int r, int c) { return depth_[At(r, c)]; });
        Grid("river_width.asc", "%.2f", [&](int r, int c) { return width_[At(r, c)]; });
        Grid("river_links.asc", "%.0f", [&](int r, int c) { return River(r, c) ? code(Lower(r)) : kNodata; });
        // One aquifer under the valley floor, its head held at the lowest cell of its southern edge.
        int outlet_r = 0, outlet_c = 0;
        for (int r = 1; r <= n_; ++r)
            for (int c = 1; c <= n_; ++c)
                if (Inside(r, c) && !Inside(r + 1, c) && Floor(c, 12) &&
                    (outlet_r == 0 || Elevation(r, c) < Elevation(outlet_r, outlet_c)))
                    outlet_r = r, outlet_c = c;
        Grid("aquifer_thickness.asc", "%.1f", [](int, int) { return 20.0; });
        Grid("aquifer_k.asc", "%g", [&](int, int c) { return Floor(c, 12) ? 2e-6 : 0.0; });
        Grid("aquifer_storage.asc", "%g", [](int, int) { return 0.1; });
        Grid("aquifer_fixed_head.asc", "%.2f", [&](int r, int c) {
            return r == outlet_r && c == outlet_c ? Elevation(r, c) - 1.5 : kNodata;
        });
        Grid("aquifer_fixed_flux.asc", "%.0f", [](int, int) { return kNodata; });
        Grid("kolmation.asc", "%g", [&](int r, int c) { return River(r, c) ? 1e-5 : 0.0; });
        Grid("irrigation_codes.asc", "%.0f", [&](int r, int c) { return Lower(r) && Floor(c, 15) ? 1 : 0; });
        Grid("chloride.asc", "%.1f", [](int, int) { return 2.0; });
    }

    // ---- the example's weather, its ten days repeated ----
    static int Day(int day) { return (day - 1) % 10 + 1; }
    static double Temperature(double z, int day, int hour) {
        day = Day(day);
        const double front = day >= 5 ? -4.0 + 0.4 * (day - 5) : 0.0;
        return 6.0 + 0.6 * std::min(day, 5) + front + 6.0 * std::sin(2 * std::numbers::pi * (hour - 9) / 24.0) - 0.0065 * (z - 460.0);
    }
    static double Precipitation(double z, int day, int hour) {
        int start = 0, stop = 0;
        double rate = 0.0;
        switch (Day(day)) {
            case 3: start = 6, stop = 20, rate = 1.2; break;
            case 4: start = 0, stop = 10, rate = 0.8; break;
            case 5: start = 0, stop = 9, rate = 1.5; break;
            case 7: start = 12, stop = 23, rate = 2.0; break;
            default: return 0.0;
        }
        if (hour < start || hour > stop) return 0.0;
        const double shape = std::sin(std::numbers::pi * (hour - start + 0.5) / (stop - start + 1));
        return std::round(100.0 * rate * shape * (1.0 + 0.0008 * (z - 460.0))) / 100.0;
    }
    static double Wind(double z, int day, int hour) {
        const double w = std::sin(2 * std::numbers::pi * (hour - 14) / 24.0);
        return 1.5 + 0.002 * (z - 460.0) + 1.5 * w * w + (Day(day) == 4 || Day(day) == 5 ? 2.0 : 0.0);
    }
    static double Humidity(double z, int day, int hour) {
        const double h = Precipitation(z, day, hour) > 0 ? 95.0 : 85.0 - 2.5 * (Temperature(z, day, hour) - 5.0);
        return std::clamp(h, 30.0, 100.0);
    }
    static double Sunshine(int i, int j, int day, int hour) {
        day = Day(day);
        double cloud = day == 3 ? 0.75 : day == 4 ? 0.6 : day == 7 ? 0.8 : 0.15 + 0.05 * (day % 3);
        if (day == 5 && hour < 12) cloud = 0.7;
        return std::clamp(0.95 - cloud + 0.03 * i - 0.02 * j + 0.02 * std::sin(hour / 3.0), 0.0, 1.0);
    }

    // ---- daily weather from 1 March 2000: wet and dry spells ----
    // Whether a day is wet follows a chain of two states (a wet day follows
    // a wet one with 0.7, a dry one with 0.25: spells of about 3 wet and 4
    // dry days); a wet day's rain at 460 m is exponential with a mean of
    // 8 mm. Deterministic: the same series on every run.
    void MakeDailyWeather() {
        std::uint64_t x = static_cast<std::uint64_t>(year_) * 10000 + static_cast<std::uint64_t>(month_) * 100 + 1;
        auto uniform = [&x] {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            return (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
        };
        wet_.assign(static_cast<std::size_t>(days_) + 3, 0);
        rain_.assign(wet_.size(), 0.0);
        bool wet = false;
        for (std::size_t d = 1; d < wet_.size(); ++d) {
            wet = uniform() < (wet ? 0.7 : 0.25);
            wet_[d] = wet;
            rain_[d] = wet ? -8.0 * std::log(uniform()) : 0.0;
        }
    }
    static bool Leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
    static int MonthLength(int year, int month) {
        static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return kLength[month - 1] + (month == 2 && Leap(year) ? 1 : 0);
    }
    int DayOfYear(int d) const {
        for (int m = 1; m < month_; ++m) d += MonthLength(year_, m);
        return d;
    }
    double DailyTemperature(double z, int d) const {
        const double phase = std::cos(2 * std::numbers::pi * (DayOfYear(d) - 20) / 365.0);
        // The cold winter: about -4 deg C in January at 460 m, below 0 from
        // December to early March there and from October to April on the ridges.
        const double season = cold_ ? 8.0 - 12.0 * phase : 9.5 - 10.0 * phase;
        return season + (wet_[static_cast<std::size_t>(d)] ? -1.5 : 1.0) - 0.0065 * (z - 460.0);
    }
    double DailyNightTemperature(double z, int d) const {
        return DailyTemperature(z, d) - (wet_[static_cast<std::size_t>(d)] ? 2.5 : 5.0);
    }
    double DailyPrecipitation(double z, int d) const {
        return std::round(100.0 * rain_[static_cast<std::size_t>(d)] * (1.0 + 0.0008 * (z - 460.0))) / 100.0;
    }
    double DailyWind(double z, int d) const { return 2.0 + 0.002 * (z - 460.0) + (wet_[static_cast<std::size_t>(d)] ? 1.5 : 0.0); }
    double DailyHumidity(double z, int d) const {
        const double h = wet_[static_cast<std::size_t>(d)] ? 92.0 : 78.0 - 1.5 * (DailyTemperature(z, d) - 5.0);
        return std::clamp(h, 30.0, 100.0);
    }
    double DailySunshine(int i, int j, int d) const {
        const double base = wet_[static_cast<std::size_t>(d)] ? 0.15 : 0.6 + 0.1 * std::sin(d / 2.7);
        return std::clamp(base + 0.03 * i - 0.02 * j, 0.0, 1.0);
    }

    // ---- either weather, by day of the run and hour ----
    double TemperatureAt(double z, int d, int h) const { return daily_ ? DailyTemperature(z, d) : Temperature(z, d, h); }
    double PrecipitationAt(double z, int d, int h) const {
        return daily_ ? DailyPrecipitation(z, d) : Precipitation(z, d, h);
    }
    double WindAt(double z, int d, int h) const { return daily_ ? DailyWind(z, d) : Wind(z, d, h); }
    double HumidityAt(double z, int d, int h) const { return daily_ ? DailyHumidity(z, d) : Humidity(z, d, h); }
    double SunshineAt(int i, int j, int d, int h) const { return daily_ ? DailySunshine(i, j, d) : Sunshine(i, j, d, h); }

    // The records of a day: every hour, or hour 0 of a daily series.
    int Hours() const { return daily_ ? 1 : 24; }
    // "Y M D H" of hour h of day d of the run (April 2000 for the hourly
    // series, from the first day of the weather for the daily ones).
    std::string Stamp(int d, int h) const {
        int year = 2000, month = 4, day = d;
        if (daily_) {
            year = year_, month = month_;
            for (; day > MonthLength(year, month); month = month % 12 + 1, year += month == 1 ? 1 : 0)
                day -= MonthLength(year, month);
        }
        return std::to_string(year) + ' ' + std::to_string(month) + ' ' + std::to_string(day) + ' ' + std::to_string(h);
    }

    struct point {
        double z, x, y;
        std::string name;
    };

    template <class Value>
    void StationFile(const std::string& name, const std::string& title, const std::vector<point>& at, Value value,
                     const char* format) const {
        std::ofstream f(dir_ / name);
        f << title << "\nYY MM DD HH";
        for (const point& p : at) f << ' ' << std::lround(p.z);
        f << "\nYY MM DD HH";
        for (const point& p : at) f << ' ' << std::lround(p.x);
        f << "\nYY MM DD HH";
        for (const point& p : at) f << ' ' << std::lround(p.y);
        f << "\nYY MM DD HH";
        for (const point& p : at) f << ' ' << p.name;
        f << '\n';
        char number[32];
        for (int day = 1; day <= days_; ++day)
            for (int hour = 0; hour < Hours(); ++hour) {
                f << Stamp(day, hour);
                for (const point& p : at) {
                    std::snprintf(number, sizeof number, format, value(p, day, hour));
                    f << ' ' << number;
                }
                f << '\n';
            }
    }

    // Mean rain of the stations through a linear storage of k hours, a
    // value per record.
    std::vector<double> Recession(const std::vector<point>& stations, double share, double k, int days) const {
        const double a = std::exp(-24.0 / Hours() / k);
        double q = 0.0;
        std::vector<double> out;
        for (int day = 1; day <= days; ++day)
            for (int hour = 0; hour < Hours(); ++hour) {
                double rain = 0.0;
                if (day <= days_)
                    for (const point& p : stations) rain += PrecipitationAt(p.z, day, hour);
                q = a * q + (1.0 - a) * share * rain / static_cast<double>(stations.size());
                out.push_back(q);
            }
        return out;
    }

    void WriteStations() {
        if (daily_) MakeDailyWeather();
        std::vector<point> stations;
        const int cell[5][2] = {{97, 50}, {70, 48}, {20, 52}, {45, 80}, {35, 12}};
        const char* names[5] = {"outlet", "lower", "upper", "slope", "ridge"};
        for (int k = 0; k < 5; ++k) {
            const int r = Row(cell[k][0]), c = Row(cell[k][1]);
            stations.push_back({std::round(Elevation(r, c)), kXll + (c - 0.5) * cell_, kYll + (n_ - r + 0.5) * cell_, names[k]});
        }
        const char* per = daily_ ? "mm/d" : "mm/h";
        StationFile("temperature.txt", "air temperature in deg C", stations,
                    [this](const point& p, int d, int h) { return TemperatureAt(p.z, d, h); }, "%.2f");
        StationFile("precipitation.txt", std::string("precipitation in ") + per, stations,
                    [this](const point& p, int d, int h) { return PrecipitationAt(p.z, d, h); }, "%.2f");
        StationFile("wind_speed.txt", "wind speed in m/s", stations,
                    [this](const point& p, int d, int h) { return WindAt(p.z, d, h); }, "%.2f");
        StationFile("humidity.txt", "relative humidity in %", stations,
                    [this](const point& p, int d, int h) { return HumidityAt(p.z, d, h); }, "%.1f");
        if (daily_)
            StationFile("temperature_night.txt", "night air temperature in deg C", stations,
                        [this](const point& p, int d, int) { return DailyNightTemperature(p.z, d); }, "%.2f");

        // The stations' lapse rate per record, the same in all three segments.
        {
            std::ofstream f(dir_ / "temperature_regression.txt");
            f << "jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n";
            char line[256];
            for (int day = 1; day <= days_; ++day)
                for (int hour = 0; hour < Hours(); ++hour) {
                    double mz = 0.0, mt = 0.0, szt = 0.0, szz = 0.0;
                    for (const point& p : stations) mz += p.z / 5.0, mt += TemperatureAt(p.z, day, hour) / 5.0;
                    for (const point& p : stations)
                        szt += (p.z - mz) * (TemperatureAt(p.z, day, hour) - mt), szz += (p.z - mz) * (p.z - mz);
                    const double slope = szt / szz, c = mt - slope * mz;
                    std::snprintf(line, sizeof line, "%s %.4f %.6f 800 %.4f %.6f 1400 %.4f %.6f -10000 0 0\n",
                                  Stamp(day, hour).c_str(), c, slope, c, slope, c, slope);
                    f << line;
                }
        }

        // Relative sunshine duration on a regular 4 x 4 mesh.
        std::vector<point> mesh;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const double x = kXll + (500.0 + 3000.0 * i) * len_, y = kYll + (500.0 + 3000.0 * j) * len_;
                const double z = ExampleElevation(R(n_ - (y - kYll) / cell_ + 0.5), C((x - kXll) / cell_ + 0.5));
                mesh.push_back({std::round(z), x, y, "p" + std::to_string(i) + std::to_string(j)});
            }
        StationFile("sunshine.txt", "relative sunshine duration of a satellite product", mesh,
                    [this](const point& p, int d, int h) { return SunshineAt(p.name[1] - '0', p.name[2] - '0', d, h); },
                    "%.3f");

        // Observed discharge in mm per step, two days beyond the data.
        {
            const std::vector<double> q = Recession(stations, 0.06, 18.0, days_ + 2);
            std::ofstream f(dir_ / "observed_discharge.txt");
            f << "observed discharge at the outlet in " << (daily_ ? "mm per day" : "mm per hour") << "\nYY MM DD HH outlet\n";
            char line[64];
            const auto hours = static_cast<std::size_t>(Hours());
            for (std::size_t k = 0; k < q.size(); ++k) {
                std::snprintf(line, sizeof line, "%s %.4f\n",
                              Stamp(static_cast<int>(k / hours) + 1, static_cast<int>(k % hours)).c_str(),
                              0.004 * (24.0 / Hours()) + q[k]);
                f << line;
            }
        }
        // A neighbouring catchment of 12 km2 of the example, scaled like the valley.
        {
            const double area = 12.0 * len_ * len_;
            const std::vector<double> q = Recession(stations, 0.1, 10.0, days_);
            std::ofstream f(dir_ / "neighbour_inflow.txt");
            f << "inflow from the neighbouring catchment in m3/s\nYY MM DD HH Q chloride\n";
            char line[64];
            const auto hours = static_cast<std::size_t>(Hours());
            for (std::size_t k = 0; k < q.size(); ++k) {
                // q in mm per record: m3/s over the area in km2.
                std::snprintf(line, sizeof line, "%s %.4f 2.0\n",
                              Stamp(static_cast<int>(k / hours) + 1, static_cast<int>(k % hours)).c_str(),
                              0.15 * len_ * len_ + q[k] * area / 3.6 / (24.0 / Hours()));
                f << line;
            }
        }
    }

    static std::string Number(double v) {
        std::ostringstream o;
        o.precision(10);
        o << v;
        return o.str();
    }

    static int Matches(const std::string& text, const std::regex& pattern) {
        return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
    }

    // Every match of pattern in text, its first group replaced by
    // replacement(match).
    template <class F>
    static int ReplaceEach(std::string& text, const std::regex& pattern, F replacement) {
        std::string out;
        int found = 0;
        auto from = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it, ++found) {
            const std::smatch& m = *it;
            out.append(from, m[1].first);
            out += replacement(m);
            from = m[1].second;
        }
        out.append(from, text.cend());
        text = out;
        return found;
    }

    // Every match of pattern in text, its first group scaled by factor(match).
    template <class F>
    static int ScaleAll(std::string& text, const std::regex& pattern, F factor) {
        return ReplaceEach(text, pattern, [&](const std::smatch& m) { return Number(std::stod(m[1].str()) * factor(m)); });
    }

    void WriteControl(const std::filesystem::path& example_control, start_date start) const {
        std::ifstream in(example_control);
        if (!in) throw std::runtime_error("cannot read " + example_control.string());
        std::stringstream whole;
        whole << in.rdbuf();
        std::string text = whole.str();
        const double area = len_ * len_;
        const double upper_km2 = static_cast<double>(upper_cells_) * cell_ * cell_ / 1e6;
        const double all_km2 = static_cast<double>(cells) * cell_ * cell_ / 1e6;
        auto need = [&](int found, int wanted, const char* what) {
            if (found != wanted)
                throw std::runtime_error(example_control.string() + ": " + what + " found " + std::to_string(found) +
                                         " times, not " + std::to_string(wanted));
        };
        // The run from the start date to the data's end, no grid written.
        const std::regex time(R"(\[model_time\]\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n)");
        need(Matches(text, time), 1, "[model_time]");
        if (daily_) {
            // Stamp gives "Y M D H".
            std::istringstream first(Stamp(start.day, 0)), last(Stamp(days_, 0));
            int y0, m0, d0, h0, y1, m1, d1, h1;
            first >> y0 >> m0 >> d0 >> h0;
            last >> y1 >> m1 >> d1 >> h1;
            text = std::regex_replace(text, time,
                                      "[model_time]\n0\n" + std::to_string(d0) + "\n" + std::to_string(m0) + "\n" +
                                          std::to_string(y0) + "\n0\n" + std::to_string(d1) + "\n" +
                                          std::to_string(m1) + "\n" + std::to_string(y1) + "\n");
            DailyControl(text, need);
            if (substeps_) DynamicSubsteps(text, need);
        } else {
            text = std::regex_replace(text, time,
                                      "[model_time]\n" + std::to_string(start.hour) + "\n" + std::to_string(start.day) +
                                          "\n4\n2000\n23\n" + std::to_string(days_) + "\n4\n2000\n");
        }
        if (ScaleAll(text, std::regex(R"(\n(\d+) [^\n]*write code)"), [](const std::smatch&) { return 0.0; }) == 0)
            need(0, 1, "a grid's write code");
        need(ScaleAll(text, std::regex(R"(\n(\d+) maximum distance in m)"), [&](const std::smatch&) { return len_; }),
             daily_ ? 6 : 5, "maximum distances");
        // Areas of the routed subbasins from the zone grid; lengths, volumes and discharges scaled.
        need(ScaleAll(text, std::regex(R"(TG 2 \(AE = ([0-9.]+))"), [&](const std::smatch& m) {
                 return upper_km2 / std::stod(m[1].str());
             }), 1, "TG 2");
        need(ScaleAll(text, std::regex(R"(TG 1 \(AE = ([0-9.]+))"), [&](const std::smatch& m) {
                 return all_km2 / std::stod(m[1].str());
             }), 1, "TG 1");
        need(ScaleAll(text, std::regex(R"(OL 2 \(.*AE = ([0-9.]+))"), [&](const std::smatch& m) {
                 return upper_km2 / std::stod(m[1].str());
             }), 1, "OL 2");
        need(ScaleAll(text, std::regex(R"(ZL 1 \(.*AE = ([0-9.]+))"), [&](const std::smatch&) { return area; }), 1, "ZL 1");
        need(ScaleAll(text, std::regex(R"([ ,]L = ([0-9.]+))"), [&](const std::smatch&) { return len_; }), 2,
             "channel lengths");
        need(ScaleAll(text, std::regex(R"(V0 = ([0-9.]+))"), [&](const std::smatch&) { return area; }), 1, "V0");
        need(ScaleAll(text, std::regex(R"(water_supply\.txt ([0-9.]+))"), [&](const std::smatch&) { return area; }), 1,
             "AL threshold");
        need(ScaleAll(text, std::regex(R"(water_supply\.txt [0-9.]+ [0-9.]+ ([0-9.]+))"),
                      [&](const std::smatch&) { return area; }), 1, "AL maximum");
        // The reservoir's rule: volumes and outflows.
        const std::regex rule(R"((\[abstraction_rule_reservoir_1\]\n[^\n]*\n)((?:[0-9.]+ [0-9.]+ [0-9.]+\n)+))");
        std::smatch m;
        if (!std::regex_search(text, m, rule)) need(0, 1, "[abstraction_rule_reservoir_1]");
        std::string rows = m[2].str();
        ScaleAll(rows, std::regex(R"(([0-9.]+))"), [&](const std::smatch&) { return area; });
        text = m.prefix().str() + m[1].str() + rows + m.suffix().str();
        std::ofstream(control()) << text;
    }

    // The daily run's edits: steps of a day, a statistics line a day, the
    // night temperature and the soil table.
    template <class Need>
    static void DailyControl(std::string& text, Need need) {
        const auto count = [&](const std::regex& r) { return Matches(text, r); };
        const std::regex step(R"(\n60 time step in minutes)");
        need(count(step) >= 10 ? 1 : 0, 1, "the submodels' time steps");
        text = std::regex_replace(text, step, "\n1440 time step in minutes");
        const std::regex interval(R"(\n60 min_to_int_end)");
        need(count(interval), 1, "min_to_int_end");
        text = std::regex_replace(text, interval, "\n1440 min_to_int_end");
        // Statistics codes of 24 steps a line: a line a day.
        ReplaceEach(text, std::regex(R"([ =][1-9](024)\b)"), [](const std::smatch&) { return std::string("001"); });
        const std::regex count_line(R"(\n5 meteorological variables)");
        need(count(count_line), 1, "the count of the meteorological variables");
        text = std::regex_replace(text, count_line, "\n6 meteorological variables");
        const std::regex names(R"(\[meteo_names\]\n)");
        need(count(names), 1, "[meteo_names]");
        text = std::regex_replace(text, names, "[meteo_names]\ntemperature_night night air temperature in deg C\n");
        const std::regex coupling(R"(\n\[ExternalCoupling\])");
        need(count(coupling), 1, "[ExternalCoupling]");
        text = std::regex_replace(text, coupling,
                                  "\n[temperature_night]\n1 method: idw\ntemperature_night.txt stations\n"
                                  "none regression file\ntemperature_night.grd result grid\n0 write code\n"
                                  "1 scaling factor\ntemperature_night.stat 0 statistics file and code\n"
                                  "9999 nodata: values below -9999 are missing\n2 idw weight\n"
                                  "0.5 fraction of idw (method 3)\n20000 maximum distance in m\n"
                                  "0 slope of the anisotropy axis in degrees\n1 anisotropy b/a\n-60 lower limit\n"
                                  "60 upper limit\n-60 lower replacement\n60 upper replacement\n0 SzenUse\n"
                                  "[ExternalCoupling]");
        // Nine layers (three horizons of 3 x 0.1, 3 x 0.2 and 3 x 0.4 m) of
        // three textures, each with the class means of Carsel and Parrish
        // (1988, Water Resour. Res. 24: 755-769) in every horizon: ksat in
        // m/s (their cm/h / 3.6e5), alpha in 1/m (their 1/cm x 100).
        const std::regex soils(R"(\[soil_table\]\n(?:[^\[][^\n]*\n)*)");
        need(count(soils), 1, "[soil_table]");
        const auto soil = [](int code, const char* name, const char* grains, const char* ksat, const char* sat,
                             const char* res, const char* alpha, const char* n) {
            return " " + std::to_string(code) + " " + name + " { method = MultipleHorizons; GrainSizeDist = " + grains +
                   " 0 0 0 0;\n   layers = 3 3 3; thickness = 0.1 0.2 0.4; ksat = " + ksat + " " + ksat + " " + ksat +
                   ";\n   theta_sat = " + sat + " " + sat + " " + sat + "; theta_res = " + res + " " + res + " " + res +
                   "; alpha = " + alpha + " " + alpha + " " + alpha + "; Par_n = " + n + " " + n + " " + n + ";\n }\n";
        };
        text = std::regex_replace(text, soils,
                                  "[soil_table]\n3 soil types\n" +
                                      soil(1, "clay", "0.2 0.2 0.6", "5.56e-7", "0.38", "0.068", "0.8", "1.09") +
                                      soil(2, "loam", "0.4 0.4 0.2", "2.89e-6", "0.43", "0.078", "3.6", "1.56") +
                                      soil(3, "sandy_loam", "0.6 0.3 0.1", "1.228e-5", "0.41", "0.065", "7.5", "1.89"));
    }

    // The soil's methode 3 and the lines it reads after the restart file.
    template <class Need>
    static void DynamicSubsteps(std::string& text, Need need) {
        const std::regex methode(R"(\n2 methode: [^\n]*)");
        const std::regex tail(R"(\n\[unsatzon_model\]\n(?:[^\[][^\n]*\n)*?[^\n]* restart file[^\n]*\n)");
        const auto count = [&](const std::regex& r) { return Matches(text, r); };
        need(count(methode), 1, "the soil's methode 2");
        need(count(tail), 1, "the soil's restart file line");
        text = std::regex_replace(text, methode, "\n3 methode: finite differences with dynamic sub-steps");
        std::smatch m;
        std::regex_search(text, m, tail);
        text.insert(static_cast<std::size_t>(m.position(0) + m.length(0)),
                    "600 minimum dynamic time step in s\n"
                    "substeps.stat 2001 sub-steps per subbasin, a line per day\n"
                    "substeps.grd sub-steps per cell\n0 its write code\n");
    }

    std::filesystem::path dir_;
    int n_;
    double s_;
    double cell_;  // m
    double len_;   // lengths against the example's
    bool daily_;
    int days_;
    int year_, month_;  // of the daily weather's first day
    bool cold_;
    bool substeps_;  // methode 3
    std::vector<char> wet_;
    std::vector<double> rain_;  // mm per day at 460 m
    long upper_cells_ = 0;
    std::vector<char> inside_;
    std::vector<double> elevation_;
    std::vector<float> depth_, width_;
};

}  // namespace fqbench
