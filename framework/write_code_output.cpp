/*
 * Tells which output files a time step calls for and updates the accumulated grids cell by cell.
 * The step's date is first turned into flags, and the digit tests then read only these flags. The
 * grid functions visit a row's cells through for_row, which also passes whether the cell lies in
 * the domain; NodataOutsideExtents covers the columns that for_row leaves out. Rows and columns
 * count from 1.
 */
#include "framework/write_code_output.h"

#include "framework/date_key.h"

namespace fq {

output_moments MomentsOf(long hour, long day, long month, long year, float hour_shift,
                         const int days_per_month[13], long end_date_key) {
    output_moments m;
    // Hour 23 with a shift of 1 gives 24 and ends the day; with a shift of 0.5 the 23.5 is cut to
    // 23 and does not.
    const long h = static_cast<long>(static_cast<float>(hour) + hour_shift);
    m.end_of_day = h == 24;
    // The range of month is tested before the lookup, so a month of 0 or 13 reads nothing from the
    // table. The length of February is whatever the caller's table holds.
    m.end_of_month = m.end_of_day && month >= 1 && month <= 12 && day == days_per_month[month];
    m.end_of_year = m.end_of_day && day == 31 && month == 12;
    // Takes the hour without the shift, and stays true for steps after the end date.
    m.end_of_run = date_key(year, month, day, hour) >= end_date_key;
    return m;
}

bool GridWriteDue(int G, const output_moments& m) {
    switch (G) {
        case 1:
        case 2: return true;
        case 3: return m.end_of_run;
        case 4:
        case 5: return m.end_of_day;
        case 6: return m.end_of_month;
        case 7: return m.end_of_year;
        default: return false;
    }
}

// Digits 6 and 7 are turned away before GridWriteDue, which would accept them at the end of a
// month or year.
bool StackWriteDue(int G, const output_moments& m) { return G <= 5 && GridWriteDue(G, m); }

bool SumWriteDue(int S, const output_moments& m) {
    switch (S) {
        case 1:
        case 5: return m.end_of_run;
        case 2:
        case 6: return m.end_of_year;
        case 3:
        case 7: return m.end_of_month;
        case 4:
        case 8: return m.end_of_day;
        default: return false;
    }
}

// Calls f(c, inside) for the columns within the extents of row r.
template <class F>
inline void for_row(const grid_domain& d, int r, F&& f) {
    int first = 0, last = 0;
    if (!d.Columns(r, first, last)) return;
    const float* ref = d.ReferenceRow(r);
    for (int c = first; c <= last; ++c) f(c, grid_domain::Inside(ref, c, d.nodata));
}

void NodataOutsideExtents(const grid_domain& d, float** grid) {
    const float nodata = static_cast<float>(d.nodata);
    for (int r = 1; r <= d.nrows; ++r) {
        float* g = grid[r];
        int first = 0, last = 0;
        if (!d.Columns(r, first, last)) {
            for (int c = 1; c <= d.ncols; ++c) g[c] = nodata;
            continue;
        }
        // With extents 3 to 5 in 8 columns, this fills 1 and 2 and the next loop 6 to 8.
        for (int c = 1; c < first; ++c) g[c] = nodata;
        for (int c = last + 1; c <= d.ncols; ++c) g[c] = nodata;
    }
}

void CopyStackLayer(const grid_domain& d, float** grid, float*** stack, int layer) {
    for (int r = 1; r <= d.nrows; ++r) {
        float* g = grid[r];
        float** s = stack[r];
        for_row(d, r, [&](int c, bool in) {
            if (in) g[c] = s[c][layer];
        });
    }
}

void AddToSum(const grid_domain& d, double** sum, float** grid) {
    const double nodata = d.nodata;
    for (int r = 1; r <= d.nrows; ++r) {
        double* s = sum[r];
        const float* g = grid[r];
        for_row(d, r, [&](int c, bool in) {
            // Cells outside the domain are assigned, not added to, so repeated steps leave them at
            // exactly nodata.
            if (in)
                s[c] += g[c];
            else
                s[c] = nodata;
        });
    }
}

void StartExtreme(const grid_domain& d, float** extreme, float** grid) {
    for (int r = 1; r <= d.nrows; ++r) {
        float* e = extreme[r];
        const float* g = grid[r];
        // Sets both kinds of cell, so old contents do not matter; LowerMinimum and RaiseMaximum
        // compare with these values and need them first.
        for_row(d, r, [&](int c, bool in) { e[c] = in ? g[c] : d.nodata; });
    }
}

void LowerMinimum(const grid_domain& d, float** minimum, float** grid) {
    for (int r = 1; r <= d.nrows; ++r) {
        float* e = minimum[r];
        const float* g = grid[r];
        for_row(d, r, [&](int c, bool in) {
            if (in && g[c] < e[c]) e[c] = g[c];
        });
    }
}

void RaiseMaximum(const grid_domain& d, float** maximum, float** grid) {
    for (int r = 1; r <= d.nrows; ++r) {
        float* e = maximum[r];
        const float* g = grid[r];
        for_row(d, r, [&](int c, bool in) {
            if (in && g[c] > e[c]) e[c] = g[c];
        });
    }
}

void AddToVegetationSum(const grid_domain& d, double** sum, float** grid, float** start, float** stop) {
    for (int r = 1; r <= d.nrows; ++r) {
        double* s = sum[r];
        const float* g = grid[r];
        const float* a = start[r];
        const float* b = stop[r];
        for_row(d, r, [&](int c, bool in) {
            // A start of 3 with a stop of 0 counts; a start of -1 or a stop of 1 leaves the sum as
            // it is.
            if (in && a[c] >= 0.0f && b[c] <= 0.0f && g[c] != d.nodata) s[c] += g[c];
        });
    }
}

void DivideByDuration(const grid_domain& d, double** sum, float** duration) {
    const double nodata = d.nodata;
    for (int r = 1; r <= d.nrows; ++r) {
        double* s = sum[r];
        const float* n = duration[r];
        for_row(d, r, [&](int c, bool in) {
            if (!in) return;
            // No vegetation period: no mean (instead of an infinite one).
            s[c] = n[c] == 0.0f ? nodata : s[c] / n[c];
        });
    }
}

void DivideByCount(const grid_domain& d, double** sum, double count) {
    for (int r = 1; r <= d.nrows; ++r) {
        double* s = sum[r];
        for_row(d, r, [&](int c, bool in) {
            if (in) s[c] /= count;
        });
    }
}

void ClearDomain(const grid_domain& d, double** sum, bool nodata_elsewhere) {
    const double nodata = d.nodata;
    for (int r = 1; r <= d.nrows; ++r) {
        double* s = sum[r];
        for_row(d, r, [&](int c, bool in) {
            // AddToVegetationSum leaves cells outside the domain alone, so a vegetation sum gets
            // its nodata there from this call.
            if (in)
                s[c] = 0.0;
            else if (nodata_elsewhere)
                s[c] = nodata;
        });
    }
}

}  // namespace fq
