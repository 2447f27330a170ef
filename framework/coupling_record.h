#pragma once
// The records of the coupling with an external model: the grids it hands
// over, the grids and zone statistics handed back, and the settings of the
// exchange. Read by the control-file reader, used by the application's time
// loop.
#include <string>
#include <vector>

#include "framework/statistics_registry.h"

// The table whose positions a code grid's domain cells hold (the set-up
// replaced the codes by them): the submodels index it with them.
struct coupling_code_rule {
    int entries = 0;            // positions 1..entries; 0: not a code grid
    std::string table;          // "land use", ... for the message
    bool none_below_one = false;  // values below 1 mean none (irrigation)
    bool nodata_allowed = false;  // a layer the cell does not have
    int error = 0;              // the code of the set-up's refusal
};

// An external grid read into an internal grid at every exchange.
struct coupling_read_grid {
    std::string file_name;
    std::string internal_name;  // gridinfo label of the grid to fill
    int fill_code = 0;          // 1 replaces nodata and fills holes
    int rename_code = 0;        // 1 date-stamped rename, 0 delete, other: leave
    float** linked_grid = nullptr;
    coupling_code_rule codes;
};

// A grid written for the external model at every exchange.
struct coupling_write_grid {
    std::string file_name;
    std::string internal_name;
    std::string code;               // "Sum", "Mean", "SumTotal...", other: as it is
    float** linked_grid = nullptr;
    float** accumulator = nullptr;  // only for the summing codes
};

// A zone statistic written for the external model at every exchange.
struct coupling_statistic {
    std::string file_name;
    std::string internal_name;
    std::string code;
    statistics_entry entry;  // copy of the registry entry; shares its arrays
};

struct coupling_settings {
    // Line 1 of [ExternalCoupling]; any other value: the section is read
    // and resolved, but nothing is exchanged.
    static constexpr int kOff = 0;     // nothing else of the section is read
    static constexpr int kCouple = 1;  // grids exchanged with the external model
    int mode = kOff;
    std::string semaphore_file;
    long wait_interval = 100;  // microseconds between polls
    char interval = 'I';       // 'I' every step, 'H', 'D', 'M', 'Y'
    int external_time_step = 0;  // minutes
    std::vector<coupling_read_grid> read_grids;
    std::vector<coupling_write_grid> write_grids;
    std::vector<coupling_statistic> statistics;
    std::string inform_semaphore_file;
    std::string inform_semaphore_content;
    int step_count = 0;  // steps since the last exchange
};
