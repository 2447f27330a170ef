/*
 * Sums weighted cell values per zone, turns the sums into lines of zone values with an
 * area-weighted total, and appends these lines to a text file through a memory buffer. StartStep
 * clears the zone records, the cell and block methods fill them, and EndStep merges in the sums
 * carried from earlier steps and buffers a line once enough steps are counted. The zone records
 * belong to the owner and are changed in place. WriteHeader has to come before the first flush,
 * because it creates the file anew while Flush appends. Destroy writes what is still buffered
 * before the arrays go.
 */
#include "framework/zonalstatistic.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "framework/capture_status.h"
#include "framework/cell_zone.h"
#include "framework/console_output.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/grid_domain.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"
#include "framework/parallel_errors.h"

// mode stays -1 until everything has succeeded, so a series that is switched off or failed to set
// up does nothing in the methods that test IsOn. A switched-off series still counts as constructed
// and reports status 0.
zonalstatistic::zonalstatistic(int& status, std::ostream& os, statistics_registry*, int, float** weights,
                               int rows, int cols, zone_record** zone_records, int zone_count, int code,
                               int prec, const std::string& file_path, int list_count, const int* list)
    : out(&os), cell_weights(weights), nrows(rows), ncols(cols), number_of_zones(std::max(zone_count, 0)),
      precision(prec), path(file_path) {
    status = 0;
    if (code <= 1000) {
        constructed = 1;
        return;
    }
    // The owner's pointer is read once, here; the record array has to stay at this address as long
    // as the series is used.
    zones = zone_records != nullptr ? *zone_records : nullptr;
    if (zones == nullptr) {
        fq::WriteLocked(*out, std::string("no zone records given for the statistics ").append(path).append("\n"));
        status = fq::kStatisticsNotSetUp;
        return;
    }
    if (list == nullptr || list_count < 0) list_count = 0;
    // Code 2024 gives mode 2 with 24 steps per line.
    const int m = code / 1000;
    // The sizes are ints, far below what a vector holds: running out of
    // memory is the only failure of the allocations.
    fq::CaptureStatus(status, *out, "zonalstatistik::zonalstatistik",
                      "no free memory in zonalstatistik::zonalstatistik \n", [&] {
        output_list.assign(static_cast<std::size_t>(list_count) + 1, 0);
        output_list[0] = list_count;
        for (int i = 1; i <= list_count; ++i) output_list[static_cast<std::size_t>(i)] = list[i];
        // No more codes are looked up than there are zones; the loop below relies on this when it
        // starts the search at zone i.
        listed_zones = std::min(list_count, number_of_zones);

        // Zone table and output list are both ascending: a listed code's
        // zone index is at least its position in the list.
        list_map.assign(static_cast<std::size_t>(listed_zones) + 1, 0);
        for (int i = 1; i <= listed_zones; ++i) {
            const int wanted = output_list[static_cast<std::size_t>(i)];
            // With zone codes 3, 5, 9 and the list 5, 9 the map becomes 2, 3. A list out of order
            // fails: for 9, 3 the search for 3 starts at zone 2 and runs past the end.
            int z = i;
            while (z <= number_of_zones && zones[z].zonenwert != wanted) ++z;
            if (z > number_of_zones) {
                fq::WriteLocked(*out,
                                std::string("\n\n ------ error ------\n\n there is a code in the output list which no "
                                            "zone exists for (")
                                    .append(std::to_string(wanted))
                                    .append(")\n"));
                // Leaves the set-up at once; the status test after CaptureStatus then returns
                // before the mode is set.
                throw fq::kStatisticsNotSetUp;
            }
            list_map[static_cast<std::size_t>(i)] = z;
        }

        long columns;
        // Modes 7 and above write the total only, with a buffer sized as
        // for the listed zones.
        if (m == kTotalMeans || m == kTotalSums) columns = 1;
        else if (EveryZone(m)) columns = number_of_zones;
        else columns = listed_zones;
        // A line is reckoned as 4 bytes per value, the total included, plus 32 for its date. Ten
        // zone columns give 11 * 4 + 32 = 76 bytes and so 262143 / 76 = 3449 lines. At least one
        // line is kept, however wide it is.
        capacity = std::max(1L, kBufferBytes / ((columns + 1) * 4 + 32));
        column_count = columns + 1;
        // Columns count from 1, so each array has an unused element 0. The same holds for
        // line_stride: element 0, the zone columns and the total.
        const auto arrays = static_cast<std::size_t>(column_count) + 1;
        values.assign(arrays, 0.0);
        second_values.assign(arrays, 0.0);
        area_shares.assign(arrays, 0.0);
        zone_codes.assign(arrays, 0);
        line_stride = columns + 2;
        line_dates.assign(static_cast<std::size_t>(capacity) + 1, line_record{});
        line_values.assign(static_cast<std::size_t>((capacity + 1) * line_stride), 0.0f);
        const auto records = static_cast<std::size_t>(number_of_zones) + 1;
        carried_n.assign(records, 0.0);
        carried_sx.assign(records, 0.0);
        carried_rel_cell_sum.assign(records, 0.0);
    });
    if (status != 0) return;
    // The owner's records are cleared only after the allocations have succeeded; a failed set-up
    // leaves them as they were.
    for (int z = 0; z <= number_of_zones; ++z) zones[z].n = zones[z].sx = zones[z].RelCellSum = 0.0;
    mode = m;
    steps_per_line = code % 1000;
    constructed = 1;
}

void zonalstatistic::Open(const char* open_mode) {
    std::string m;
    for (const char* p = open_mode; *p != '\0'; ++p)
        if (*p != 't') m += *p;  // text mode is the only mode here
    file = std::fopen(path.c_str(), m.c_str());
    if (file == nullptr) {
        // Saved first, because building and writing the message may change errno.
        const int error = errno;
        fq::WriteLocked(*out, std::string("error opening \n").append(path).append("\n").append(
                                  fq::OutputOpenFailure(path, error)));
        throw fq::kStatisticsFileNotCreated;
    }
}

void zonalstatistic::Close() {
    if (file == nullptr) return;
    // The results of the single prints are not looked at; the stream's error flag collects their
    // failures and has to be read before fclose ends the stream.
    const bool write_failed = std::ferror(file) != 0;
    const int rc = std::fclose(file);
    // Cleared before the throw, so that another Close returns at once instead of closing the
    // stream twice.
    file = nullptr;
    if (rc != 0 || write_failed) {
        fq::WriteLocked(*out, std::string("Fehler beim Schliessen ").append(path).append("\n"));
        throw fq::kStatisticsFileIncomplete;
    }
}

void zonalstatistic::WriteLine(long i, long columns) {
    const line_record& d = line_dates[static_cast<std::size_t>(i)];
    std::fprintf(file, "%2ld\t%2ld\t%2ld\t%2ld", d.year, d.month, d.day, d.hour);
    const float* v = Line(i);
    for (long j = 1; j <= columns; ++j) {
        // For 2.5 a precision of 3 writes 2.500, while 99 writes 2.5.
        if (precision >= 99) std::fprintf(file, "\t%.6g", static_cast<double>(v[j]));
        else std::fprintf(file, "\t%.*f", precision, static_cast<double>(v[j]));
    }
    std::fputc('\n', file);
}

void zonalstatistic::Flush() {
    if (!IsOn() || buffered_lines == 0) return;
    // Ctrl-C is ignored while the file is open, so that an interrupt does not cut a line short.
    fq::IgnoreCtrlC();
    fq::WriteLocked(*out, std::string("write ").append(path));
    Open("a+");
    // The mode fixes the number of columns, so the count of the latest line holds for the whole
    // buffer.
    for (long i = 0; i < buffered_lines; ++i) WriteLine(i, current_columns);
    Close();
    fq::WriteLocked(*out, std::string("(")
                              .append(std::to_string((column_count * 4 + 32) * buffered_lines))
                              .append(" of ")
                              .append(std::to_string(kBufferBytes))
                              .append(" buffer-bytes)\n"));
    ArmCtrlCHandler();
    // Reached only when Close has not thrown: after a failed write the lines are still in the
    // buffer.
    buffered_lines = 0;
}

void zonalstatistic::AddCell(int row, int col, int z, double v) {
    if (!IsOn()) return;
    // z is used as an index without a test and has to lie in 0..number_of_zones. Values 2 and 4
    // with weights 1 and 3 give sx = 14 and RelCellSum = 4, from which EndStep makes 3.5.
    zone_record& r = zones[z];
    const double w = CellWeight(row, col);
    r.n += 1.0;
    r.RelCellSum += w;
    r.sx += w * v;
}

void zonalstatistic::AddGrid(float** values, float** reference, const row_extent* extents, float nodata,
                             const int* zone_index) {
    if (!IsOn() || nrows < 1) return;
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    // The sums are set up for the same blocks that the parallel pass runs over, since the block
    // number b selects the sums a thread adds to. The shared zone records are not touched until
    // AddBlocks.
    StartBlocks(blocks);
    fq::ParallelForRowBlocks(blocks, ncols, [&](int b, int first_row, int last_row) {
        for (int i = first_row; i <= last_row; ++i) {
            const float* v = values[i];
            for (int j = extents[i].first; j <= extents[i].last; ++j)
                if (fq::IsDataCell(reference, i, j, nodata))
                    AddCellToBlock(b, i, j, fq::ZoneOf(zone_index, reference, i, j), v[j]);
        }
    });
    AddBlocks();
}

void zonalstatistic::StartBlocks(const fq::row_blocks& blocks) {
    if (!IsOn()) return;
    block_sums_.Start(blocks, number_of_zones);
}

void zonalstatistic::AddBlocks() {
    if (!IsOn()) return;
    // Rounding depends on the order of additions; a fixed order gives the same sums whichever
    // thread finishes first.
    block_sums_.AddInBlockOrder([&](int z, const zone_sums& sums) {
        zones[z].n += sums.n;
        zones[z].sx += sums.sx;
        zones[z].RelCellSum += sums.rel_cell_sum;
    });
}

void zonalstatistic::StartStep() {
    if (!IsOn()) return;
    // Counted here but compared in EndStep, so each step needs both calls. Clearing the records
    // loses nothing of a line's earlier steps, which CarrySums has put aside.
    ++steps_counted;
    for (int z = 0; z <= number_of_zones; ++z) zones[z].n = zones[z].sx = zones[z].RelCellSum = 0.0;
}

long zonalstatistic::ZoneColumns() const {
    if (EveryZone(mode)) return number_of_zones;
    if (ListedZones(mode)) return listed_zones;
    return 0;
}

void zonalstatistic::Append(double v) {
    ++current_columns;
    // The buffer for the file keeps a float, while values, which the registry shares, keeps the
    // full double.
    Line(buffered_lines)[current_columns] = static_cast<float>(v);
    values[static_cast<std::size_t>(current_columns)] = v;
}

void zonalstatistic::AddCarriedSums(int first_zone) {
    if (steps_per_line <= 1) return;
    const bool mean = IsMeanMode();
    for (int z = first_zone; z <= number_of_zones; ++z) {
        zones[z].sx += carried_sx[static_cast<std::size_t>(z)];
        // In sum modes n and RelCellSum stay those of the latest step, so the quotient in EndStep
        // adds up the steps' means. Two steps with means 2 and 3 and a weight sum of 4 each give
        // sx = 8 + 12 = 20: a mean mode divides by 8 and gets 2.5, a sum mode divides by 4 and
        // gets 5.
        if (mean) {
            zones[z].n += carried_n[static_cast<std::size_t>(z)];
            zones[z].RelCellSum += carried_rel_cell_sum[static_cast<std::size_t>(z)];
        }
    }
}

void zonalstatistic::CarrySums() {
    if (steps_per_line <= 1) return;
    for (int z = 0; z <= number_of_zones; ++z) {
        // Assigned, not added: AddCarriedSums has already put the earlier steps into the records,
        // and adding would count them twice.
        carried_sx[static_cast<std::size_t>(z)] = zones[z].sx;
        carried_n[static_cast<std::size_t>(z)] = zones[z].n;
        carried_rel_cell_sum[static_cast<std::size_t>(z)] = zones[z].RelCellSum;
    }
}

void zonalstatistic::StartLine(long year, long month, long day, long hour) {
    line_dates[static_cast<std::size_t>(buffered_lines)] = line_record{year, month, day, hour};
    last_year = year;
    last_month = month;
    last_day = day;
    last_hour = hour;
    current_columns = 0;
}

void zonalstatistic::EndLine() {
    // Has to follow CarrySums, which has just stored the finished line's sums; otherwise they
    // would run into the next line.
    std::fill(carried_sx.begin(), carried_sx.end(), 0.0);
    std::fill(carried_n.begin(), carried_n.end(), 0.0);
    std::fill(carried_rel_cell_sum.begin(), carried_rel_cell_sum.end(), 0.0);
    steps_counted = 0;
    ++buffered_lines;
    if (buffered_lines >= capacity) Flush();
}

void zonalstatistic::AppendZoneValue(int i, double c, int& next_listed) {
    if (EveryZone(mode)) {
        Append(c);
    } else if (ListedZones(mode) && next_listed <= listed_zones &&
               list_map[static_cast<std::size_t>(next_listed)] == i) {
        Append(c);
        ++next_listed;
    }
}

void zonalstatistic::EndStep(long year, long month, long day, long hour) {
    if (!IsOn()) return;
    AddCarriedSums(0);
    // With 0 steps per line this is never true after StartStep, which has counted at least 1, so
    // the series writes no lines.
    const bool complete = steps_counted == steps_per_line;
    if (complete) StartLine(year, month, day, hour);
    double total = 0.0;
    int next_listed = 1;
    // Starts at 1: zone 0 collects sums as well but gets no column and no part in the total.
    for (int i = 1; i <= number_of_zones; ++i) {
        const zone_record& r = zones[i];
        // A zone without cells, or whose cells all weigh 0, gives 0.
        const double c = (r.n > 0.0 && r.RelCellSum != 0.0) ? r.sx / r.RelCellSum : 0.0;
        // Means of 2 and 6 with shares 0.25 and 0.75 give a total of 5. A zone without cells adds
        // 0, and the other shares are not scaled up for it.
        total += c * r.rel;
        if (complete) AppendZoneValue(i, c, next_listed);
    }
    CarrySums();
    if (!complete) return;
    // The total comes after the zone columns, which is where the header has its tot_average.
    Append(total);
    EndLine();
}

int zonalstatistic::WriteHeader(const std::string& entity, const std::string& module,
                                statistics_registry* registry, int registry_capacity) {
    if (!IsOn()) return -1;
    const long k = ZoneColumns();
    std::fill(values.begin(), values.end(), 0.0);
    std::fill(second_values.begin(), second_values.end(), 0.0);
    // Maps a column to its zone. In the modes that write the total only, k is 0 and this is not
    // called.
    auto zone_of = [&](long j) { return EveryZone(mode) ? static_cast<int>(j) : list_map[static_cast<std::size_t>(j)]; };
    for (long j = 1; j <= k; ++j) {
        const zone_record& r = zones[zone_of(j)];
        zone_codes[static_cast<std::size_t>(j)] = std::lround(r.zonenwert);
        area_shares[static_cast<std::size_t>(j)] = r.rel;
    }
    // The last column is the total: no zone code and the whole area.
    zone_codes[static_cast<std::size_t>(k + 1)] = 0;
    area_shares[static_cast<std::size_t>(k + 1)] = 1.0;
    internal_name = std::string(entity).append("_submodel:").append(module);

    // A repeated call gives up the earlier entry first, so the series does not hold two.
    if (registered_in != nullptr) registered_in->Unregister(registered_index);
    registered_in = nullptr;
    registered_index = -1;
    if (registry != nullptr) {
        registered_index = registry->Register(RegistryEntry(), registry_capacity);
        // Kept only for a valid index, so that nothing is unregistered later when the registry was
        // full.
        if (registered_index >= 0) registered_in = registry;
    }

    // The file is created anew only once the set-up has succeeded; the
    // header's zone codes and shares do not change before that.
    fq::CreateWhenSetUp(this, path, [this, k, zone_of] {
        fq::IgnoreCtrlC();
        Open("wt");
        // Three header lines: the zone codes, the series name and the area shares. Their columns
        // run in the order in which EndStep appends the values.
        std::fputs("YY\tMM\tDD\tHH", file);
        for (long j = 1; j <= k; ++j) std::fprintf(file, "\t\"%.0lf\"", zones[zone_of(j)].zonenwert);
        std::fputs("\ttot_average\n", file);
        std::fprintf(file, "%s\n", internal_name.c_str());
        std::fputs("--\t--\t--\t--", file);
        for (long j = 1; j <= k; ++j) std::fprintf(file, "\t%.7lf", zones[zone_of(j)].rel);
        std::fputs("\t1.0000\n", file);
        Close();
        ResetCtrlCHandler();
    });
    return registered_index;
}

zonalstatistic::~zonalstatistic() {
    // The file creation handed over in WriteHeader refers to this object and must not run once it
    // is gone.
    fq::WithdrawHeldFiles(this);
    if (registered_in != nullptr) registered_in->Unregister(registered_index);
}

void zonalstatistic::Destroy() {
    fq::WithdrawHeldFiles(this);
    // A flush that fails still frees everything below; its code follows.
    int failed = 0;
    // Cleared further down, so a second Destroy does not flush again.
    if (constructed) {
        try {
            Flush();
        } catch (int code) {
            failed = code;
        }
    }
    // The registry shares the arrays freed below.
    if (registered_in != nullptr) registered_in->Unregister(registered_index);
    registered_in = nullptr;
    registered_index = -1;
    // Switches the series off, so later calls that test IsOn do not reach the freed arrays.
    mode = -1;
    constructed = 0;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    for (auto* v : {&values, &second_values, &area_shares, &carried_n, &carried_sx, &carried_rel_cell_sum})
        std::vector<double>().swap(*v);
    std::vector<long>().swap(zone_codes);
    std::vector<float>().swap(line_values);
    std::vector<line_record>().swap(line_dates);
    block_sums_.Clear();
    buffered_lines = 0;
    if (failed != 0) throw failed;
}

statistics_entry zonalstatistic::RegistryEntry() {
    statistics_entry e;
    e.year = last_year;
    e.month = last_month;
    e.day = last_day;
    e.hour = last_hour;
    e.column_count = column_count;
    // Bare pointers into the vectors: they hold as long as the vectors are not resized, which is
    // why the sizes are fixed in the constructor and the entry is withdrawn before Destroy frees
    // them.
    e.values = values.data();
    e.second_values = second_values.data();
    e.area_shares = area_shares.data();
    e.name = internal_name;
    e.zone_codes = zone_codes.data();
    return e;
}
