#pragma once
// Writing the binary grid files: a 12-value header, then the rows. Grids
// are written with nodata outside the row extents and with the weighted
// statistics of the cells within them in the header.
#include <functional>
#include <string>

#include "framework/grid_domain.h"
#include "framework/grid_header.h"

namespace fq {

// Weighted sums of the values above nodata + 1 (the accumulator rule of the
// model object).
struct weighted_sums {
    double weight_sum = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;
    double sum_sq = 0.0;
    bool started = false;

    void Add(double v, double w) {
        weight_sum += w;
        sum += v * w;
        sum_sq += w * v * v;
        if (!started) {
            minimum = maximum = v;
            started = true;
        } else if (v < minimum) {
            minimum = v;
        } else if (v > maximum) {
            maximum = v;
        }
    }
    // Adds the sums of other cells, as if they had been added one by one
    // (to rounding).
    void Merge(const weighted_sums& o) {
        if (!o.started) return;
        weight_sum += o.weight_sum;
        sum += o.sum;
        sum_sq += o.sum_sq;
        if (!started) {
            minimum = o.minimum;
            maximum = o.maximum;
            started = true;
            return;
        }
        if (o.minimum < minimum) minimum = o.minimum;
        if (o.maximum > maximum) maximum = o.maximum;
    }
};

// Turns the sums into header values 6..11 (count, minimum, maximum, sum,
// mean, standard deviation).
using statistics_finisher = std::function<void(const weighted_sums&, float stats[6])>;

// rename_failed: the whole file could not take the grid's name; the old
// file stays.
enum class grid_write_status { ok, open_failed, write_failed, close_failed, rename_failed };

// Header values 0..5 from the geometry, 6..11 zero.
void GeometryHeader(const grid_geometry& g, float header[kGridHeaderValues]);

// Writes a float grid; cells outside the extents of domain become nodata in
// the grid itself. weights (null: 1 per cell) weight the statistics.
grid_write_status WriteGridFile(const std::string& path, const grid_geometry& g, const grid_domain& domain,
                                float** grid, float** weights, const statistics_finisher& finish);
// The same for a double grid, written as floats; the statistics see the
// float values.
grid_write_status WriteDoubleGridFile(const std::string& path, const grid_geometry& g, const grid_domain& domain,
                                      double** grid, float** weights, const statistics_finisher& finish);
// Writes a stack: header value 11 is the last layer index, 6..10 zero; then
// per row and column the cell's layers 0..last_layer.
grid_write_status WriteStackGridFile(const std::string& path, const grid_geometry& g, float*** stack,
                                     int last_layer);

}  // namespace fq
