#pragma once
// The per-step work of the output engine: which moments a step ends, when
// each digit of a write code asks for a file, and the per-cell updates of the
// sum, extreme and vegetation-period grids. Only cells within the row
// extents are touched.
#include "framework/grid_domain.h"

namespace fq {

struct output_moments {
    bool end_of_day = false;
    bool end_of_month = false;
    bool end_of_year = false;
    bool end_of_run = false;
};

// h = hour + hour shift (truncated); a day ends at h = 24, a month on its
// last day in days_per_month[1..12], a year on 31 December; the run at the
// end date key.
output_moments MomentsOf(long hour, long day, long month, long year, float hour_shift,
                         const int days_per_month[13], long end_date_key);

// Units digit G: the grid itself is written now.
bool GridWriteDue(int G, const output_moments& m);
// Units digit G: the stack of a grid is written now (not for G = 6, 7).
bool StackWriteDue(int G, const output_moments& m);
// Tens digit S: the sum or mean grid is written now.
bool SumWriteDue(int S, const output_moments& m);
// G = 2, 5, 6, 7 stamp the date into the grid's name.
inline bool GridNameStamped(int G) { return G == 2 || G >= 5; }

// Cells outside the extents become nodata, as a write of the grid leaves
// them.
void NodataOutsideExtents(const grid_domain& d, float** grid);
// Domain cells take the given layer of the stack.
void CopyStackLayer(const grid_domain& d, float** grid, float*** stack, int layer);
// Domain cells add the grid; other cells within the extents hold nodata.
void AddToSum(const grid_domain& d, double** sum, float** grid);
// First step: domain cells take the grid, other cells nodata.
void StartExtreme(const grid_domain& d, float** extreme, float** grid);
void LowerMinimum(const grid_domain& d, float** minimum, float** grid);
void RaiseMaximum(const grid_domain& d, float** maximum, float** grid);
// Domain cells inside the vegetation period (start >= 0, stop <= 0) add the
// grid unless it is nodata.
void AddToVegetationSum(const grid_domain& d, double** sum, float** grid, float** start, float** stop);
// Domain cells divided by their duration; nodata where the duration is 0.
void DivideByDuration(const grid_domain& d, double** sum, float** duration);
// Domain cells divided by the number of steps.
void DivideByCount(const grid_domain& d, double** sum, double count);
// Domain cells 0; with nodata_elsewhere the other cells within the extents
// hold nodata.
void ClearDomain(const grid_domain& d, double** sum, bool nodata_elsewhere);

}  // namespace fq
