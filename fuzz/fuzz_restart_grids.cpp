// The restart grids and stacks of the soil and groundwater models, read and
// checked as a restart reads them. The models are the example basin's, cut
// to its first rows so that a whole stack fits an input and a run takes
// milliseconds. The first input byte picks the file; the rest overlays the
// start of that file as the basin's own start state gives it, so that short
// inputs reach the header, the level count and the first cells.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/demo_model.h"
#include "lateral/gwflow.h"
#include "soil/unsatzon.h"

namespace {

enum kind { theta, hydraulic, geodetic, distance, theta_gw, level, baseflow, heads, kinds };

// Rows 2 to 6 hold cells of both subbasins.
constexpr int kRows = 6;

std::string ReadAll(const char* name) {
    std::string text;
    if (std::FILE* f = std::fopen(name, "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The basin's start state as the files a run leaves for a restart.
std::vector<std::string> StartFiles(ModellApplication& app) {
    unsatzonmodellklasse& s = *app.soil;
    s.nrows = app.groundwater->nrows = kRows;
    s.WriteStackGrid("base.stack", s.stacks.theta, s.layers);
    std::vector<std::string> files(kinds);
    files[theta] = ReadAll("base.stack");
    s.WriteStackGrid("base.stack", s.stacks.hydraulic_heads, s.layers);
    files[hydraulic] = ReadAll("base.stack");
    s.WriteStackGrid("base.stack", s.stacks.geodetic_heads, s.layers);
    files[geodetic] = ReadAll("base.stack");
    const std::pair<kind, float**> grids[] = {{distance, s.grids.groundwater_distance},
                                              {theta_gw, s.grids.theta_in_gw_level},
                                              {level, s.grids.groundwater_level},
                                              {baseflow, s.grids.baseflow},
                                              {heads, app.groundwater->gridinfo[app.groundwater->FindGridIndex("gw_head_1")].grid}};
    for (const auto& [k, g] : grids) {
        s.WriteGrid("base.grd", g);
        files[k] = ReadAll("base.grd");
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ModellApplication& app = fqfuzz::DemoModel();
    static const std::vector<std::string> files = StartFiles(app);
    if (size == 0) return 0;
    const kind k = static_cast<kind>(data[0] % kinds);
    std::string text = files[k];
    if (size - 1 > text.size()) text.resize(size - 1);
    std::memcpy(text.data(), data + 1, size - 1);
    fqfuzz::WriteInput("state.bin", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    unsatzonmodellklasse& s = *app.soil;
    const int nrows = s.nrows, ncols = s.ncols;
    if (k <= geodetic) {
        float*** read = nullptr;
        try {
            read = s.ReadLevelStack("state.bin");
        } catch (int) {
            return 0;
        }
        float***& slot = k == theta ? s.stacks.theta : k == hydraulic ? s.stacks.hydraulic_heads : s.stacks.geodetic_heads;
        std::swap(slot, read);
        try {
            s.CheckStoredState();
        } catch (int) {
        }
        std::swap(slot, read);
        s.FreeMatrix3D(read, 1, nrows, 1, ncols, s.layers);
        return 0;
    }
    float** read = nullptr;
    try {
        // Soil grids are read with hole filling, the heads without.
        s.ReadGrid("state.bin", &read, k == heads ? 0 : 1, true, false);
        if (k == heads) {
            app.groundwater->CheckStoredHeads("state.bin", read, 1);
        } else {
            float**& slot = k == distance ? s.grids.groundwater_distance
                            : k == theta_gw ? s.grids.theta_in_gw_level
                            : k == level    ? s.grids.groundwater_level
                                            : s.grids.baseflow;
            std::swap(slot, read);
            try {
                s.CheckStoredState();
            } catch (int) {
            }
            std::swap(slot, read);
        }
    } catch (int) {
    }
    if (read != nullptr) s.FreeMatrix(read, 1, nrows, 1, ncols);
    std::remove("modell.log");
    return 0;
}
