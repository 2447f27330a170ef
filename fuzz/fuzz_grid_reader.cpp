// The grid readers on any file: a text or binary grid read with hole filling
// into a 4 x 5 model, then the same file read as a binary stack.
#include <cstdio>

#include "framework/modelobject.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kRows = 4, kCols = 5;
constexpr float kNodata = -9999.0f;

// The model: its zone grid leaves two corners outside the domain.
struct model {
    modelobject mo{fqfuzz::Null(), "run.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** zones = nullptr;
    row_extent extents[kRows + 1] = {{0, 0}, {2, 5}, {1, 5}, {1, 5}, {1, 4}};

    model() {
        mo.object_name = "fuzz";
        mo.gridinfo = table;
        mo.ncols = kCols;
        mo.nrows = kRows;
        mo.xllcorner = 1000.0f;
        mo.yllcorner = 2000.0f;
        mo.cellsize = 100.0f;
        mo.nodata = kNodata;
        mo.row_extents = extents;
        zones = mo.matrix<float>(1, kRows, 1, kCols);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) zones[r][c] = 1.0f;
        zones[1][1] = zones[kRows][kCols] = kNodata;
        mo.RegisterGrid(1, "zones.asc", zones, nullptr, 1, "zones", 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    static model m;  // built once; every read leaves it as it was
    fqfuzz::WriteInput("grid.bin", data, size);

    float** grid = nullptr;
    try {
        m.mo.ReadGrid("grid.bin", &grid, 1, true, false);
    } catch (int) {
    }
    if (grid != nullptr) m.mo.FreeMatrix(grid, 1, kRows, 1, kCols);

    float*** stack = nullptr;
    try {
        const int last = m.mo.ReadStackGrid("grid.bin", &stack);
        m.mo.FreeMatrix3D(stack, 1, kRows, 1, kCols, last);
    } catch (int) {
    }
    std::remove("modell.log");
    return 0;
}
