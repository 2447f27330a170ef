#pragma once
// A small basin on disk for the set-up tests: text grids, a control file
// with the grid sections, and a reader run stage by stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/defltuzr.h"
#include "control_text.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace fqtest {

inline constexpr float kNo = -9999.0f;

// A text grid of rows given top row first.
inline std::string AsciiGrid(const std::vector<std::vector<float>>& rows, float nodata = kNo,
                             const std::string& corner = "xllcorner 1000\nyllcorner 2000\n", float cellsize = 100.0f,
                             bool upper_case = false) {
    std::ostringstream s;
    s << (upper_case ? "NCOLS " : "ncols ") << rows.at(0).size() << "\n"
      << (upper_case ? "NROWS " : "nrows ") << rows.size() << "\n"
      << corner << (upper_case ? "CELLSIZE " : "cellsize ") << cellsize << "\nNODATA_value " << nodata << "\n";
    for (const auto& r : rows) {
        for (float v : r) s << v << ' ';
        s << "\n";
    }
    return s.str();
}

// The same values in a rows x cols grid.
inline std::vector<std::vector<float>> Constant(int rows, int cols, float v) {
    return std::vector<std::vector<float>>(static_cast<std::size_t>(rows), std::vector<float>(cols, v));
}

// [zone_grid] to [variable_grids]; standard lines "file label fill", variable
// blocks of three lines each.
inline std::string GridSections(const std::string& zone, const std::string& dem,
                                const std::vector<std::string>& standard = {},
                                const std::vector<std::string>& variable = {}) {
    std::string s = "[zone_grid]\n" + zone + " the zones\n[elevation_model]\n" + dem +
                    " the elevation\n[standard_grids]\n" + std::to_string(standard.size()) + " standard grids\n";
    for (const std::string& l : standard) s += l + "\n";
    s += "[variable_grids]\n" + std::to_string(variable.size()) + " variable grids\n";
    for (const std::string& b : variable) s += b;
    return s;
}

inline std::string RestOfControlFile(int radiation = 1, bool empty_landuse_table = true,
                                     const std::string& soil_table = "[soil_table]\n0 soil types\n") {
    return fqtest::ModelTime() + "[radiation_correction]\n" + std::to_string(radiation) +
           " method\n[irrigation]\n0 none\n" + (empty_landuse_table ? "[landuse_table]\n0 land uses\n" : "") +
           soil_table;
}

struct BinaryGrid {
    std::vector<float> header;
    std::vector<float> cells;  // row 1 first
    float at(int row, int col) const { return cells.at(static_cast<std::size_t>((row - 1) * header[0] + col - 1)); }
};

inline BinaryGrid ReadBinaryGrid(const std::filesystem::path& p) {
    BinaryGrid g{std::vector<float>(12), {}};
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(g.header.data()), 48);
    g.cells.resize(static_cast<std::size_t>(g.header[0] * g.header[1]));
    in.read(reinterpret_cast<char*>(g.cells.data()), static_cast<std::streamsize>(g.cells.size() * 4));
    EXPECT_TRUE(in.good()) << p;
    return g;
}

// Runs in a scratch folder (the grid readers append to "modell.log").
struct BasinRun : ::testing::Test {
    ScratchDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    std::ostringstream os;
    gridinfo_entry* table = NewGridTable();
    int status = -1;
    std::unique_ptr<defaultini> reader;

    BasinRun() { std::filesystem::current_path(dir.path()); }
    ~BasinRun() override {
        if (reader) reader->Release();
        DeleteGridTable(table);
        std::filesystem::current_path(before);
    }
    void Make(const std::string& control_text) {
        if (reader) reader->Release();
        reader.reset();
        os.str("");
        dir.Write("basin.cntrl", GeneralSections() + control_text);
        reader = std::make_unique<defaultini>(status, os, (dir / "basin.cntrl").string(), 2, table);
    }
    // Runs the stages up to last_stage; the code thrown, 0 when all passed.
    int RunUntil(int last_stage) {
        bool done = false;
        return fqtest::ThrownCode([&] { while (reader->stage <= last_stage) reader->ReadNextStage(done); }).value_or(0);
    }
    float** Grid(const std::string& label) {
        const int i = reader->FindGridIndex(label);
        return i != 0 ? table[i].grid : nullptr;
    }
};

}  // namespace fqtest
