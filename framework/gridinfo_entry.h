#pragma once
// One registered grid of the grid table shared by all components.
#include <optional>
#include <string>

// Entries 1..499 hold grids; entry 500 exists but is refused.
inline constexpr int gridmaxanzahl = 500;

struct gridinfo_entry {
    float** grid = nullptr;        // owned by the registering component
    double** sum_grid = nullptr;   // owned by the table
    float** min_grid = nullptr;    // owned by the table
    float** max_grid = nullptr;    // owned by the table
    float*** stack = nullptr;      // owned by the registering component
    int last_layer = 1;
    std::string file_name;
    std::string sum_file_name;
    std::string min_file_name;
    std::string max_file_name;
    std::optional<std::string> label;  // empty marks a free entry
    int G = 0;  // write code units: when the grid itself is written
    int S = 0;  // tens: interval of the sum or mean grid
    int min_flag = 0;
    int max_flag = 0;
    int extremes_started = 0;
    int stack_copy_off = 0;
    // The owner writes the stack by write code (WriteStackGridByCode): the
    // end of a run owes the stack, not its grid.
    bool stack_by_code = false;
    // Another component writes the grid's end state later in the last step
    // (the surface routing the silting-up's substance storage, after it took
    // its mass): the owner's own end-of-run write of the grid is left out,
    // so that no run leaves a restart grid between the two.
    bool end_state_later = false;
    // What a restart read from the file this grid's end write rewrites, when
    // that is not the grid itself (which other files may fill, and which
    // they must not be rewritten by); null: the grid.
    const void* restart_state = nullptr;
    double step_count = 1.0;
    // A step wrote by write code, and one at the end date what the end of
    // the run owes; a component that computes only every n-th step may
    // not step then.
    bool stepped = false;
    bool end_files_written = false;
    int V = 0;  // thousands: vegetation-period sum (1) or mean (2)
    double** veg_sum_grid = nullptr;  // owned by the table
    std::string veg_file_name;
    int veg_write_request = 0;
    int veg_reset_request = 0;
    float** veg_start_grid = nullptr;
    float** veg_stop_grid = nullptr;
    float** veg_duration_grid = nullptr;
};

// A grid table with every entry free (indices 0..gridmaxanzahl); null when
// memory runs out.
gridinfo_entry* NewGridTable();
void DeleteGridTable(gridinfo_entry* table);
