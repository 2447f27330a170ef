#pragma once
// One zone statistics series: per time step the weighted mean of a grid
// over each zone and their area-weighted total, aggregated over a number of
// steps per line, buffered and appended to a tab-separated text file.
//
// Series code: code <= 1000 switches the series off. Otherwise code / 1000
// is the mode (1 total only, means; 2 every zone and total, means; 3 total
// only, sums; 4 every zone and total, sums; 5 listed zones and total,
// means; 6 listed zones and total, sums; 7 and above as 3) and
// code % 1000 the steps per line (0: no lines).
//
// Per step the owner calls StartStep, AddCell for every domain cell (from
// one thread), AddGrid for a whole grid or AddCellToBlock in a parallel
// pass over fixed blocks of rows, and EndStep with the step's date.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "framework/row_blocks.h"
#include "framework/zone_block_sums.h"
#include "framework/statistics_registry.h"
#include "framework/zone_record.h"

class zonalstatistic {
public:
    static constexpr long kBufferBytes = 262143;
    static constexpr float kWeightNodata = -9999.0f;
    // The modes of a series code (code / 1000); 7 and above write as
    // kTotalSums.
    enum series_mode : int {
        kTotalMeans = 1,   // the total only, means over the line's steps
        kZoneMeans = 2,    // every zone and the total, means
        kTotalSums = 3,    // the total only, sums over the line's steps
        kZoneSums = 4,     // every zone and the total, sums
        kListedMeans = 5,  // the zones of the output list and the total, means
        kListedSums = 6,   // the zones of the output list and the total, sums
    };

    // zones points to the owner's zone record array (zones 0..number_of_zones
    // with zonenwert and rel set), which the series works on in place.
    // output_list holds the codes of the output list at 1..output_list_count.
    // Status 0 on success, 1 when a listed code has no zone or memory runs
    // out (the series is then unusable). registry and capacity are not used
    // here; WriteHeader registers the series.
    zonalstatistic(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                   float** cell_weights, int nrows, int ncols, zone_record** zones, int number_of_zones,
                   int code, int precision, const std::string& path, int output_list_count,
                   const int* output_list);
    // A series dropped without Destroy (its owner's construction failed)
    // still leaves the registry, which shares its arrays.
    virtual ~zonalstatistic();

    virtual void Open(const char* mode);
    virtual void Close();
    virtual void Flush();
    // Cell (row, col) of zone index z with value v; the weight of the cell
    // counts when a weight grid is given and the weight is above -9999.
    virtual void AddCell(int row, int col, int z, double v);
    // AddCell for every cell of values (rows 1..nrows, columns of the row
    // extents) whose reference cell is not nodata, of zone index
    // zone_index[reference value as int]. Fixed blocks of rows are summed in
    // parallel and their sums added in block order, so the result does not
    // depend on the number of threads. Nothing when the series is off.
    void AddGrid(float** values, float** reference, const row_extent* extents, float nodata, const int* zone_index);
    // Cell by cell on many threads: StartBlocks before a parallel pass over
    // the blocks of fq::RowBlocks(nrows), AddCellToBlock as AddCell from the
    // thread of the cell's block (row), and AddBlocks after the pass, which
    // adds the blocks in block order; the result does not depend on the
    // number of threads. AddSumsToBlock adds a cell whose count and weights
    // the owner gives. Nothing when the series is off.
    void StartBlocks(const fq::row_blocks& blocks);
    void AddCellToBlock(int block, int row, int col, int z, double v) {
        if (!IsOn()) return;
        zone_sums& r = BlockSums(block, z);
        const double w = CellWeight(row, col);
        r.n += 1.0;
        r.rel_cell_sum += w;
        r.sx += w * v;
    }
    void AddSumsToBlock(int block, int z, double n, double sx, double rel_cell_sum) {
        if (!IsOn()) return;
        zone_sums& r = BlockSums(block, z);
        r.n += n;
        r.sx += sx;
        r.rel_cell_sum += rel_cell_sum;
    }
    void AddBlocks();
    virtual void StartStep();
    virtual void EndStep(long year, long month, long day, long hour);
    // Writes the header (the file is created anew) and registers the series
    // under "<entity>_submodel:<module>" in the first free registry entry.
    // Returns the entry's index, -1 when the series is off or the registry
    // is full.
    virtual int WriteHeader(const std::string& entity, const std::string& module, statistics_registry* registry,
                            int capacity);
    // Appends the buffered lines, leaves the registry and frees the buffers.
    virtual void Destroy();

    bool IsOn() const { return mode > 0; }
    // The weight of cell (row, col): its weight in the weight grid when
    // there is one, the cell lies inside it and the weight is above -9999;
    // else 1.
    double CellWeight(int row, int col) const {
        if (cell_weights != nullptr && row >= 1 && row <= nrows && col >= 1 && col <= ncols) {
            const float w = cell_weights[row][col];
            if (w > weight_nodata) return w;
        }
        return 1.0;
    }

    int constructed = 0;
    std::ostream* out;
    zone_record* zones = nullptr;
    long last_year = 0, last_month = 0, last_day = 0, last_hour = 0;
    long column_count = 0;               // value columns including the total
    std::vector<double> values;          // latest line, columns 1..column_count
    std::vector<double> second_values;
    std::vector<double> area_shares;
    std::string internal_name;
    std::vector<long> zone_codes;
    long capacity = 0;                   // lines the buffer holds
    long buffered_lines = 0;
    long current_columns = 0;            // values in the latest line
    float** cell_weights = nullptr;
    int nrows = 0;
    int ncols = 0;
    float weight_nodata = kWeightNodata;
    int number_of_zones = 0;
    int precision = 3;                   // 99 and above: "%.6g"
    int mode = -1;                       // -1: off, else code / 1000
    int steps_per_line = 0;
    int listed_zones = 0;
    std::vector<int> output_list;        // element 0 holds the count
    std::string path;
    std::FILE* file = nullptr;
    int steps_counted = 0;
    std::vector<double> carried_n, carried_sx, carried_rel_cell_sum;
    std::vector<int> list_map;           // zone index of each listed code

protected:
    // One buffered line: its date and the values of columns 1..
    struct line_record {
        long year = 0, month = 0, day = 0, hour = 0;
    };
    std::vector<line_record> line_dates;
    std::vector<float> line_values;      // line i, column j at i * line_stride + j
    long line_stride = 0;

    // The modes (code / 1000) that write a column for every zone, and
    // those that write one for each zone of the output list.
    static bool EveryZone(int m) { return m == kZoneMeans || m == kZoneSums; }
    static bool ListedZones(int m) { return m == kListedMeans || m == kListedSums; }
    bool IsMeanMode() const { return mode == kTotalMeans || mode == kZoneMeans || mode == kListedMeans; }
    // Zone columns of the file: every zone (modes 2, 4), the listed zones
    // (5, 6) or none.
    long ZoneColumns() const;
    float* Line(long i) { return line_values.data() + i * line_stride; }
    void Append(double v);
    void WriteLine(long i, long columns);
    // The carry-over of a line that spans several steps: the sums carried
    // from the line's earlier steps are added to zones first_zone..n (all
    // three in mean modes, sx in sum modes), and the zones' sums are kept
    // as the carried sums for the next step. Nothing for one step a line.
    void AddCarriedSums(int first_zone);
    void CarrySums();
    // A complete line: its date, then no carried sums, the step count
    // restarted and the line buffered (the buffer flushed when full).
    void StartLine(long year, long month, long day, long hour);
    void EndLine();
    // Appends the value c of zone i when the line has a column for it:
    // every zone (modes 2, 4) or the listed ones (5, 6), next_listed being
    // the list position of the next listed zone.
    void AppendZoneValue(int i, double c, int& next_listed);
    // The registry entry that shares this series' arrays.
    statistics_entry RegistryEntry();

    statistics_registry* registered_in = nullptr;
    int registered_index = -1;

private:
    // The sums of one block of rows for one zone.
    struct zone_sums {
        double n = 0.0, sx = 0.0, rel_cell_sum = 0.0;
    };
    fq::zone_block_sums<zone_sums> block_sums_;
    zone_sums& BlockSums(int block, int z) { return block_sums_.At(block, z); }
};
