#pragma once
// The starting state of a tracer storage grid that is not read from a file.

namespace fq {

// Cells outside the model domain (reference value not above nodata) become
// nodata, all others 0; without a reference grid every cell becomes 0.
void StartTracerStorage(float** grid, float* const* reference, int nrows, int ncols, float nodata);

}  // namespace fq
