#pragma once
// One regression region of the meteorological interpolation: its
// representative cell (the mean row and column of its cells) and its size.

struct region_record {
    int row = 0;            // mean row, truncated
    int col = 0;            // mean column, truncated
    double mean_row = 0.0;  // mean row
    double mean_col = 0.0;  // mean column
    double cells = 0.0;     // number of cells
};
