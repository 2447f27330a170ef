#pragma once
// Per-zone record shared by the zone table, the zone statistics and the
// travel-time zones of the runoff concentration.

struct zone_record {
    double n = 0.0;
    double sx = 0.0;
    double zonenwert = 0.0;
    double rel = 0.0;
    double RelCellSum = 0.0;
};

// First and last domain column of one grid row; a row without domain
// cells holds first 0 and last -1.
struct row_extent {
    int first = 0;
    int last = -1;
};
