/*
 * Exercises how a modelobject reads, checks, repairs and writes ASCII grids, binary grids and
 * layered stacks. Model supplies a 4 x 5 domain, a zone grid in table entry 1 and an in-memory
 * console, so the tests can compare messages as well as cells. Small files are written to a
 * scratch folder and passed to ReadGrid or ReadStackGrid; written files are inspected with
 * ReadBinary, which does not go through the model's own reader. Matrices and row extents count
 * from 1, and a matrix a reader allocates is freed by the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/modelobject.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

constexpr float kNodata = -999.0f;

// A 4 x 5 model whose zone grid leaves the corners of rows 1 and 4 outside.
struct Model {
    // The stream is declared before mo because members are constructed in order of declaration and
    // mo is constructed with it.
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** zones = nullptr;
    // Entry 0 is a filler, as rows count from 1. Each pair is the first and last column inside the
    // domain, both included: 3 + 5 + 5 + 2 = 15 cells, the same ones that have a zone.
    row_extent extents[5] = {{0, 0}, {2, 4}, {1, 5}, {1, 5}, {3, 4}};

    Model() {
        mo.object_name = "test_module";
        mo.gridinfo = table;
        mo.ncols = 5;
        mo.nrows = 4;
        mo.xllcorner = 1000.0f;
        mo.yllcorner = 2000.0f;
        mo.cellsize = 100.0f;
        mo.nodata = kNodata;
        mo.row_extents = extents;
        zones = mo.matrix<float>(1, 4, 1, 5);
        const float z[4][5] = {{kNodata, 1, 1, 1, kNodata}, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 2},
                               {kNodata, kNodata, 2, 2, kNodata}};
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 5; ++c) zones[r][c] = z[r - 1][c - 1];
        // The tests pass this entry's index to ReadGrid to have holes judged against the zone
        // grid. The path is a label that turns up again in the message about differing grid
        // measures.
        mo.RegisterGrid(1, "/data/basin/zones.asc", zones, nullptr, 1, "zones", 0);
    }
    ~Model() {
        // The entry is taken out while its matrix still exists, and the table goes last because
        // unregistering works on it.
        mo.UnregisterGrid(1);
        mo.FreeMatrix(zones, 1, 4, 1, 5);
        DeleteGridTable(table);
    }
    float** NewGrid() { return mo.matrix<float>(1, 4, 1, 5); }
    void Free(float** g) { mo.FreeMatrix(g, 1, 4, 1, 5); }
};

// A stack uses the same layout, with the layers of one cell next to each other.
struct BinaryGrid {
    std::vector<float> header;
    std::vector<float> cells;  // row-major, row 1 first
};

// The file must hold exactly the number of values the caller names: 20 cells mean 48 + 80 = 128
// bytes.
BinaryGrid ReadBinary(const std::filesystem::path& p, std::size_t cells) {
    std::ifstream in(p, std::ios::binary);
    BinaryGrid g{std::vector<float>(12), std::vector<float>(cells)};
    in.read(reinterpret_cast<char*>(g.header.data()), 48);
    in.read(reinterpret_cast<char*>(g.cells.data()), static_cast<std::streamsize>(cells * 4));
    // Asked before the peek, because peeking at the end of the file sets the end-of-file state and
    // good() would then be false. A short file fails here, a longer one at the peek.
    EXPECT_TRUE(in.good()) << p;
    EXPECT_EQ(in.peek(), EOF) << p;
    return g;
}

// Header and cells are written as given, without comparing them, so a test can produce a file
// whose header contradicts its contents.
void WriteBinary(const std::filesystem::path& p, std::vector<float> header, const std::vector<float>& cells) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size() * 4));
    out.write(reinterpret_cast<const char*>(cells.data()), static_cast<std::streamsize>(cells.size() * 4));
}

// Runs in a scratch folder, where "modell.log" is written.
struct InScratch {
    fqtest::ScratchDir dir;
    // Recorded before the constructor body changes the folder. The destructor body goes back
    // before dir is destroyed, so the process has left the scratch folder by then.
    std::filesystem::path before = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(dir.path()); }
    ~InScratch() { std::filesystem::current_path(before); }
};

// The corner follows from the centre as 1050 - 100 / 2 = 1000. The data has a value outside the
// domain at (1,1), a hole inside it at (2,2), and a number with an explicit plus sign.
const char* kFixture =
    "NCOLS 5\n"
    "NROWS 4\n"
    "xllcenter 1050\n"   // the centre of the corner cell: corner 1000
    "YLLCORNER 2000.5\n"  // only the fraction differs
    "cellsize 100\n"
    "NODATA_value -9999\n"
    "7 1 2 3 -9999\n"
    "4 -9999 5 6 7\n"
    "8 9 10 11 +12\n"
    "-9999 -9999 13 14 -9999\n";

TEST(GridFiles, AsciiGridWithHoleIsFilledAndWrittenWithStatistics) {
    InScratch s;
    Model m;
    s.dir.Write("fixture.asc", kFixture);
    const std::string path = (s.dir / "fixture.asc").string();
    float** g = nullptr;
    // g starts as null and the fourth argument is true, so the reader allocates the matrix. The
    // last argument turns on the progress messages compared below.
    m.mo.ReadGrid(path, &g, 1, true, true);

    EXPECT_EQ(m.os.str(), "reading " + path + " for test_module...\n... " + path +
                              " checking nodata values and replace\n");
    EXPECT_EQ(m.mo.grid_header[0], 5.0f);
    EXPECT_EQ(m.mo.grid_header[1], 4.0f);
    EXPECT_EQ(m.mo.grid_header[2], 1000.0f);
    EXPECT_EQ(m.mo.grid_header[3], 2000.0f);
    EXPECT_EQ(m.mo.grid_header[4], 100.0f);
    // The header keeps the file's own nodata value, while the cells below already carry the
    // model's -999.
    EXPECT_EQ(m.mo.grid_header[5], -9999.0f);
    // The hole (2,2) takes the cell above it; the 7 outside the domain goes.
    const float N = kNodata;
    const std::vector<float> filled = {N, 1, 2, 3, N, 4, 1, 5, 6, 7, 8, 9, 10, 11, 12, N, N, 13, 14, N};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(g[r][c], filled[(r - 1) * 5 + (c - 1)]) << r << "," << c;
    EXPECT_EQ(s.dir.Read("modell.log"), "y: 2 x: 2  in " + path + " -999.000000 replaced by 1.000000!\nin " +
                                            path + ": 1 nodata values replaced!\n\n");

    m.mo.WriteGrid((s.dir / "out.bin").string(), g);
    BinaryGrid w = ReadBinary(s.dir / "out.bin", 20);
    EXPECT_EQ(w.cells, filled);
    // The 15 domain cells in row order. The value 1 occurs twice, once read and once as the
    // filling of (2,2), which makes the sum 105 + 1 = 106.
    const std::vector<double> in_extents = {1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    double sum = 0, sq = 0;
    for (double v : in_extents) sum += v;
    const double mean = sum / 15;
    for (double v : in_extents) sq += (v - mean) * (v - mean);
    EXPECT_EQ(std::vector<float>(w.header.begin(), w.header.begin() + 6),
              (std::vector<float>{5, 4, 1000, 2000, 100, N}));
    EXPECT_EQ(w.header[6], 15.0f);  // count
    EXPECT_EQ(w.header[7], 1.0f);
    EXPECT_EQ(w.header[8], 14.0f);
    EXPECT_EQ(w.header[9], 106.0f);
    EXPECT_FLOAT_EQ(w.header[10], static_cast<float>(mean));
    // Divided by 14, not 15: the last header value is the sample standard deviation.
    EXPECT_FLOAT_EQ(w.header[11], static_cast<float>(std::sqrt(sq / 14)));

    // Weighted by the cell areas: the count is the weight sum.
    float** weights = m.NewGrid();
    // Rows 1, 2 and 4 have 10 domain cells of weight 1, row 3 has 5 of weight 0.5, so the weight
    // sum is 10 + 2.5 = 12.5.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) weights[r][c] = r == 3 ? 0.5f : 1.0f;
    m.mo.cell_weights = weights;
    m.mo.WriteGrid((s.dir / "weighted.bin").string(), g);
    w = ReadBinary(s.dir / "weighted.bin", 20);
    EXPECT_EQ(w.header[6], 12.5f);
    EXPECT_EQ(w.header[9], 81.0f);  // 106 - 50 / 2
    EXPECT_FLOAT_EQ(w.header[10], 81.0f / 12.5f);
    // Detached before the matrix is freed, so that the model does not keep a pointer to released
    // memory.
    m.mo.cell_weights = nullptr;
    m.Free(weights);

    // The binary file reads back unchanged; no hole, so the log is untouched.
    float** back = m.NewGrid();
    // Allocation is off here, so back has to be a ready matrix of the model's size.
    m.mo.ReadGrid((s.dir / "out.bin").string(), &back, 1, false, false);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(back[r][c], g[r][c]);
    // The statistics stored by WriteGrid come back with the header; 15 is the unweighted cell
    // count.
    EXPECT_EQ(m.mo.grid_header[6], 15.0f);
    m.Free(back);
    m.Free(g);
}

TEST(GridFiles, WritersSetCellsOutsideTheExtentsToNodata) {
    fqtest::ScratchDir dir;
    Model m;
    float** g = m.NewGrid();
    double** d = m.mo.matrix<double>(1, 4, 1, 5);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) {
            g[r][c] = static_cast<float>(10 * r + c);
            d[r][c] = 0.1 * (10 * r + c);
        }
    // A last column below the first marks the row as empty, so all five of its cells must become
    // nodata.
    m.extents[3] = {0, -1};  // a row without domain cells
    m.mo.WriteGrid((dir / "g.bin").string(), g);
    m.mo.WriteDoubleGrid((dir / "d.bin").string(), d);
    const BinaryGrid wg = ReadBinary(dir / "g.bin", 20);
    const BinaryGrid wd = ReadBinary(dir / "d.bin", 20);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) {
            const bool in = r != 3 && c >= m.extents[r].first && c <= m.extents[r].last;
            const std::size_t i = static_cast<std::size_t>((r - 1) * 5 + c - 1);
            EXPECT_EQ(wg.cells[i], in ? static_cast<float>(10 * r + c) : kNodata);
            EXPECT_EQ(g[r][c], wg.cells[i]);  // the matrix itself is changed
            // The file holds floats, so the double is narrowed for this comparison, whereas the
            // matrix below must keep its full double value.
            EXPECT_EQ(wd.cells[i], in ? static_cast<float>(0.1 * (10 * r + c)) : kNodata);
            EXPECT_EQ(d[r][c], in ? 0.1 * (10 * r + c) : kNodata);
        }
    EXPECT_EQ(wg.header[6], 10.0f);  // 3 + 5 + 2 cells
    EXPECT_EQ(wd.header[6], 10.0f);
    // The factors are 10 * row + column of the ten cells left in the domain. They add up to 241,
    // so the sum is about 24.1.
    EXPECT_FLOAT_EQ(wd.header[9], 0.1f * (12 + 13 + 14 + 21 + 22 + 23 + 24 + 25 + 43 + 44));
    m.mo.FreeDoubleMatrix(d, 1, 4, 1, 5);
    m.Free(g);
}

TEST(GridFiles, StacksRoundTripAndHaveExactMeasures) {
    fqtest::ScratchDir dir;
    Model m;
    // Layers run from 0 to L inclusive, so each cell has four values and the file 20 * 4 = 80. The
    // header stores L, not L + 1.
    const int L = 3;
    float*** stack = m.mo.AllocMatrix3D(1, 4, 1, 5, L);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            for (int k = 0; k <= L; ++k) stack[r][c][k] = static_cast<float>(100 * r + 10 * c + k);
    const std::string path = (dir / "stack.bin").string();
    m.mo.WriteStackGrid(path, stack, L);
    const BinaryGrid w = ReadBinary(path, 20 * (L + 1));
    EXPECT_EQ(w.header, (std::vector<float>{5, 4, 1000, 2000, 100, kNodata, 0, 0, 0, 0, 0, L}));
    EXPECT_EQ(w.cells[4], 120.0f);  // row 1, column 2, layer 0

    // A null pointer asks ReadStackGrid to allocate; the caller then frees the result with the
    // layer count that was returned.
    float*** back = nullptr;
    EXPECT_EQ(m.mo.ReadStackGrid(path, &back), L);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c)
            for (int k = 0; k <= L; ++k) EXPECT_EQ(back[r][c][k], stack[r][c][k]);
    m.mo.FreeMatrix3D(back, 1, 4, 1, 5, L);

    // A corner that differs only in its fraction suits a grid, not a stack.
    std::vector<float> header = w.header;
    header[2] = 1000.25f;
    WriteBinary(dir / "shifted.bin", header, w.cells);
    m.os.str("");
    // The old stack was freed above, so the pointer is cleared before it is handed to the reader
    // again.
    back = nullptr;
    EXPECT_THROWS_CODE(m.mo.ReadStackGrid((dir / "shifted.bin").string(), &back), 24);
    EXPECT_NE(m.os.str().find("shifted.bin has not the specified grid measures (in test_module)\n"),
              std::string::npos);
    // Only the first 20 values are written, one per cell, to make a plain grid with the same
    // shifted corner. This read must not throw.
    header[11] = 0;
    WriteBinary(dir / "shifted_grid.bin", header, std::vector<float>(w.cells.begin(), w.cells.begin() + 20));
    float** g = m.NewGrid();
    m.mo.ReadGrid((dir / "shifted_grid.bin").string(), &g, 0, false, false);
    m.Free(g);

    // A layer count the file cannot hold is refused before allocating.
    header = w.header;
    // The count would need about 16 GB for 20 cells, while the file has 368 bytes.
    header[11] = 2.0e8f;
    WriteBinary(dir / "huge.bin", header, w.cells);
    m.os.str("");
    EXPECT_THROWS_CODE(m.mo.ReadStackGrid((dir / "huge.bin").string(), &back), 22);
    EXPECT_NE(m.os.str().find("error reading from " + (dir / "huge.bin").string()), std::string::npos);
    EXPECT_EQ(back, nullptr);

    // So is a file one value short.
    WriteBinary(dir / "short.bin", w.header, std::vector<float>(w.cells.begin(), w.cells.end() - 1));
    // The message gives the real size in bytes: 48 for the header and 79 * 4 = 316 for the values
    // make 364.
    m.os.str("");
    EXPECT_THROW(m.mo.ReadStackGrid((dir / "short.bin").string(), &back), int);
    EXPECT_NE(m.os.str().find("the file holds 364\n"), std::string::npos) << m.os.str();
    m.mo.FreeMatrix3D(stack, 1, 4, 1, 5, L);
}

struct BadCase {
    const char* name;
    std::string text;
    // The cases use 24 for grid measures that do not suit the model and 22 for a file that cannot
    // be read as a grid.
    int code;
    std::vector<std::string> messages;  // each must appear; $ is the path
};

// $ stands for the path, # for its last 35 characters.
std::string Expand(std::string s, const std::string& path) {
    // A path of 35 characters or fewer stands in whole.
    const std::string tail = path.size() > 35 ? path.substr(path.size() - 35) : path;
    // Each search starts again at the front of the string, so the path itself must contain neither
    // of the two marks, or the loop would not end.
    for (std::size_t at; (at = s.find('$')) != std::string::npos;) s.replace(at, 1, path);
    for (std::size_t at; (at = s.find('#')) != std::string::npos;) s.replace(at, 1, tail);
    return s;
}

TEST(GridFiles, BadInputIsRefusedWithItsCode) {
    // Each row is 10 characters long. The truncated case keeps 32 of them, which is three rows and
    // the first value of the fourth, so the error must name row 4, col 2.
    const std::string rows = "1 2 3 4 5\n1 2 3 4 5\n1 2 3 4 5\n1 2 3 4 5\n";
    const std::string tail = "cellsize 100\nNODATA_value -9999\n";
    // In the measures message each pair shows the model's value before the file's. A nodata value
    // of -9999 is listed there but is no reason for refusal by itself, as the fixture above is
    // read with it; -1, which lies above the model's -999, is refused.
    const std::vector<BadCase> cases = {
        {"wrong ncols", "ncols 6\nnrows 4\nxllcorner 1000\nyllcorner 2000\n" + tail + rows, 24,
         {"$ has not the specified grid measures (in test_module)!\n",
          "!\n/data/basin/zones.asc #\n5 6\n4 4\n1000 1000\n2000 2000\n100 100\n-999 -9999\n"}},
        {"corner one cell off", "ncols 5\nnrows 4\nxllcorner 1100\nyllcorner 2000\n" + tail + rows, 24,
         {"$ has not the specified grid measures", "\n1000 1100\n"}},
        {"file nodata above the model's", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 100\n"
                                          "NODATA_value -1\n" + rows, 24, {"\n-999 -1\n"}},
        {"truncated data", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\n" + tail + rows.substr(0, 32), 22,
         {"error reading grid $ in ASCII-Format in row 4, col 2\n"}},
        {"value not a number", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\n" + tail + "1 2 x 4 5\n" + rows,
         22, {"error reading grid $ in ASCII-Format in row 1, col 3\n"}},
        {"no NODATA_value line", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 100\n" + rows, 22,
         {"error reading $ \n", "line 6", "NODATA_value"}},
        {"unknown keyword", "ncols 5\nnrows 4\nxmin 1000\nyllcorner 2000\n" + tail + rows, 22,
         {"error reading $ \n", "\"xmin\""}},
        {"keyword twice", "ncols 5\nncols 5\nxllcorner 1000\nyllcorner 2000\n" + tail + rows, 22,
         {"ncols given twice"}},
        {"no rows", "ncols 5\nnrows 0\nxllcorner 1000\nyllcorner 2000\n" + tail, 22, {"nrows must be at least 1"}},
        {"zero cell size", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 0\nNODATA_value -9999\n" +
                               rows, 22, {"cellsize must be greater than 0"}},
        {"cell size too small to tell the cells apart",
         "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner 2000\ncellsize 1e-30\nNODATA_value -9999\n" + rows, 22,
         {"cellsize is 1e-30, too small to tell the cells apart (at least 1e-06)"}},
        {"corner beyond any map", "ncols 5\nnrows 4\nxllcorner 1e30\nyllcorner 2000\n" + tail + rows, 22,
         {"xllcorner is 1e+30, no map coordinate (at most 1e+09 from 0)"}},
        {"corner no number", "ncols 5\nnrows 4\nxllcorner 1000\nyllcorner inf\n" + tail + rows, 22,
         {"yllcorner is inf, no map coordinate"}},
        {"header cut short", "ncols 5\nnrows 4\nxllcorner", 22, {"error reading $ \n"}},
    };
    fqtest::ScratchDir dir;
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        // A new model for each case starts with an empty console, so a message cannot be left over
        // from the case before.
        Model m;
        dir.Write("bad.asc", bc.text);
        const std::string path = (dir / "bad.asc").string();
        float** g = m.NewGrid();
        // A read that does not throw counts as 0, which matches none of the expected codes.
        const int code = fqtest::ThrownCode([&] { m.mo.ReadGrid(path, &g, 1, false, false); }).value_or(0);
        EXPECT_EQ(code, bc.code);
        for (const std::string& msg : bc.messages)
            EXPECT_NE(m.os.str().find(Expand(msg, path)), std::string::npos) << m.os.str();
        m.Free(g);
    }
}

TEST(GridFiles, TruncatedBinaryGridNamesFileAndRow) {
    fqtest::ScratchDir dir;
    Model m;
    // Twelve values fill rows 1 and 2 and two cells of row 3, so the first one missing is row 3,
    // col 3.
    WriteBinary(dir / "cut.bin", {5, 4, 1000, 2000, 100, -9999, 0, 0, 0, 0, 0, 0}, std::vector<float>(12, 1.0f));
    const std::string path = (dir / "cut.bin").string();
    float** g = m.NewGrid();
    EXPECT_THROW(m.mo.ReadGrid(path, &g, 0, false, false), int);
    EXPECT_EQ(m.os.str(), "error reading grid " + path + "\n" + path + " ends in row 3, col 3\n");
    m.os.str("");
    // With allocation off, a null matrix must be reported instead of being allocated. The console
    // was emptied first because its whole text is compared.
    float** none = nullptr;
    if (const std::optional<int> code = fqtest::ThrownCode([&] { m.mo.ReadGrid(path, &none, 0, false, false); })) {
        EXPECT_EQ(*code, 22);
    }
    EXPECT_EQ(m.os.str(), "error reading grid " + path + " no memory allocated (pointer given to function is NULL)");
    m.Free(g);
}

TEST(GridFiles, MissingFileIsTriedSixTimes) {
    Model m;
    float** g = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROWS_CODE(m.mo.ReadGrid("/nonexistent/none.asc", &g, 0, true, false), 21);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(ms.count(), 1000);  // five pauses of 200 ms
    std::string expected;
    // The first attempt and five retries make six. The count in the message falls from 5 to 1, and
    // the last failure has its own line.
    for (int left = 5; left >= 1; --left)
        expected += "error opening /nonexistent/none.asc. Will try again in 200ms... (retriesleft = " +
                    std::to_string(left) + ")\n";
    expected += "still error opening /nonexistent/none.asc - no retry.\n";
    EXPECT_EQ(m.os.str(), expected);
    // A file that cannot be opened must not leave an allocated matrix behind.
    EXPECT_EQ(g, nullptr);
}

TEST(GridFiles, HoleFillingSearchesTenRingsOfTheGridRead) {
    InScratch s;
    Model m;
    // A 12-row column model: one value at the top, holes below it.
    m.mo.nrows = 12;
    m.mo.ncols = 1;
    // The extents have entries for four rows only and cannot describe twelve.
    m.mo.row_extents = nullptr;
    float** zones = m.mo.matrix<float>(1, 12, 1, 1);
    for (int r = 1; r <= 12; ++r) zones[r][1] = 1;
    // The hole search must see a zone in each of the 12 rows, so entry 1 points to the column's
    // zones for the length of this test.
    m.table[1].grid = zones;
    std::string text = "ncols 1\nnrows 12\nxllcorner 1000\nyllcorner 2000\ncellsize 100\nNODATA_value -999\n5\n";
    // Row 11 is 10 rows from the value and can still be filled. If replacements served as sources,
    // row 12 would find one right above it in row 11 and the error would not come.
    for (int r = 2; r <= 12; ++r) text += "-999\n";
    s.dir.Write("col.asc", text);
    float** g = nullptr;
    // Row 12 is 11 rows below the value.
    EXPECT_THROWS_CODE(m.mo.ReadGrid((s.dir / "col.asc").string(), &g, 1, true, false), 25);
    const std::string path = (s.dir / "col.asc").string();
    EXPECT_EQ(m.os.str(), "In " + path + " is a too big hole at x/y = 1/12\n!\n");
    const std::string log = s.dir.Read("modell.log");
    // Rows 2 to 11 were filled from the grid read, never from a replacement.
    EXPECT_NE(log.find("y: 3 x: 1  in " + path + " -999.000000 replaced by 5.000000!\n"), std::string::npos);
    EXPECT_NE(log.find("y: 11 x: 1  in"), std::string::npos);
    EXPECT_NE(log.find("In " + path + " is a too big hole at x/y = 1/12\n!\n"), std::string::npos);
    // The matrix was allocated before the hole was found and stays with the caller although the
    // read threw.
    m.mo.FreeMatrix(g, 1, 12, 1, 1);
    // Entry 1 and the sizes are put back before the column's zones are freed, so that Model's
    // destructor finds the state its constructor made.
    m.table[1].grid = m.zones;
    m.mo.nrows = 4;
    m.mo.ncols = 5;
    m.mo.FreeMatrix(zones, 1, 12, 1, 1);
}

}  // namespace
