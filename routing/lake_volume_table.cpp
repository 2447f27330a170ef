/*
 * Tabulates how much water a lake holds at a falling series of levels and converts between level
 * and volume by reading that table in either direction. LakeLevels sets the levels,
 * BuildLakeVolumeTable adds the volume at each one, and both conversions share Interpolate with
 * the columns swapped. That works because neither column rises from entry 0 on. WriteLakeTable
 * formats the table at once but leaves the writing to a callback.
 */
#include "routing/lake_volume_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/held_files.h"

namespace fq {

namespace {

// Whole steps of size step in range; a range that is a whole number of steps
// counts them all although its quotient may fall just below in binary.
int WholeSteps(double range, double step) {
    return range > 0.0 ? static_cast<int>(std::floor(range / step + 1e-9)) : 0;
}

// x on the segment between entries k and k + 1 of (from, to).
double Interpolate(const std::vector<double>& from, const std::vector<double>& to, double x) {
    const int e = static_cast<int>(from.size());
    if (e == 0) return 0.0;
    if (e == 1) return to[0];
    int k = 0;
    // The entries descend, so the segment starts at the last one still above x; k stops at e - 2,
    // which sends values below the table to the last segment. With from = {300, 200, 50}, to =
    // {12, 11, 9} and x = 125, k is 1 and the result is (75 * 9 + 75 * 11) / 150 = 10.
    if (!(x >= from[1]) && e >= 3) {
        k = 1;
        while (k < e - 2 && !(from[static_cast<std::size_t>(k) + 1] <= x)) ++k;
    }
    const auto i = static_cast<std::size_t>(k);
    const double d = from[i] - from[i + 1];
    // A lake without depth has one level for every volume.
    if (d == 0.0) return to[i];
    return ((from[i] - x) * to[i + 1] + (x - from[i + 1]) * to[i]) / d;
}

}  // namespace

std::vector<double> LakeLevels(double top, double bottom) {
    const double depth = top - bottom;
    int n1 = 0, n2 = 0;
    double r1 = 0.0, r2 = 0.0, rest = 0.0;
    if (depth >= 4.0) {
        n1 = 400;
        r1 = 4.0;
        rest = depth - 4.0;
    } else {
        n1 = WholeSteps(depth, 0.01);
        r1 = depth;
    }
    if (rest >= 10.0) {
        n2 = 500;
        r2 = 10.0;
    } else {
        n2 = WholeSteps(rest, 0.02);
        r2 = rest;
    }
    // Each part leaves its end to the next one, so the bottom is normally not an entry: a depth of
    // 5 m gives 400 + 50 + 0 levels, the last 4.98 m below the top.
    const int n3 = WholeSteps(rest - r2, 0.05);
    if (n1 == 0) n1 = 1;
    std::vector<double> levels;
    levels.reserve(static_cast<std::size_t>(n1 + n2 + n3) + 1);
    for (int k = 0; k < n1; ++k) levels.push_back(top - k * 0.01);
    for (int k = 0; k < n2; ++k) levels.push_back(top - r1 - k * 0.02);
    for (int k = 0; k < n3; ++k) levels.push_back(top - r1 - r2 - k * 0.05);
    if (levels.size() < 2) levels.push_back(bottom);
    return levels;
}

lake_volume_table BuildLakeVolumeTable(const std::vector<lake_cell_height>& cells, double cell_area) {
    lake_volume_table t;
    if (cells.empty()) return t;
    double top = cells.front().top, bottom = 9999.0;
    for (const lake_cell_height& c : cells) {
        top = std::max(top, c.top);
        bottom = std::min(bottom, c.dem);
    }
    t.level = LakeLevels(top, bottom);
    t.volume.reserve(t.level.size());
    for (double l : t.level) {
        double v = 0.0;
        // A cell at or above the level is dry and adds nothing: at 100.5 m, cells of 25 m2 at 100
        // m and 101 m hold 12.5 m3 together.
        for (const lake_cell_height& c : cells)
            if (c.dem < l) v += cell_area * (l - c.dem);
        t.volume.push_back(v);
    }
    return t;
}

double LevelFromVolume(const lake_volume_table& t, double volume) { return Interpolate(t.volume, t.level, volume); }

double VolumeFromLevel(const lake_volume_table& t, double level) { return Interpolate(t.level, t.volume, level); }

std::string LakeTableFileName(int code) {
    char name[40];
    std::snprintf(name, sizeof name, "W_V_Table_%02d.dat", code);
    return name;
}

std::string FormatLakeTable(int code, const lake_volume_table& t) {
    std::ostringstream s;
    s << "waterlevel-volume-table lake " << code << "\nLevel[m a.s.l.]\tVolume[m^3]\n";
    for (int k = 0; k < t.Entries(); ++k)
        s << t.level[static_cast<std::size_t>(k)] << "\t" << t.volume[static_cast<std::size_t>(k)] << "\n";
    return s.str();
}

void WriteLakeTable(int code, const lake_volume_table& t, std::ostream& os) {
    const std::string name = LakeTableFileName(code);
    // The callback gets a copy of the finished text, so later changes to t do not reach the file;
    // os is captured by reference and must live until the callback has run.
    const std::string text = FormatLakeTable(code, t);
    // Written once the set-up has succeeded.
    CreateWhenSetUp(nullptr, name, [&os, name, text] {
        IgnoreCtrlC();
        std::FILE* f = std::fopen(name.c_str(), "w");
        const bool opened = f != nullptr;
        bool ok = opened;
        if (ok) {
            ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            // fclose stands first so that the file is closed even after a short write; its own
            // failure counts too, since buffered text may reach the disk only then.
            ok = std::fclose(f) == 0 && ok;
        }
        ArmCtrlCHandler();
        if (!ok) {
            if (opened)
                os << "error writing " << name
                   << ": the waterlevel-volume-relation could not be written completely (check disk space)\n";
            else
                os << "error opening " << name << " for writing the waterlevel-volume-relation to disk.\n";
            throw fq::kLakeTableNotWritten;
        }
    });
}

}  // namespace fq
